// A table's chat as the relayed lines and the member's input drive it: the
// lines in the view, the speech bubbles and their timers, the input line,
// links and the view's bound.

#include "connection/outpoker.h"
#include "connection/outrooms.h"
#include "foundation/colornotation.h"
#include "poker/tablechatrules.h"
#include "poker/windows/tablechat.h"
#include "rooms/viewlink.h"
#include "rooms/windows/chatview.h"
#include "support/testhelpers.h"
#include "support/ui/linkrecorder.h"
#include "tablefixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QLineEdit *inputOf(Game *g) {
  return g->chat()->input();
}

// Sends a real Return key to the input line, so the text takes the same path as a member's typing.
void type(Game *g, const QString &text) {
  inputOf(g)->setText(text);
  QTest::keyClick(inputOf(g), Qt::Key_Return);
}

// Returns the newest line as page markup, not as plain text. The view is flushed first so that the
// page is up to date, and an empty page gives an empty string because back() needs at least one
// line.
QString lastLine(Game *g) {
  g->chat()->view()->flush();
  const auto &lines = g->chat()->view()->page().lines();
  return lines.empty() ? QString() : lines.back();
}

}  // namespace

// The three spellings of Bob's nick all reach seat 5, so they share one bubble and one timer. The
// sound belongs to the start of a bubble: lines added while it still shows are silent, and a line
// after it has emptied sounds again.
TEST(TableChatBubbles, ABubbleKeepsTwoLinesAndGoesEightSecondsAfterTheLast) {
  TestTables t(QStringLiteral("Ann"));
  Game *g = t.open("T", {seatRecord("Ann", 1), seatRecord("Bob", 5)});
  // At this scale eight seconds last 80 ms, enough for the checks before the wait and short enough
  // to wait for.
  ScaledClock fast(0.01);

  t.say("T", "bob", "one");
  EXPECT_EQ(g->bubbleText(5), QStringLiteral("one"));
  t.say("T", "Bob", "two");
  t.say("T", "BOB", "<b>three</b> ;3");
  // The second and third line, as typed; one sound for the first line only.
  EXPECT_EQ(g->bubbleText(5), QStringLiteral("two\n<b>three</b> ;3"));
  EXPECT_EQ(t.sounds, QList<int>{poker::kTableChatSound});
  EXPECT_EQ(g->bubbleTimerCount(), 1);
  EXPECT_TRUE(g->bubbleText(1).isEmpty());
  EXPECT_TRUE(g->chat()->text().contains(QStringLiteral("<b>three</b>")));

  ASSERT_TRUE(waitUntil([&] { return g->bubbleText(5).isEmpty(); }));
  // Expiry hides the seat's picture as well as emptying its text.
  EXPECT_TRUE(g->findChild<QWidget *>(QStringLiteral("Image1_5"))->isHidden());
  // Emptied: the next line starts a fresh bubble with a sound of its own.
  t.say("T", "Bob", "four");
  EXPECT_EQ(g->bubbleText(5), QStringLiteral("four"));
  EXPECT_EQ(t.sounds.size(), 2);
}

// Timers grow with the number of speakers showing at once, here to three, and later lines make do
// with those three.
TEST(TableChatBubbles, EachSpeakerHasATimerAndTimersAreReused) {
  TestTables t(QStringLiteral("Ann"));
  Game *g = t.open("T", {seatRecord("Ann", 1), seatRecord("Bob", 2), seatRecord("Cy", 3)});
  ScaledClock fast(0.02);
  t.say("T", "Ann", "a");
  t.say("T", "Bob", "b");
  EXPECT_EQ(g->bubbleTimerCount(), 2);
  t.say("T", "Cy", "c");
  EXPECT_EQ(g->bubbleTimerCount(), 3);
  EXPECT_EQ(t.sounds.size(), 3);
  // Bob's timer started between Ann's and Cy's, so the wait names just the first and the last
  // seat.
  ASSERT_TRUE(waitUntil([&] { return g->bubbleText(1).isEmpty() && g->bubbleText(3).isEmpty(); }));
  t.say("T", "Bob", "again");
  t.say("T", "Cy", "again");
  EXPECT_EQ(g->bubbleTimerCount(), 3);

  // Without a seat: the line and the sound, no bubble; its expiry hides nothing.
  t.say("T", "Watcher", "hello");
  EXPECT_TRUE(g->chat()->text().contains(QStringLiteral("Watcher:")));
  // Six sounds: three opening lines, two more after Bob's and Cy's bubbles had emptied, and one
  // for Watcher, who has no seat.
  EXPECT_EQ(t.sounds.size(), 6);
  // Seats 4 to 8 are unoccupied, so a bubble given to Watcher by mistake would show up in one of
  // them.
  for (int s = 4; s <= 8; ++s) EXPECT_TRUE(g->bubbleText(s).isEmpty());
  EXPECT_EQ(g->bubbleText(2), QStringLiteral("again"));
}

// Each line is checked twice: its markup must carry the speaker's colours and no live tags, and
// its plain text must read exactly as typed. Whether the nick is the member's own, in any letter
// case, picks the colour pair.
TEST(TableChatLines, LinesShowAnglesAsTypedInTheSpeakersColours) {
  TestTables t(QStringLiteral("Ann"));
  Game *g = t.open("T", {seatRecord("Ann", 1), seatRecord("Bob", 2)});
  const struct {
    const char *nick;
    const char *text;
    bool mine;
    const char *shown;
  } cases[] = {
      {"Bob", "<b>bold</b> & co", false, "Bob:  <b>bold</b> & co"},
      // Another letter case is still the member himself.
      {"aNN", "hi <i>", true, "aNN:  hi <i>"},
      {"Bob", "<img src=x onerror=alert(1)>", false, "Bob:  <img src=x onerror=alert(1)>"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    t.say("T", c.nick, c.text);
    const QString line = lastLine(g);
    const poker::TableChatColours colours = poker::TableChatColoursOf(c.mine);
    // Colours are compared without regard to case because hex digits may be written either way.
    EXPECT_TRUE(line.contains(ColorToHex(colours.nick), Qt::CaseInsensitive)) << line.toStdString();
    EXPECT_TRUE(line.contains(ColorToHex(colours.text), Qt::CaseInsensitive)) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("<b>bold")));
    EXPECT_FALSE(line.contains(QStringLiteral("<img")));
    EXPECT_TRUE(g->chat()->text().endsWith(QString::fromLatin1(c.shown) + u' '))
        << g->chat()->text().toStdString();
  }
  // The winner's markup takes effect, but only what the sanitiser allows.
  t.receive(14, "T\x01<b>Bob</b> wins<script>alert(1)</script><img src='file:///etc/passwd'>");
  // Unlike chat text, this message is allowed markup: the bold tag survives, while the script
  // element and the image with a local file source must be gone from the line.
  const QString winner = lastLine(g);
  EXPECT_TRUE(winner.contains(QStringLiteral("<b>Bob</b>")));
  EXPECT_FALSE(winner.contains(QStringLiteral("script"), Qt::CaseInsensitive));
  EXPECT_FALSE(winner.contains(QStringLiteral("passwd")));
}

// The clear command is looked for before trimming: " /clear" begins with a blank, so it is trimmed
// and sent as ordinary text, while "/CLEAR everything" empties the view and sends nothing. A line
// of blanks is neither sent nor removed from the input.
TEST(TableChatInput, EnterSendsTrimmedLinesClearsTheViewOrDoesNothing) {
  TestTables t(QStringLiteral("Ann"));
  Game *g = t.open("T", {seatRecord("Ann", 1), seatRecord("Bob", 2)});
  t.say("T", "Bob", "before");
  const struct {
    const char *input;
    QList<OutMessage> sent;
    const char *inputAfter;
    bool cleared;
  } cases[] = {
      {"  hello there  ", {out::TableSay("T", "hello there")}, "", false},
      {"    ", {}, "    ", false},
      {"", {}, "", false},
      {"/CLEAR everything", {}, "", true},
      {" /clear", {out::TableSay("T", "/clear")}, "", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.input);
    // Emptied for each row so that the comparison sees that row's messages alone.
    t.sender.sent.clear();
    // The clearing row leaves the view empty. Without a new line here, the next row would find it
    // empty too and look as if it had cleared it.
    if (g->chat()->text().isEmpty()) t.say("T", "Bob", "before");
    type(g, QString::fromLatin1(c.input));
    EXPECT_EQ(t.sender.sent, c.sent);
    EXPECT_EQ(inputOf(g)->text(), QLatin1String(c.inputAfter));
    EXPECT_EQ(g->chat()->text().isEmpty(), c.cleared);
  }
  // Nothing is echoed locally, and the input takes fifty characters.
  EXPECT_FALSE(g->chat()->text().contains(QStringLiteral("hello there")));
  inputOf(g)->clear();
  // Typed key by key, since the limit is meant to hold against typing; the last ten of the sixty
  // are refused.
  QTest::keyClicks(inputOf(g), QString(60, u'x'));
  EXPECT_EQ(inputOf(g)->text().size(), 50);

  // A character the wire cannot carry is refused with a box; the line stays.
  t.sender.sent.clear();
  type(g, QStringLiteral("snow \u2603"));
  EXPECT_TRUE(t.sender.sent.isEmpty());
  EXPECT_EQ(inputOf(g)->text(), QStringLiteral("snow \u2603"));
  // The box is closed here so that it does not stay open into later tests.
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *box = qobject_cast<QMessageBox *>(w)) box->close();
}

// The signal is emitted directly instead of clicking in the view. The web address goes to the
// desktop, the file address goes nowhere, and the room link has its %20 decoded, so the join names
// "Fun Room".
TEST(TableChatLinks, LinksLeaveThroughTheDesktopOrJoinARoomAndTheViewStays) {
  TestTables t(QStringLiteral("Ann"));
  LinkRecorder desktop;
  Game *g = t.open("T", {seatRecord("Ann", 1)});
  t.say("T", "Bob", "see www.example.com");
  EXPECT_TRUE(lastLine(g).contains(QStringLiteral("href")));
  // Kept to show that following links neither replaces nor adds to what the view holds.
  const QString before = g->chat()->text();
  ChatView *view = g->chat()->view();
  Q_EMIT view->linkClicked(ViewLink{{}, QStringLiteral("http://www.example.com")});
  Q_EMIT view->linkClicked(ViewLink{{}, QStringLiteral("file:///etc/passwd")});
  Q_EMIT view->linkClicked(ViewLink{{}, QStringLiteral("tav://Fun%20Room")});
  EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl(QStringLiteral("http://www.example.com"))});
  EXPECT_EQ(t.sender.sent, QList<OutMessage>{out::RoomJoin(QStringLiteral("Fun Room"))});
  EXPECT_EQ(g->chat()->text(), before);
}

TEST(TableChatLines, TheViewKeepsItsBoundCuttingWholeLines) {
  TestTables t(QStringLiteral("Ann"));
  Game *g = t.open("T", {seatRecord("Ann", 1)});
  const QByteArray text(480, 'w');
  // 900 lines of at least 480 characters come to more than 432,000, and the leading number tells
  // which lines are left after the cuts.
  for (int i = 0; i < 900; ++i) t.say("T", "Bob", QByteArray::number(i) + ' ' + text);
  ChatView *view = g->chat()->view();
  view->flush();
  EXPECT_LE(view->page().length(), ChatPage::TrimRule::table().over);
  // No less than a cut keeps, less the line that went last.
  EXPECT_GT(view->page().length(), ChatPage::TrimRule::table().keep - 1000);
  // A cut inside a line would leave a fragment in front instead of an opening paragraph tag.
  EXPECT_TRUE(view->page().lines().front().startsWith(QStringLiteral("<p")));
  EXPECT_TRUE(view->page().lines().back().contains(QStringLiteral("899 ")));
  // The oldest line being gone shows that a cut really took place.
  EXPECT_FALSE(g->chat()->text().startsWith(QStringLiteral("Bob:  0 ")));
}

// A smiley takes one of two ways: sent at once as a chat line of its own, or added to the input
// for the member to send later.
TEST(TableChatSmileys, TheSmileyCodesGoToTheTableOrToTheEndOfTheInput) {
  TestTables t(QStringLiteral("Ann"));
  Game *g = t.open("Fun Table", {seatRecord("Ann", 1)});
  ASSERT_NE(g, nullptr);
  // Counted first, so that anything sent while the table opened does not matter.
  const qsizetype before = t.sender.sent.size();
  g->SendSmiley(QStringLiteral(";5"));
  ASSERT_EQ(t.sender.sent.size(), before + 1);
  EXPECT_EQ(t.sender.sent.last(), out::TableSay(QStringLiteral("Fun Table"), QStringLiteral(";5")));
  inputOf(g)->setText(QStringLiteral("nice "));
  // Put at the start to show that the code is still added at the end. The cursor then follows it:
  // five characters plus two make position 7.
  inputOf(g)->setCursorPosition(0);
  g->InsertSmiley(QStringLiteral(";3"));
  EXPECT_EQ(inputOf(g)->text(), QStringLiteral("nice ;3"));
  EXPECT_EQ(inputOf(g)->cursorPosition(), 7);
}
