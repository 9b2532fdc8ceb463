/*
 * Drives the console window as a member does, by keys, buttons and menu, and reads the outcome
 * from the messages a recording sender collected, the fake room list, the emitted signals and the
 * output text. Each test gets a new fixture, so the count of sent messages starts at zero and adds
 * up within one test. The clock scale outlives the fixture and has to be put back.
 */
#include "connection/outrooms.h"
#include "connection/outsession.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/session.h"
#include "rooms/windows/chatdb.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include "fakerooms.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class Console : public ::testing::Test {
 protected:
  // The console is already built when this body runs, so it has to read the nick from the shared
  // session later, as the greeting in the last test shows.
  Console() {
    session.MyNick = QStringLiteral("Alice");
    console.setRooms([this] { return &rooms; });
    console.EnableConsole(true);
  }
  // Runs while the members still exist. A scale left changed would reach the next test, and
  // deleteLater() frees leftover message boxes only when events are next handled.
  ~Console() override {
    Clock::setScale(1);
    for (QWidget *w : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox *>(w)) w->deleteLater();
  }

  void type(const QString &line) {
    console.input()->setText(line);
    QTest::keyClick(console.input(), Qt::Key_Return);
  }

  // Built in this order and destroyed in reverse: the console takes pointers to settings, sender
  // and session, so it has to stay below them.
  TempHome home;
  Session session;
  ChatSettings settings{&session, nullptr};
  RecordingSender sender;
  FakeRooms rooms;
  ChatDB console{&settings, &sender, &session};
};

}  // namespace

TEST_F(Console, EnterSendsTheLineAndResetsTheInput) {
  EXPECT_EQ(console.windowTitle(), QStringLiteral("Tavemo Console Window."));
  EXPECT_EQ(console.input()->text(), QStringLiteral("/"));
  EXPECT_EQ(console.input()->toolTip(), QStringLiteral("Text To Send"));
  type(QStringLiteral("/who"));
  EXPECT_EQ(sender.sent, QList<OutMessage>{out::SessionCommand(QStringLiteral("/who"))});
  EXPECT_EQ(console.input()->text(), QStringLiteral("/"));
  EXPECT_EQ(console.input()->cursorPosition(), 1);

  // The Send button does the same; a line with a character the wire cannot
  // carry is refused and stays for the member to mend.
  console.input()->setText(QStringLiteral("/say \u4e2d"));
  console.sendButton()->click();
  // Still the one message from /who, so the refused line added nothing.
  EXPECT_EQ(sender.sent.size(), 1);
  EXPECT_EQ(console.input()->text(), QStringLiteral("/say \u4e2d"));

  // "/clear" empties the output as well.
  console.ConsoleAppend(QStringLiteral("old"));
  // The blanks around the command do not keep it from being recognised.
  type(QStringLiteral(" /clear "));
  EXPECT_EQ(console.outputText(), QString());
  EXPECT_EQ(console.input()->text(), QStringLiteral("/"));
}

TEST_F(Console, RepliesAreAppendedAndTheOutputKeepsItsNewestLines) {
  console.ConsoleAppend(QStringLiteral("Online (2): Alice, Bob"));
  console.ConsoleAppend(QStringLiteral("<b>not bold</b>"));
  // Entries are joined by a line break, and markup is shown as typed.
  EXPECT_EQ(console.outputText(), QStringLiteral("Online (2): Alice, Bob\n<b>not bold</b>"));
  // The member scrolled up: a new line brings the end back into view.
  QTextCursor top = console.output()->textCursor();
  top.movePosition(QTextCursor::Start);
  console.output()->setTextCursor(top);
  console.ConsoleAppend(QStringLiteral("third"));
  // characterCount() includes the closing paragraph mark, so the last cursor position is one less.
  EXPECT_TRUE(waitUntil([&] {
    return console.output()->textCursor().position() == console.output()->document()->characterCount() - 1;
  })) << "shown within a frame";

  for (int i = 0; i < ChatDB::kOutputLines + 10; ++i) console.ConsoleAppend(QStringLiteral("line %1").arg(i));
  const QString kept = console.outputText();
  EXPECT_EQ(console.output()->document()->blockCount(), ChatDB::kOutputLines);
  EXPECT_TRUE(kept.startsWith(QStringLiteral("line 10\n")));
  EXPECT_TRUE(kept.endsWith(QStringLiteral("line %1").arg(ChatDB::kOutputLines + 9)));
}

TEST_F(Console, ClosingOnlyHidesAndTheMenuClearsTheWindow) {
  console.show();
  console.ConsoleAppend(QStringLiteral("kept"));
  console.close();
  EXPECT_FALSE(console.isVisible());
  EXPECT_EQ(console.outputText(), QStringLiteral("kept"));
  console.show();
  console.closeButton()->click();
  EXPECT_FALSE(console.isVisible());

  console.input()->setText(QStringLiteral("/half typed"));
  QAction *clear = console.outputMenu()->findChild<QAction *>(QStringLiteral("clearwin"));
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(clear->text(), QStringLiteral("Clear Window..."));
  clear->trigger();
  EXPECT_EQ(console.outputText(), QString());
  EXPECT_EQ(console.input()->text(), QStringLiteral("/"));
}

// Cut off, the console keeps its input line: a line entered is refused
// aloud, Up brings it back and Down beeps at the newest; a perform run
// under way stops.
TEST_F(Console, CutOffItKeepsItsInputRefusesALineAloudAndStopsItsPerformRun) {
  Clock::setScale(0.02);
  settings.PerformList = {QStringLiteral("/join Lobby"), QStringLiteral("/join Games")};
  console.RunPerformList(PerformPlan::Trigger::OwnAddress);
  // The first join leaves at once and the second is still waiting, so the cut catches the run
  // halfway.
  ASSERT_EQ(sender.sent.size(), 1);
  console.EnableConsole(false);
  EXPECT_TRUE(console.isEnabled());
  EXPECT_TRUE(console.input()->isEnabled());
  EXPECT_FALSE(console.performPlan().running());
  // Three pauses would be time enough for the second join to go out, had the run only been marked
  // as stopped.
  QTest::qWait(Clock::interval(3 * PerformPlan::kPauseMs));
  EXPECT_EQ(sender.sent.size(), 1);

  type(QStringLiteral("/who"));
  type(QStringLiteral("/time"));
  EXPECT_EQ(sender.sent.size(), 1);
  // Unlike a line with a character the wire cannot carry, this one leaves the input, so Up has to
  // fetch it.
  EXPECT_EQ(console.input()->text(), QStringLiteral("/"));
  EXPECT_TRUE(console.outputText().endsWith(
      QStringLiteral("Not sent, the connection is down (Up brings it back): /who\n"
                     "Not sent, the connection is down (Up brings it back): /time")))
      << console.outputText().toStdString();
  QTest::keyClick(console.input(), Qt::Key_Up);
  EXPECT_EQ(console.input()->text(), QStringLiteral("/time"));
  QTest::keyClick(console.input(), Qt::Key_Up);
  EXPECT_EQ(console.input()->text(), QStringLiteral("/who"));
  QTest::keyClick(console.input(), Qt::Key_Down);
  EXPECT_EQ(console.input()->text(), QStringLiteral("/time"));

  console.EnableConsole(true);
  QTest::keyClick(console.input(), Qt::Key_Return);
  // Index 0 is still the join from the perform run. value() gives a default-made message if
  // nothing was sent, so a failure is reported instead of reading past the list.
  EXPECT_EQ(sender.sent.value(1), out::SessionCommand(QStringLiteral("/time")));
}

TEST_F(Console, ThePerformListRunsOncePerLoginAndLeavesTheMembersTypingAlone) {
  settings.PerformList = {QStringLiteral("/join Lobby"), QStringLiteral("/join Games"),
                          QStringLiteral("/time")};
  // Matches "/join Games" regardless of case, so that entry is skipped below.
  rooms.captions = {QStringLiteral("games")};
  console.input()->setText(QStringLiteral("/half a comm"));
  console.input()->setCursorPosition(3);

  console.RunPerformList(PerformPlan::Trigger::SignedOn);
  EXPECT_EQ(sender.sent, QList<OutMessage>({out::RoomJoin(QStringLiteral("Lobby")),
                                            out::SessionCommand(QStringLiteral("/time"))}));
  EXPECT_EQ(console.input()->text(), QStringLiteral("/half a comm"));
  EXPECT_EQ(console.input()->cursorPosition(), 3);

  // The address later in the same login: nothing again.
  console.RunPerformList(PerformPlan::Trigger::OwnAddress);
  EXPECT_EQ(sender.sent.size(), 2);
  // The next login runs it again; switched off, it does not run.
  console.ArmPerformList();
  settings.autojoin = 0;
  console.RunPerformList(PerformPlan::Trigger::SignedOn);
  EXPECT_EQ(sender.sent.size(), 2);
  // Being switched off did not use up the armed run: the same trigger now sends both messages
  // again, 2 + 2 = 4.
  settings.autojoin = 1;
  console.RunPerformList(PerformPlan::Trigger::SignedOn);
  EXPECT_EQ(sender.sent.size(), 4);
}

TEST_F(Console, AJoinOfARoomTheMemberIsInShowsTheRoomInstead) {
  rooms.captions = {QStringLiteral("Lobby")};
  rooms.withUsers = {QStringLiteral("lobby")};
  type(QStringLiteral("/join LOBBY"));
  EXPECT_TRUE(sender.sent.isEmpty());
  EXPECT_EQ(rooms.alreadyShown, QStringList{QStringLiteral("LOBBY")});
  // The join was answered without sending, and the line stays in the input.
  EXPECT_EQ(console.input()->text(), QStringLiteral("/join LOBBY"));

  // The spy counts only signals emitted after it is made. With two rooms open the invite asks
  // which one is meant.
  QSignalSpy picker(&console, &ChatDB::inviteRoomPickRequested);
  rooms.captions << QStringLiteral("Games");
  type(QStringLiteral("/invite bob"));
  ASSERT_EQ(picker.count(), 1);
  EXPECT_EQ(picker[0][0].toString(), QStringLiteral("bob"));
  EXPECT_EQ(picker[0][1].toStringList(), QStringList({QStringLiteral("Lobby"), QStringLiteral("Games")}));
  // The exact match also shows that the join above wrote nothing to the output.
  EXPECT_EQ(console.outputText(), QStringLiteral("Inviting User: bob"));

  QSignalSpy gameMenu(&console, &ChatDB::gameMenuRequested);
  type(QStringLiteral("/wqkdt"));
  EXPECT_EQ(gameMenu.count(), 1);
  EXPECT_TRUE(console.outputText().endsWith(QStringLiteral("Welcome to Tavemo Development Team Alice!")));
}
