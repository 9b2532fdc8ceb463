/*
 * Sorts a typed line by walking kCommands from the top, where the first row that matches wins and
 * supplies the kind, the argument's start and the history flag. The view menu is a flat table
 * whose nesting is given by Submenu and SubmenuEnd rows. Both tables are constants handed out as
 * spans, so callers may keep them.
 */
#include "rooms/roomcommands.h"

#include "rooms/lookupreplies.h"

namespace {

using K = RoomCommandKind;
using M = RoomCommandRow::Match;

// Text matches any line, so it must stay last, with Blank ahead of it; a row added below Text is
// never reached. Where the length equals the command's, a longer line matches too: "/radio" also
// takes "/radio now".
constexpr RoomCommandRow kCommands[] = {
    {K::Join, "/join ", M::Prefix, 6, true, false},
    {K::Invite, "/invite ", M::Prefix, 8, true, true},
    {K::Weather, "/weather ", M::Prefix, 9, true, true},
    {K::Radio, "/radio", M::Prefix, 6, false, true},
    {K::EditProfile, "/editprofile", M::Prefix, 12, false, true},
    // One character more is compared than the command has, so these count
    // only as the whole line.
    {K::News, "/news", M::Prefix, 6, false, true},
    {K::Config, "/config", M::Prefix, 8, false, true},
    {K::FindChannel, "/findchan", M::Prefix, 9, false, true},
    {K::Format, "/format", M::Prefix, 8, false, true},
    {K::About, "/about", M::Prefix, 6, false, true},
    {K::Clear, "/clear", M::Trimmed, 0, false, false},
    {K::Exit, "/exit", M::Trimmed, 0, false, false},
    {K::Leave, "/leave", M::Trimmed, 0, false, false},
    {K::Blank, "", M::Blank, 0, false, false},
    {K::Text, "", M::Always, 0, true, true},
};

// Blanks are spaces only: a tab is text.
QString trimBlanks(const QString &text) {
  // An input of blanks only ends with both positions equal and gives an empty string.
  qsizetype from = 0;
  qsizetype to = text.size();
  while (from < to && text[from] == u' ') ++from;
  while (to > from && text[to - 1] == u' ') --to;
  return text.mid(from, to - from);
}

bool matches(const RoomCommandRow &row, const QString &typed) {
  switch (row.match) {
    case M::Prefix:
      // left() returns the whole line when it is shorter than the length: with 6 compared, "/news"
      // matches but "/newsx" does not. Only this copy is lower-cased, so the argument keeps its
      // case.
      return typed.left(row.length).toLower() == QLatin1String(row.command);
    case M::Trimmed:
      return trimBlanks(typed).toLower() == QLatin1String(row.command);
    case M::Blank:
      return trimBlanks(typed).isEmpty();
    case M::Always:
      return true;
  }
  return false;
}

using I = RoomMenuItem::Kind;

// Each Submenu needs its own SubmenuEnd. The voting menu holds the responses menu, hence the two
// ends in a row. An "&" in a caption marks the next letter as its keyboard shortcut.
constexpr RoomMenuItem kViewMenu[] = {
    {I::Action, "closewin", "[x] Leave..", nullptr},
    {I::Separator, "sdfsdf434", nullptr, nullptr},
    {I::Action, "copy", "Copy Selected Text", nullptr},
    {I::Separator, "mnuseperator", nullptr, nullptr},
    {I::Action, "mnutavemoconfig", "Tavemo Configuration", nullptr},
    {I::Action, "z34", "[/help] - Lists commands.", "/help"},
    {I::Separator, "s445", nullptr, nullptr},
    {I::Submenu, "infoo", "&Server Options...", nullptr},
    {I::Action, "statse", "[/stats] - Returns server stats.", "/stats"},
    {I::Action, "z2342", "[/time] - Returns the server's local time.", "/time"},
    {I::Action, "motd", "[/motd] - Requests login message.", "/motd"},
    {I::Action, "mlistban", "[/ipbans] - Returns a lists of banned users.", "/ipbans"},
    {I::SubmenuEnd, nullptr, nullptr, nullptr},
    {I::Submenu, "rtyretyrey", "&Channel Options...", nullptr},
    {I::Action, "topic", "[/topic] - Returns channel topic", "/topic"},
    {I::SubmenuEnd, nullptr, nullptr, nullptr},
    {I::Separator, "ti7yky", nullptr, nullptr},
    {I::Submenu, "voteoptions", "&Voting Options...", nullptr},
    // The question is asked first; see VoteCommand.
    {I::Action, "voter", "[/vote] - Calls a vote in current channel.", nullptr},
    {I::Separator, "df34", nullptr, nullptr},
    {I::Submenu, "resadf", "Vote &Responses...", nullptr},
    {I::Action, "voteyes", "[/yes] - Vote yes.", "/yes"},
    {I::Action, "voteno", "[/no] - Vote no.", "/no"},
    {I::SubmenuEnd, nullptr, nullptr, nullptr},
    {I::SubmenuEnd, nullptr, nullptr, nullptr},
    {I::Separator, "spacy4", nullptr, nullptr},
    {I::Action, "z45353", "[/clear] - Clear Window", nullptr},
};

}  // namespace

std::span<const RoomCommandRow> RoomCommands() {
  return kCommands;
}

RoomInput ClassifyRoomInput(const QString &typed) {
  for (const RoomCommandRow &row : kCommands) {
    if (!matches(row, typed)) continue;
    RoomInput input{row.kind, {}, row.history};
    // "/join Red Room" is cut after 6 characters and leaves "Red Room"; a Text row has length 0
    // and so passes the whole line.
    if (row.takesArgument) input.argument = typed.mid(row.length);
    return input;
  }
  // Not reached while the table ends with a row that matches always.
  return {RoomCommandKind::Text, typed, true};
}

std::optional<QString> WeatherCode(const QString &argument) {
  // The code goes into the lookup's address: digits only.
  if (!lookup::IsWeatherCode(argument)) return std::nullopt;
  // The check allows blanks around the digits, so they are taken off here: " 10001 " gives
  // "10001".
  return argument.trimmed();
}

std::span<const RoomMenuItem> RoomViewMenu() {
  return kViewMenu;
}

std::optional<QString> VoteCommand(const QString &answer) {
  if (answer.isEmpty()) return std::nullopt;
  // The answer follows as typed, without trimming.
  return QStringLiteral("/vote ") + answer;
}
