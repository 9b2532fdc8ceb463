/*
 * Drives the console's line handling against recorded fakes, so a typed line can be followed from
 * text to outcome: a message to the server, printed text, a hook called, or a result telling what
 * becomes of the input. Each case builds its own Console, sets the fake rooms, passes one line to
 * Send or Perform and compares what the fakes recorded. Send covers lines typed by hand, with the
 * link up or down; Perform follows narrower rules and stays silent. The expectations rest on two
 * room states: a tab with users, and a tab that is merely there.
 */
#include "rooms/consolecommands.h"
#include "connection/outrooms.h"
#include "connection/outsession.h"
#include "connection/sender.h"

#include "fakerooms.h"

#include <gtest/gtest.h>

namespace {

using Input = ConsoleCommands::Input;

// The hooks hold this and a pointer to sender, so a Console must stay where it was built; a copy's
// hooks would still write into the first one.
struct Console {
  RecordingSender sender;
  FakeRooms rooms;
  // Read by the hook at call time, so a test can take the rooms away after commands is built.
  bool haveRooms = true;
  QStringList printed;
  int gameMenus = 0;
  QStringList picked;  // nick, then the rooms offered
  // Declared last so that the members its hooks point to exist before it and outlive it.
  ConsoleCommands commands{ConsoleCommands::Hooks{
      &sender,
      [this]() -> ConsoleRooms * { return haveRooms ? &rooms : nullptr; },
      [this](const QString &text) { printed.append(text); },
      [] { return QStringLiteral("Alice"); },
      [this] { ++gameMenus; },
      [this](const QString &nick, const QStringList &rooms) { picked = QStringList{nick} + rooms; },
  }};
};

}  // namespace

// A join counts only at the very start of the line and with a space after it, in any case: " /join
// x" and "/join" go to the server as plain commands, while "/join " asks for an empty room name.
// The clear command is looser about spaces around it but takes no argument, so "/clear x" is sent
// too.
TEST(ConsoleCommands, TheSendButtonFollowsTheLinesRules) {
  const struct {
    const char *line;
    QList<OutMessage> sent;
    Input input;
  } cases[] = {
      {"/who", {out::SessionCommand(QStringLiteral("/who"))}, Input::Reset},
      {"/JOIN Lobby ", {out::RoomJoin(QStringLiteral("Lobby "))}, Input::Reset},  // kept as typed
      {"/join ", {out::RoomJoin(QString())}, Input::Reset},
      {"/join quiet", {out::RoomJoin(QStringLiteral("quiet"))}, Input::Reset},  // a tab, but cut off
      {"/join games", {}, Input::Keep},                                         // in the room already
      {" /join x", {out::SessionCommand(QStringLiteral(" /join x"))}, Input::Reset},
      {"/join", {out::SessionCommand(QStringLiteral("/join"))}, Input::Reset},
      {"", {}, Input::Keep},
      {"   ", {out::SessionCommand(QStringLiteral("   "))}, Input::Reset},
      {"/clear", {}, Input::Clear},
      {"  /CLEAR  ", {}, Input::Clear},
      {"/clear x", {out::SessionCommand(QStringLiteral("/clear x"))}, Input::Reset},
      {"/invite", {out::SessionCommand(QStringLiteral("/invite"))}, Input::Reset},
      {"/invite   ", {out::SessionCommand(QStringLiteral("/invite   "))}, Input::Reset},
      {"/away Be right back", {out::SessionCommand(QStringLiteral("/away Be right back"))}, Input::Reset},
  };
  for (const auto &c : cases) {
    Console console;
    console.rooms.captions = {QStringLiteral("Games"), QStringLiteral("Quiet")};
    // Lower case is required, since the fake lowers the asked name before looking here. Games thus
    // counts as joined, while Quiet has a tab but no users, so joining it still sends a request.
    console.rooms.withUsers = {QStringLiteral("games")};
    EXPECT_EQ(console.commands.Send(QLatin1String(c.line)), c.input) << c.line;
    EXPECT_EQ(console.sender.sent, c.sent) << c.line;
    EXPECT_TRUE(console.printed.isEmpty()) << c.line;
    const bool already = QLatin1String(c.line) == QLatin1String("/join games");
    // The name arrives as typed, "games", not as the tab's caption "Games".
    EXPECT_EQ(console.rooms.alreadyShown, already ? QStringList{QStringLiteral("games")} : QStringList())
        << c.line;
  }
}

// While the link is down every line for the server is refused aloud and
// kept for Up; the local ones still act.
TEST(ConsoleCommands, WhileTheLinkIsDownALineForTheServerIsRefusedAloud) {
  const struct {
    const char *line;
    bool refused;
    Input input;
  } cases[] = {
      {"/who", true, Input::Reset},        {"/join Lobby", true, Input::Reset},
      {"/join games", true, Input::Reset}, {"/invite bob", true, Input::Reset},
      {"   ", true, Input::Reset},         {"", false, Input::Keep},
      {" /clear ", false, Input::Clear},   {"/wqkdt", false, Input::Reset},
  };
  // "/join games" is refused here although the room is open, so the link is checked before the
  // room. "/wqkdt" and " /clear " never need the server and pass.
  for (const auto &c : cases) {
    Console console;
    bool up = false;
    // Built anew to supply the last hook, which reports the link. It reads up by reference, so
    // changing the variable later is enough to bring the link back. The shared fixture leaves this
    // hook out, and lines are sent there all the same.
    console.commands =
        ConsoleCommands{ConsoleCommands::Hooks{&console.sender,
                                               [&]() -> ConsoleRooms * { return &console.rooms; },
                                               [&](const QString &text) { console.printed.append(text); },
                                               [] { return QStringLiteral("Alice"); },
                                               [] {},
                                               {},
                                               nullptr,
                                               [&] { return up; }}};
    // One room only: with two, the invitation sent once the link is back would need the picker,
    // whose hook is empty here.
    console.rooms.captions = {QStringLiteral("Games")};
    console.rooms.withUsers = {QStringLiteral("games")};
    const QString line = QLatin1String(c.line);
    EXPECT_EQ(console.commands.Send(line), c.input) << c.line;
    // Looks for the refusal among the printed lines instead of comparing the whole list, because
    // "/wqkdt" prints a text of its own.
    EXPECT_EQ(console.printed.contains(
                  QStringLiteral("Not sent, the connection is down (Up brings it back): ") + line),
              c.refused)
        << c.line << " " << console.printed.join(u'|').toStdString();
    if (c.refused) {
      EXPECT_TRUE(console.sender.sent.isEmpty()) << c.line;
      // The line comes back exactly as typed, even one made of spaces alone.
      EXPECT_EQ(console.commands.history().up(), std::optional<QString>(line)) << c.line;
    }
    // Back up, the same line goes.
    up = true;
    // The first refusal is still in the list and would fail the check below if it stayed.
    console.printed.clear();
    console.commands.Send(line);
    EXPECT_FALSE(console.printed.join(u'|').contains(QStringLiteral("Not sent"))) << c.line;
  }
}

// The number of rooms decides: none prints a notice, one sends the invitation at once, and two
// send nothing but hand the nick and both captions to the picker.
TEST(ConsoleCommands, InvitationsGoToTheOnlyRoomOrToThePicker) {
  const struct {
    QStringList rooms;
    QList<OutMessage> sent;
    const char *printed;
    QStringList picked;
  } cases[] = {
      {{}, {}, "No Channel To Invite User: bob", {}},
      {{QStringLiteral("Lobby")},
       {out::RoomInvite(QStringLiteral("bob"), QStringLiteral("Lobby"))},
       "Inviting User: bob To Join Channel: Lobby",
       {}},
      {{QStringLiteral("Lobby"), QStringLiteral("Games")},
       {},
       "Inviting User: bob",
       {QStringLiteral("bob"), QStringLiteral("Lobby"), QStringLiteral("Games")}},
  };
  for (const auto &c : cases) {
    Console console;
    console.rooms.captions = c.rooms;  // cut-off rooms count too: no users needed
    EXPECT_EQ(console.commands.Send(QStringLiteral("/Invite bob")), Input::Reset);
    EXPECT_EQ(console.sender.sent, c.sent);
    // Compares the whole list, so a second printed line would fail as well.
    EXPECT_EQ(console.printed, QStringList{QLatin1String(c.printed)});
    EXPECT_EQ(console.picked, c.picked);
  }
  // Without a room window there is nobody to invite to.
  Console none;
  // A null room list must end in the same notice as an empty one.
  none.haveRooms = false;
  none.commands.Send(QStringLiteral("/invite bob"));
  EXPECT_EQ(none.printed, QStringList{QStringLiteral("No Channel To Invite User: bob")});
}

TEST(ConsoleCommands, TheGameMenuCommandIsLocal) {
  Console console;
  EXPECT_EQ(console.commands.Send(QStringLiteral(" /WQKDT ")), Input::Reset);
  EXPECT_TRUE(console.sender.sent.isEmpty());
  EXPECT_EQ(console.gameMenus, 1);
  // The name at the end comes from the nick hook, which answers "Alice".
  EXPECT_EQ(console.printed,
            QStringList{
                QStringLiteral("Tavemo Texas Holdem Game Menu Activated on Buddylist now, Welcome to Tavemo "
                               "Development Team Alice!")});
}

// Clear, invite and the game menu command, all handled by the console when typed, go to the server
// unchanged here. A join is skipped as soon as a tab matches in any case, so "/join QUIET" sends
// nothing, where Send would ask for the room again.
TEST(ConsoleCommands, APerformCommandKnowsOnlyJoinAndSkipsRoomsWithATab) {
  const struct {
    const char *line;
    QList<OutMessage> sent;
  } cases[] = {
      {"/join Lobby", {out::RoomJoin(QStringLiteral("Lobby"))}},
      {"/join games", {}},  // in the room
      {"/join QUIET", {}},  // cut off: its rejoin takes care of it
      {"/clear", {out::SessionCommand(QStringLiteral("/clear"))}},
      {"/wqkdt", {out::SessionCommand(QStringLiteral("/wqkdt"))}},
      {"/invite bob", {out::SessionCommand(QStringLiteral("/invite bob"))}},
      {"  ", {out::SessionCommand(QStringLiteral("  "))}},
      {"", {}},
  };
  for (const auto &c : cases) {
    Console console;
    console.rooms.captions = {QStringLiteral("Games"), QStringLiteral("Quiet")};
    console.rooms.withUsers = {QStringLiteral("games")};
    console.commands.Perform(QLatin1String(c.line));
    EXPECT_EQ(console.sender.sent, c.sent) << c.line;
    // Skipped joins are silent too: unlike Send, Perform does not report a room that is already
    // open.
    EXPECT_TRUE(console.printed.isEmpty() && console.rooms.alreadyShown.isEmpty() && console.gameMenus == 0)
        << c.line;
  }
}
