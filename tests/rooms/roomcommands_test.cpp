/*
 * Checks how a typed line becomes a room command, what the view menu sends, and how earlier lines
 * are recalled. ClassifyRoomInput gives a kind, an argument and a flag that says whether the line
 * belongs in the history; WeatherCode and VoteCommand then refine an argument or refuse it with an
 * empty optional. InputHistory is tested apart from these as a bounded list with a cursor.
 */
#include "rooms/roomcommands.h"
#include "rooms/inputhistory.h"

#include <gtest/gtest.h>

#include <ostream>

// Stands outside the unnamed namespace because GoogleTest finds PrintTo through the namespace of
// the enum. Without it a failure would not print the kind as this number.
void PrintTo(RoomCommandKind kind, std::ostream *os) {
  *os << "kind " << static_cast<int>(kind);
}

namespace {

using K = RoomCommandKind;

// The argument is all that follows the one blank after the command: "/JOIN  Two Words " leaves "
// Two Words ", with the second blank kept. A line that matches no command is Text and keeps its
// blanks, since it is sent as chat. Joining, clearing, leaving, exiting and blank lines stay out
// of the history.
TEST(RoomCommands, EachLineIsTheFirstRowItMatches) {
  const struct {
    const char *typed;
    K kind;
    const char *argument;
    bool history;
  } cases[] = {
      // Commands with an argument need their blank; the argument is verbatim.
      {"/join Lobby", K::Join, "Lobby", false},
      {"/JOIN  Two Words ", K::Join, " Two Words ", false},
      {"/join ", K::Join, "", false},
      {"/join", K::Text, "/join", true},
      {" /join Lobby", K::Text, " /join Lobby", true},
      {"/invite Bob", K::Invite, "Bob", true},
      {"/invite ", K::Invite, "", true},
      {"/Weather 90210", K::Weather, "90210", true},
      {"/weather", K::Text, "/weather", true},
      // Anything may follow these.
      {"/radio", K::Radio, "", true},
      {"/radiox now", K::Radio, "", true},
      {"/editprofile please", K::EditProfile, "", true},
      {"/findchanNELS", K::FindChannel, "", true},
      {"/aboutme", K::About, "", true},
      // These are commands only as the whole line, in any case.
      {"/news", K::News, "", true},
      {"/NEWS", K::News, "", true},
      {"/news ", K::Text, "/news ", true},
      {"/newsy", K::Text, "/newsy", true},
      {"/Config", K::Config, "", true},
      {"/config now", K::Text, "/config now", true},
      {"/format", K::Format, "", true},
      {"/format ", K::Text, "/format ", true},
      // Compared without the blanks around them.
      {"  /clear  ", K::Clear, "", false},
      {"/CLEAR", K::Clear, "", false},
      {"/clear now", K::Text, "/clear now", true},
      {" /exit", K::Exit, "", false},
      {"/leave ", K::Leave, "", false},
      {"/leaveall", K::Text, "/leaveall", true},
      // Only blanks count as blank: a tab is text.
      {"", K::Blank, "", false},
      {"    ", K::Blank, "", false},
      {"\t", K::Text, "\t", true},
      {" hello: there ", K::Text, " hello: there ", true},
      {"/help", K::Text, "/help", true},
  };
  for (const auto &c : cases) {
    const RoomInput input = ClassifyRoomInput(QString::fromLatin1(c.typed));
    EXPECT_EQ(input.kind, c.kind) << c.typed;
    EXPECT_EQ(input.argument, QString::fromLatin1(c.argument)) << c.typed;
    EXPECT_EQ(input.history, c.history) << c.typed;
  }
}

TEST(RoomCommands, AWeatherCodeIsItsDigitsWithoutTheBlanks) {
  const struct {
    const char *argument;
    const char *code;  // null: no location code
  } cases[] = {
      {"90210", "90210"},
      {"  12345 ", "12345"},
      {"1234567890123456", "1234567890123456"},
      {"", nullptr},
      {"  ", nullptr},
      {"9021O", nullptr},
      {"1 2", nullptr},
      {"-5", nullptr},
      {"3.5", nullptr},
      {"12345678901234567", nullptr},  // longer than a code
  };
  for (const auto &c : cases) {
    const std::optional<QString> code = WeatherCode(QString::fromLatin1(c.argument));
    // A refused code needs its own branch: fromLatin1 of a null pointer is an empty QString, which
    // does not equal an empty optional.
    if (c.code)
      EXPECT_EQ(code, QString::fromLatin1(c.code)) << c.argument;
    else
      EXPECT_FALSE(code.has_value()) << c.argument;
  }
}

TEST(RoomCommands, TheViewMenuPassesServerCommandsAndAsksTheVoteQuestion) {
  QStringList commands;
  int depth = 0;
  for (const RoomMenuItem &item : RoomViewMenu()) {
    if (item.kind == RoomMenuItem::Kind::Submenu) ++depth;
    if (item.kind == RoomMenuItem::Kind::SubmenuEnd) --depth;
    // Submenu and SubmenuEnd nest like brackets in one flat list. An end without a start would
    // take the depth below zero, and a missing end would leave it above zero after the loop.
    EXPECT_GE(depth, 0);
    if (item.command) commands << QString::fromLatin1(item.command);
  }
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(commands, (QStringList{"/help", "/stats", "/time", "/motd", "/ipbans", "/topic", "/yes", "/no"}));
  // The question goes in verbatim after "/vote ", hence the two blanks before Pizza.
  EXPECT_EQ(VoteCommand(QStringLiteral(" Pizza? ")), QStringLiteral("/vote  Pizza? "));
  EXPECT_FALSE(VoteCommand(QString()).has_value());
}

TEST(InputHistory, KeepsTheLast21LinesAndWalksThemWithinItsEnds) {
  InputHistory h;
  EXPECT_FALSE(h.up()) << "an empty history beeps";
  EXPECT_FALSE(h.down());
  for (int i = 1; i <= 22; ++i) h.DoHistory(QStringLiteral("line %1").arg(i));
  ASSERT_EQ(h.entries().size(), InputHistory::kMaxEntries);
  EXPECT_EQ(h.entries().first(), QStringLiteral("line 2"));
  EXPECT_EQ(h.cursor(), 22);

  const struct {
    bool up;
    const char *shows;  // null: a beep, nothing changes
  } walk[] = {
      {false, nullptr},  // Down right after a send: nothing newer
      {true, "line 22"}, {true, "line 21"}, {false, "line 22"}, {false, nullptr},
  };
  for (const auto &step : walk) {
    const std::optional<QString> shown = step.up ? h.up() : h.down();
    if (step.shows)
      EXPECT_EQ(shown, QString::fromLatin1(step.shows));
    else
      EXPECT_FALSE(shown.has_value());
  }
  // To the oldest and one more: a beep.
  while (h.up()) {
  }
  EXPECT_EQ(h.cursor(), 1);
  EXPECT_EQ(h.down(), QStringLiteral("line 3"));

  // A new line starts the walk again from the newest.
  h.DoHistory(QStringLiteral("newest"));
  // The new line pushed out the oldest and set the cursor past the end again, so one step up finds
  // it.
  EXPECT_EQ(h.up(), QStringLiteral("newest"));
  EXPECT_EQ(h.entries().size(), InputHistory::kMaxEntries);
}

}  // namespace
