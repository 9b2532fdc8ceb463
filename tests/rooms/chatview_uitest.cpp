#include "foundation/smileyfiles.h"
#include "foundation/windows/themecolor.h"
#include "rooms/chatbudget.h"
#include "rooms/chatline.h"
#include "rooms/chatlineruns.h"
#include "rooms/windows/chatview.h"
#include "rooms/windows/clearpages.h"
#include "support/hostilehtml.h"
#include "support/scaledclock.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

void PrintTo(const ViewLink &link, std::ostream *os) {
  *os << '{' << link.id.toStdString() << ", " << link.target.toStdString() << '}';
}

namespace {

const QTime kNoon(12, 0, 0);
const ChatLineStyle kTheirs{0xFF8080, 0xFF0000, false, 2};

class ChatViews : public ::testing::Test {
 protected:
  TempHome home;
  ColorScheme colours;
  ChatView view;

  ChatViews() {
    view.resize(400, 200);
    view.show();
    ClearChatBrowser(view, colours);
  }

  QString line(const QString &label, const ChatText &text) const {
    return RoomLine(label, text, kTheirs, ChatLineSettings{false, true, false, true}, kNoon);
  }
  // Lines of one length whose text starts with their number.
  QString numbered(int number) const {
    return line(QStringLiteral("Bob:"),
                QStringLiteral("n%1 ").arg(number, 4, 10, QLatin1Char('0')) + QString(100, u'z'));
  }
  QString mark(int number) const { return QStringLiteral("n%1 ").arg(number, 4, 10, QLatin1Char('0')); }
  QStringList blockTexts() const {
    QStringList out;
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) out << b.text();
    return out;
  }
  // The middle of a word of the view, in viewport coordinates.
  QPoint pointOf(const QString &word) const {
    const QTextCursor found = view.document()->find(word);
    QTextCursor at(view.document());
    at.setPosition(found.selectionStart() + 2);
    return view.cursorRect(at).center();
  }
  QScrollBar *bar() const { return view.verticalScrollBar(); }
  // The text of the line at the top of what shows.
  QString topLine() const { return view.cursorForPosition(QPoint(30, 1)).block().text(); }
  // A frame of the view, as long as the clock runs it.
  double frameMs() const {
    const qreal rate = view.screen() ? view.screen()->refreshRate() : 0;
    return 1000.0 / (rate >= 1 ? rate : 60) * Clock::scale();
  }
};

// Counts the paints a widget gets.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

}  // namespace

TEST_F(ChatViews, LinesShowAtTheEndOfTheTurnAsParagraphsInTheirColours) {
  QElapsedTimer turn;
  turn.start();
  view.appendLine(line(QStringLiteral("Bob:"), QStringLiteral("first")));
  view.appendLine(line(QStringLiteral("Ann:"), QStringLiteral("<b>second</b>")));
  // A turn held past a frame (a loaded machine) shows its lines at once.
  const bool withinAFrame = turn.elapsed() < frameMs();
  EXPECT_EQ(view.page().lines().size(), 2u);
  if (withinAFrame) {
    EXPECT_TRUE(view.toPlainText().isEmpty());  // not before the turn ends
  }
  ASSERT_TRUE(waitUntil([&] { return view.document()->blockCount() == 2; }));
  EXPECT_EQ(blockTexts(),
            (QStringList{QString(QChar(0xA0)) + "Bob:" + QChar(0xA0) + QChar(0xA0) + "first ",
                         QString(QChar(0xA0)) + "Ann:" + QChar(0xA0) + QChar(0xA0) + "second "}));
  view.appendLine(line(QStringLiteral("Bob:"), QStringLiteral("third")));
  view.flush();
  ASSERT_EQ(view.document()->blockCount(), 3);

  for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
    EXPECT_EQ(b.blockFormat().leftMargin(), 22) << b.text().toStdString();
    EXPECT_EQ(b.blockFormat().textIndent(), -20) << b.text().toStdString();
    EXPECT_EQ(b.blockFormat().topMargin(), 0) << b.text().toStdString();
  }
  // The colours written as six digits alone still colour the line.
  const QTextBlock first = view.document()->begin();
  const auto colourOf = [&](const QString &word) {
    for (auto it = first.begin(); !it.atEnd(); ++it)
      if (it.fragment().text().contains(word)) return it.fragment().charFormat().foreground().color();
    return QColor();
  };
  EXPECT_EQ(colourOf(QStringLiteral("Bob:")), QColor(0x80, 0x80, 0xFF));
  EXPECT_EQ(colourOf(QStringLiteral("first")), QColor(0x00, 0x00, 0xFF));
  EXPECT_EQ(view.document()->rootFrame()->frameFormat().background().color(),
            ThemeColor(colours.ChatBackColor));
}

TEST_F(ChatViews, LinesLookAsQtsOwnHtmlReaderWouldShowThem) {
  for (int id = Smileys::kFirstId; id <= Smileys::kLastId; ++id)
    BuildFileFromResource(Smileys::path(id), id, nullptr, nullptr);
  const ChatLineSettings plain{false, false, false, true};
  const ChatLineSettings styled{true, true, true, true};
  const QStringList lines = {
      RoomLine(QStringLiteral("**ChanHost:"), QStringLiteral("Welcome to <b>the room</b>!"), kTheirs, styled,
               kNoon),
      RoomLine(QStringLiteral("Ann:"), QStringLiteral("hi ;1 ;12 o:-) :-D  two  blanks www.example.com"),
               kTheirs, plain, kNoon),
      PMLine(QStringLiteral("Bob:"),
             QStringLiteral("  leading blanks\r\nnext line &lt;3 &amp; &nbsp;&#233;\r\n  indented"),
             {0x808080, 0, true, 2}, styled, kNoon),
      RoomLine(QStringLiteral("Eve:"),
               QStringLiteral(
                   "<i>it</i> <u>u</u> <font color='green' size='4' face='Times'>big <b>green</b></font> "
                   "<a href='tav://Lobby'>lobby <font color='#FF0000'>red</font></a> "
                   "<font size='+1'>up</font><font size='-1'>down</font>"),
               kTheirs, plain, kNoon),
      RoomLine(QStringLiteral("Radio: "),
               ChatText(QStringLiteral("[")) +
                   ChatText::link(ViewLinkId::Radio, QStringLiteral("http://10.0.0.1:5680"),
                                  QStringLiteral("Listen")) +
                   ChatText(QStringLiteral("]")) +
                   ChatText::picture(home.path(QStringLiteral("downloaded/p.png")), ChatText::Fit::Width400),
               kTheirs, plain, kNoon),
      GameLine(QStringLiteral("Ann:"), QStringLiteral("long ") + QString(90, u'w'), kTheirs, plain),
      RoomLine(QStringLiteral("Odd:"), QStringLiteral("<font color='bogus'>a colour Qt does not know</font>"),
               kTheirs, plain, kNoon),
  };
  ChatView reference;
  reference.resize(view.size());
  reference.show();
  ClearChatBrowser(reference, colours);
  QTextDocument scratch;
  scratch.setHtml(ChatLineParagraph + QStringLiteral("x</p>"));
  QTextCursor cursor(reference.document());
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // Read without Qt's HTML reader (the view leaves the colour Qt does not
    // know to Qt's reader).
    EXPECT_TRUE(ChatLineRuns(lines[i]).has_value()) << i;
    view.appendLine(lines[i]);
    cursor.movePosition(QTextCursor::End);
    if (i == 0)
      cursor.setBlockFormat(scratch.begin().blockFormat());
    else
      cursor.insertBlock(scratch.begin().blockFormat(), QTextCharFormat());
    cursor.insertHtml(WithHashedColours(lines[i]));
  }
  view.flush();
  view.resize(600, 400);
  reference.resize(600, 400);
  view.verticalScrollBar()->setValue(0);
  reference.verticalScrollBar()->setValue(0);
  EXPECT_EQ(blockTexts().join(u'|').toStdString(), [&] {
    QStringList texts;
    for (QTextBlock b = reference.document()->begin(); b.isValid(); b = b.next()) texts << b.text();
    return texts.join(u'|').toStdString();
  }());
  EXPECT_EQ(view.grab().toImage(), reference.grab().toImage());
}

TEST_F(ChatViews, SmileysShowTheProgramsPicturesAndMemberTextShowsNoFile) {
  ASSERT_TRUE(WriteMarkerPicture(Smileys::path(110), QSize(19, 19)));
  FifoTrap trap;
  view.appendLine(
      line(QStringLiteral("Eve:"), QStringLiteral("<img src='%1'><img src='file://%1'>").arg(trap.path())));
  view.flush();
  view.grab();
  EXPECT_FALSE(trap.opened());
  EXPECT_FALSE(ShowsMarker(&view));
  view.appendLine(line(QStringLiteral("Bob:"), QStringLiteral("hi ;10")));
  view.flush();
  EXPECT_TRUE(ShowsMarker(&view));
}

TEST_F(ChatViews, TrimmingCutsWholeLinesFromTheTopAndKeepsTheirLook) {
  view.setTrimRule(ChatPage::TrimRule::room());
  const qsizetype size = numbered(0).size();
  int n = 0;
  while (view.page().length() + size <= 180000) view.appendLine(numbered(n++));  // not yet
  view.flush();
  EXPECT_EQ(view.document()->blockCount(), n);
  view.appendLine(numbered(n++));
  view.flush();
  const std::deque<QString> &kept = view.page().lines();
  ASSERT_LT(kept.size(), static_cast<size_t>(n - 1));
  EXPECT_LE(view.page().length(), 125000);
  const QStringList texts = blockTexts();
  ASSERT_EQ(texts.size(), static_cast<qsizetype>(kept.size()));
  const int oldest = n - static_cast<int>(kept.size());
  EXPECT_TRUE(texts.first().contains(mark(oldest))) << texts.first().toStdString();
  EXPECT_TRUE(texts.last().contains(mark(n - 1)));
  EXPECT_EQ(view.document()->begin().blockFormat().leftMargin(), 22);
  EXPECT_EQ(view.document()->begin().blockFormat().textIndent(), -20);

  // A burst that overruns the limit by itself shows only what is kept.
  for (int i = 0; i < 3000; ++i) view.appendLine(numbered(n++));
  view.flush();
  EXPECT_EQ(view.document()->blockCount(), static_cast<int>(view.page().lines().size()));
  EXPECT_TRUE(blockTexts().last().contains(mark(n - 1)));
}

TEST_F(ChatViews, LinesOfOtherShapesAreCountedAndTrimmedWholeToo) {
  const qsizetype size = numbered(0).size();
  view.setTrimRule({4 * size, 2 * size});
  view.appendLine(numbered(0));
  view.appendLine(QStringLiteral("<p>two</p><p>blocks</p>"));
  view.appendLine(QStringLiteral("plain words"));
  view.appendLine(numbered(1));
  view.flush();
  QStringList texts = blockTexts();
  ASSERT_EQ(texts.size(), 5);
  EXPECT_EQ(texts.mid(1, 3), (QStringList{"two", "blocks", "plain words"}));
  EXPECT_TRUE(texts[4].contains(mark(1)));

  // The two-block line goes whole, and only the lines the page kept remain.
  view.appendLine(numbered(2));
  view.appendLine(numbered(3));
  view.flush();
  ASSERT_EQ(view.page().lines().size(), 2u);
  texts = blockTexts();
  ASSERT_EQ(texts.size(), 2);
  EXPECT_TRUE(texts[0].contains(mark(2)));
  EXPECT_TRUE(texts[1].contains(mark(3)));
}

TEST_F(ChatViews, NewLinesMoveTheViewOnlyWhileItStandsNearTheEnd) {
  int threshold = 13;
  view.setScrollThreshold([&threshold] { return threshold; });
  for (int i = 0; i < 100; ++i) view.appendLine(numbered(i));
  view.flush();
  EXPECT_EQ(bar()->value(), bar()->maximum());  // an empty view counted as its end
  EXPECT_GT(bar()->maximum(), 0);

  view.appendLine(numbered(100));
  view.flush();
  EXPECT_EQ(bar()->value(), bar()->maximum());

  // Scrolled back: the member keeps his place.
  bar()->setValue(0);
  view.appendLine(numbered(101));
  view.flush();
  EXPECT_EQ(bar()->value(), 0);

  // Just past the threshold the view stays; at it, it follows.
  const int height = view.height() * 15;
  const auto scrollTo = [&](int measure) {
    // The smallest distance that gives this measure.
    int distance = height / (measure + 1) + 1;
    bar()->setValue(bar()->maximum() + bar()->pageStep() - distance);
    return view.scrollMeasure();
  };
  ASSERT_EQ(scrollTo(12), 12);
  const int kept = bar()->value();
  view.appendLine(numbered(102));
  view.flush();
  EXPECT_EQ(bar()->value(), kept);
  threshold = 12;
  ASSERT_EQ(scrollTo(12), 12);
  view.appendLine(numbered(103));
  view.flush();
  EXPECT_EQ(bar()->value(), bar()->maximum());
}

TEST_F(ChatViews, ClicksContextMenusAndHoversReportTheLinkIdNeverFollowIt) {
  const ChatText text =
      ChatText::link(ViewLinkId::Join, QStringLiteral("tav://Two%20Words/"), QStringLiteral("joinme")) +
      QStringLiteral(" ") +
      ChatText::link(ViewLinkId::Radio, QStringLiteral("http://10.0.0.1:5680"), QStringLiteral("listen")) +
      QStringLiteral(" ") +
      ChatText::link(ViewLinkId::Nick, QStringLiteral("Bob"), QStringLiteral("nickname")) +
      QStringLiteral(" <a id='file' href='tav://Forged'>forged</a> www.web.example");
  view.appendLine(line(QStringLiteral("Bob:"), text));
  view.flush();
  QSignalSpy clicks(&view, &ChatView::linkClicked);
  QSignalSpy menus(&view, &ChatView::contextMenuRequested);
  QSignalSpy hovers(&view, &ChatView::linkHovered);

  const struct {
    const char *word;
    ViewLink link;
  } cases[] = {
      {"joinme", {ViewLinkId::Join, QStringLiteral("tav://Two%20Words/")}},
      {"listen", {ViewLinkId::Radio, QStringLiteral("http://10.0.0.1:5680")}},
      {"nickname", {ViewLinkId::Nick, QStringLiteral("Bob")}},
      {"forged", {QString(), QStringLiteral("tav://Forged")}},
      {"web.example", {QString(), QStringLiteral("http://www.web.example")}},
  };
  for (const auto &c : cases) {
    const QPoint at = pointOf(QLatin1String(c.word));
    QTest::mouseMove(view.viewport(), at);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(clicks.size(), 1) << c.word;
    EXPECT_EQ(clicks.takeFirst().at(0).value<ViewLink>(), c.link) << c.word;
    ASSERT_FALSE(hovers.isEmpty()) << c.word;
    EXPECT_EQ(hovers.last().at(0).value<ViewLink>(), c.link) << c.word;

    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &menu);
    ASSERT_EQ(menus.size(), 1) << c.word;
    EXPECT_EQ(menus.takeFirst().at(0).value<ViewLink>(), c.link) << c.word;
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  }
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(view.viewport(), &leave);
  EXPECT_TRUE(hovers.last().at(0).value<ViewLink>().isNull());
  // Nothing was followed: the page is the same page.
  EXPECT_EQ(view.page().lines().size(), 1u);
  EXPECT_TRUE(view.source().isEmpty());

  // Outside any link: a right click reports no link, a click nothing.
  const QPoint plain = pointOf(QStringLiteral("Bob:"));
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, plain);
  EXPECT_TRUE(clicks.isEmpty());
  QContextMenuEvent menu(QContextMenuEvent::Mouse, plain, view.viewport()->mapToGlobal(plain));
  QApplication::sendEvent(view.viewport(), &menu);
  ASSERT_EQ(menus.size(), 1);
  EXPECT_TRUE(menus.takeFirst().at(0).value<ViewLink>().isNull());
}

TEST_F(ChatViews, AThemeChangeRedrawsTheLinesOnTheNewColourAtTheEnd) {
  for (int i = 0; i < 60; ++i) view.appendLine(numbered(i));
  view.flush();
  bar()->setValue(0);
  const QStringList before = blockTexts();
  colours.ChatBackColor = 0x203040;
  RestyleChatBrowser(view, colours);
  EXPECT_EQ(blockTexts(), before);
  EXPECT_EQ(view.document()->rootFrame()->frameFormat().background().color(), QColor(0x40, 0x30, 0x20));
  EXPECT_EQ(bar()->value(), bar()->maximum());
  EXPECT_EQ(view.document()->begin().blockFormat().leftMargin(), 22);

  // Clearing forgets every line, those still on their way too.
  view.appendLine(numbered(60));
  ClearChatBrowser(view, colours);
  EXPECT_TRUE(view.page().lines().empty());
  waitUntil([] { return false; }, 50);
  EXPECT_TRUE(view.toPlainText().isEmpty());

  ClearGameBrowser(view, 0x385044);
  EXPECT_EQ(view.document()->rootFrame()->frameFormat().background().color(), QColor(0x44, 0x50, 0x38));
}

TEST_F(ChatViews, ABurstOverManyTurnsIsPaintedAtMostOncePerFrameAndShowsEveryLine) {
  view.setTrimRule(ChatPage::TrimRule::room());
  view.appendLine(numbered(0));
  view.flush();
  {
    // The first paint, which loads the fonts, is over before the burst.
    PaintCounter firstPaint(view.viewport());
    ASSERT_TRUE(waitUntil([&] { return firstPaint.paints > 0; }));
  }
  // Frames of some 30 turns each, as many as a quiet machine runs in a real
  // frame: only frames of many turns tell a paint per frame from a paint per
  // line, and on a busy machine, or sanitized, a real frame holds few.
  const ScaledClock framesForTurns([&] {
    QElapsedTimer spent;
    spent.start();
    int turns = 0;
    for (; spent.elapsed() < 10 * frameMs(); ++turns) {
      static_cast<void>(numbered(turns));
      QCoreApplication::processEvents();
    }
    return std::clamp(30 * 10.0 / turns, 1.0, 100.0);
  }());
  PaintCounter page(view.viewport());
  PaintCounter scrollBar(bar());

  // One line per turn, as a busy room's frames come in: for 18 frames, and
  // on until there are turns enough to tell with some to spare, since on a
  // busy machine a frame may hold few turns.
  int n = 1;
  QElapsedTimer elapsed;
  elapsed.start();
  const auto framesSoFar = [&] { return elapsed.nsecsElapsed() / 1e6 / frameMs(); };
  while ((framesSoFar() < 18 || n <= 6 * (framesSoFar() + 2)) && elapsed.elapsed() < 60000) {
    view.appendLine(numbered(n++));
    QCoreApplication::processEvents();
  }
  // Every line shows without being asked to, the view at the end of them.
  ASSERT_TRUE(waitUntil([&] { return !view.page().hasUpdate(); }));
  QCoreApplication::processEvents();
  const double frames = framesSoFar();
  EXPECT_TRUE(blockTexts().last().contains(mark(n - 1)));
  EXPECT_EQ(bar()->value(), bar()->maximum());

  ASSERT_GT(n, 4 * (frames + 2)) << "too few turns to tell";
  EXPECT_GE(page.paints, 1);
  EXPECT_LE(page.paints, frames + 2) << n << " lines";
  EXPECT_LE(scrollBar.paints, frames + 2) << n << " lines";
}

// A read that holds the event loop longer than the view waits between
// showings (at most three frames) shows its lines while it goes on, and not
// at every line: the view does not wait for the loop to turn.
TEST_F(ChatViews, ALongReadShowsItsLinesWhenTheirShowingIsDue) {
  view.appendLine(numbered(0));
  view.flush();
  int edits = 0;  // a showing is one edit, or two with a cut
  QObject::connect(view.document(), &QTextDocument::contentsChanged, [&] { ++edits; });
  int n = 1;
  QElapsedTimer elapsed;
  elapsed.start();
  while (elapsed.elapsed() < 8 * frameMs()) view.appendLine(numbered(n++));
  ASSERT_GT(n, 100) << "too few lines to tell";
  EXPECT_GT(view.document()->blockCount(), 1);
  EXPECT_LE(edits, 2 * (elapsed.elapsed() / frameMs() + 1)) << n << " lines";
  ASSERT_TRUE(waitUntil([&] { return !view.page().hasUpdate(); }));
  EXPECT_TRUE(blockTexts().last().contains(mark(n - 1)));
}

// The paints after a showing count to its time: where painting the view
// takes long, lines that come a few at a time are shown far less often than
// once per frame.
TEST_F(ChatViews, ASlowPaintSpacesTheShowingsOut) {
  // Frames four times as long and a paint of 40 ms: a showing is then
  // followed by up to 200 ms without one where its paint counts, and by one
  // frame, 67 ms, where it does not, a gap a loaded machine's delays do not
  // close.
  const ScaledClock longFrames(4);
  constexpr int kPaintMs = 40;
  struct SlowView : ChatView {
    void paintEvent(QPaintEvent *event) override {
      QElapsedTimer busy;
      busy.start();
      while (busy.elapsed() < kPaintMs) {
      }
      ChatView::paintEvent(event);
    }
  } slow;
  slow.resize(400, 200);
  slow.show();
  ClearChatBrowser(slow, colours);
  slow.setTrimRule({});  // no cut: each showing is one edit
  slow.appendLine(numbered(0));
  slow.flush();
  waitUntil([] { return false; }, 100);  // the first paints are over
  int showings = 0;
  QObject::connect(slow.document(), &QTextDocument::contentsChanged, [&] { ++showings; });

  // A line every few milliseconds, as a busy room's frames come in: the
  // showings take little time but for their paints.
  int n = 1;
  QTimer lines;
  QObject::connect(&lines, &QTimer::timeout, [&] { slow.appendLine(numbered(n++)); });
  lines.start(3);
  QElapsedTimer elapsed;
  elapsed.start();
  // A loaded machine may hold the thread for most of the spell: it lasts
  // until the view has shown lines twice at least.
  ASSERT_TRUE(waitUntil([&] { return elapsed.elapsed() >= 2400 && showings >= 2; }, 60000));
  lines.stop();
  ASSERT_TRUE(waitUntil([&] { return !slow.page().hasUpdate(); }));
  // A showing with its paint takes more than kPaintMs, and four times that
  // passes before the next: far fewer showings than frames.
  EXPECT_LE(showings, elapsed.elapsed() / (3 * kPaintMs) + 2) << n << " lines";
}

// The spell is quiet once the longest wait the view makes after a showing
// (three frames) is over, timed from when the test saw the showing, which
// is after the view's own mark: a loaded machine only lengthens it.
TEST_F(ChatViews, ALineAfterAQuietSpellShowsAtTheEndOfItsTurn) {
  const int quietMs = 3 * (static_cast<int>(std::ceil(frameMs())) + 1);
  view.appendLine(numbered(0));
  ASSERT_TRUE(waitUntil([&] { return view.document()->blockCount() == 1; }));
  for (int i = 1; i <= 3; ++i) {
    QElapsedTimer spell;
    spell.start();
    ASSERT_TRUE(waitUntil([&] { return spell.elapsed() > quietMs; }));
    view.appendLine(numbered(i));
    QCoreApplication::processEvents();
    ASSERT_FALSE(view.page().hasUpdate()) << "line " << i << " left for a later turn";
    EXPECT_EQ(view.document()->blockCount(), i + 1);
    EXPECT_TRUE(blockTexts().last().contains(mark(i)));
  }
}

// The rule, however the lines come: after each showing the view holds
// exactly the page's lines, the newest whole lines; the page holds at most
// the rule's `over` characters (more only for one line longer than that),
// and a cut leaves at most `keep`. Lines the cut takes before they were
// shown are never shown.
TEST_F(ChatViews, CutsOverManyFramesLeaveExactlyTheNewestLinesWithinTheBound) {
  const qsizetype size = numbered(0).size();
  const ChatPage::TrimRule rule{12 * size, 7 * size};
  // Lines of three shapes, each telling its number: a room line, two
  // paragraphs of HTML, a plain line.
  const auto lineOf = [&](int number) {
    switch (number % 5) {
      case 1:
        return QStringLiteral("<p>two</p><p>blocks %1</p>").arg(mark(number));
      case 3:
        return QStringLiteral("plain %1").arg(mark(number));
      default:
        return numbered(number);
    }
  };
  const auto expectedTexts = [&] {
    QStringList out;
    for (const QString &l : view.page().lines()) {
      static const QRegularExpression kMark(QStringLiteral("n\\d{4} "));
      const QString number = kMark.match(l).captured();
      if (l.startsWith(QLatin1String("<p>two")))
        out << QStringLiteral("two") << QStringLiteral("blocks ") + number;
      else if (l.startsWith(QLatin1String("plain")))
        out << l;
      else
        out << number;
    }
    return out;
  };

  for (const int perTurn : {1, 3, 11, 40}) {
    SCOPED_TRACE(perTurn);
    ClearChatBrowser(view, colours);
    view.setTrimRule(rule);
    int cuts = 0;
    qsizetype length = 0;
    int n = 0;
    while (n < 1500) {
      for (int k = 0; k < perTurn; ++k) {
        view.appendLine(lineOf(n++));
        ASSERT_LE(view.page().length(), rule.over);
        if (view.page().length() < length) {
          ++cuts;
          ASSERT_LE(view.page().length(), rule.keep);
        }
        length = view.page().length();
      }
      QCoreApplication::processEvents();
      if (view.page().hasUpdate()) continue;  // not shown yet: the frame is not over
      QStringList texts = blockTexts();
      const QStringList expected = expectedTexts();
      ASSERT_EQ(texts.size(), expected.size()) << n;
      for (qsizetype i = 0; i < texts.size(); ++i) {
        if (!expected[i].startsWith(u'n')) {
          ASSERT_EQ(texts[i].toStdString(), expected[i].toStdString()) << n;
        } else {
          ASSERT_TRUE(texts[i].contains(expected[i])) << n << ' ' << texts[i].toStdString();
          ASSERT_EQ(view.document()->findBlockByNumber(static_cast<int>(i)).blockFormat().leftMargin(), 22);
        }
      }
    }
    EXPECT_GT(cuts, 100);
  }
}

// A view out of sight (its tab not selected) takes no line in while lines
// come: its page holds them, weighed in the budget it shares with the view
// in sight and cut by it as the document would be, and the document gives
// up at once the lines it showed that were cut. A theme change out of sight
// waits too. Shown again, it holds exactly the page's lines, in order.
TEST_F(ChatViews, AViewOutOfSightTakesNoLineInYetStaysWithinTheBudget) {
  const qsizetype weight = numbered(0).size() + ChatBudget::kLineWeight;
  ChatBudget budget(60 * weight);
  view.setBudget(&budget);
  ChatView hidden;
  hidden.resize(400, 200);
  ClearChatBrowser(hidden, colours);
  hidden.setBudget(&budget);
  hidden.show();
  for (int i = 0; i < 20; ++i) hidden.appendLine(numbered(i));
  hidden.flush();
  hidden.hide();
  // Edits that grew the document (a cut's restyling of the new first
  // block adds as many characters as it removes), but for the blank page a
  // theme change sets.
  int grown = 0;
  bool restyling = false;
  QObject::connect(hidden.document(), &QTextDocument::contentsChange, &hidden,
                   [&](int, int removed, int added) { grown += added > removed && !restyling ? 1 : 0; });
  // A line it showed before it went out of sight, still on the page.
  const auto shownAndKept = [&](const QString &block) {
    static const QRegularExpression kMark(QStringLiteral("n(\\d{4}) "));
    const QRegularExpressionMatch number = kMark.match(block);
    return number.hasMatch() && number.captured(1).toInt() < 20 &&
           std::any_of(hidden.page().lines().begin(), hidden.page().lines().end(),
                       [&](const QString &l) { return l.contains(number.captured()); });
  };
  int n = 20;
  for (int turn = 0; turn < 120; ++turn) {
    for (int k = 0; k < 4; ++k) hidden.appendLine(numbered(n++));
    view.appendLine(numbered(9000 + turn % 1000));
    if (turn == 60) {
      colours.ChatBackColor = 0x203040;
      restyling = true;
      RestyleChatBrowser(hidden, colours);
      restyling = false;
    }
    QCoreApplication::processEvents();
    ASSERT_LE(budget.total(), budget.most()) << turn;
    for (QTextBlock b = hidden.document()->begin(); b.isValid(); b = b.next())
      ASSERT_TRUE(b.text().isEmpty() || shownAndKept(b.text())) << turn << ": " << b.text().toStdString();
  }
  EXPECT_EQ(grown, 0) << "lines laid out out of sight";
  ASSERT_LT(hidden.page().lines().size(), 400u) << "the budget cut the page";

  hidden.show();
  ASSERT_TRUE(waitUntil([&] { return !hidden.page().hasUpdate(); }));
  QStringList texts;
  for (QTextBlock b = hidden.document()->begin(); b.isValid(); b = b.next()) texts << b.text();
  ASSERT_EQ(texts.size(), static_cast<qsizetype>(hidden.page().lines().size()));
  int number = n - static_cast<int>(texts.size());
  for (const QString &t : texts) EXPECT_TRUE(t.contains(mark(number++))) << t.toStdString();
  EXPECT_EQ(hidden.document()->rootFrame()->frameFormat().background().color(), QColor(0x40, 0x30, 0x20));
  EXPECT_EQ(hidden.verticalScrollBar()->value(), hidden.verticalScrollBar()->maximum());
}

// A view out of sight that the budget cuts to less than half of what it
// showed gives its document up, for Qt keeps the room of removed text until
// a document is built anew: it holds the blank page until it shows, then
// exactly the page's lines, where the member was reading.
TEST_F(ChatViews, AViewOutOfSightCutFarBelowWhatItShowedHoldsTheBlankPageUntilItShows) {
  for (const bool scrolledBack : {false, true}) {
    SCOPED_TRACE(scrolledBack);
    ChatView hidden;
    hidden.resize(400, 200);
    ClearChatBrowser(hidden, colours);
    hidden.show();
    for (int i = 0; i < 80; ++i) hidden.appendLine(numbered(i));
    hidden.flush();
    QScrollBar *hiddenBar = hidden.verticalScrollBar();
    if (scrolledBack) {
      const QTextBlock reading = hidden.document()->findBlockByNumber(60);
      hiddenBar->setValue(qRound(hidden.document()->documentLayout()->blockBoundingRect(reading).top()));
    }
    hidden.hide();
    const qsizetype weight = numbered(0).size() + ChatBudget::kLineWeight;
    ChatBudget budget(30 * weight);
    hidden.setBudget(&budget);
    view.setBudget(&budget);
    view.appendLine(numbered(1000));
    QCoreApplication::processEvents();
    ASSERT_LT(hidden.page().lines().size(), 40u) << "the budget cut the view out of sight";
    EXPECT_EQ(hidden.document()->characterCount(), 1) << hidden.toPlainText().left(200).toStdString();

    hidden.show();
    ASSERT_TRUE(waitUntil([&] { return !hidden.page().hasUpdate(); }));
    QStringList texts;
    for (QTextBlock b = hidden.document()->begin(); b.isValid(); b = b.next()) texts << b.text();
    ASSERT_EQ(texts.size(), static_cast<qsizetype>(hidden.page().lines().size()));
    int number = 80 - static_cast<int>(texts.size());
    for (const QString &t : texts) EXPECT_TRUE(t.contains(mark(number++))) << t.toStdString();
    if (scrolledBack) {
      EXPECT_TRUE(hidden.cursorForPosition(QPoint(30, 1)).block().text().contains(mark(60)));
      EXPECT_LT(hiddenBar->value(), hiddenBar->maximum());
    } else {
      EXPECT_EQ(hiddenBar->value(), hiddenBar->maximum());
    }
    view.setBudget(nullptr);
  }
}

// Views whose showings fall due in the same turn of the event loop (here
// four windows shown at once, each with lines that came out of sight) share
// one frame's time: once a showing has taken it, the others wait for the
// next turn, and the windows paint in between.
TEST_F(ChatViews, ShowingsDueInOneTurnShareOneFramesTime) {
  std::vector<std::unique_ptr<ChatView>> others;
  std::vector<ChatView *> views = {&view};
  for (int i = 0; i < 3; ++i) {
    others.push_back(std::make_unique<ChatView>());
    views.push_back(others.back().get());
  }
  for (ChatView *v : views) {
    v->resize(400, 200);
    v->show();
    ClearChatBrowser(*v, colours);
    v->appendLine(numbered(0));
    v->flush();
  }
  waitUntil([] { return false; }, 100);  // the first paints are over
  for (ChatView *v : views) {
    v->hide();
    for (int k = 1; k <= 300; ++k) v->appendLine(numbered(k));
  }
  // A frame of a millisecond: each showing of 300 lines takes longer.
  const ScaledClock shortFrames(0.01);
  const auto waiting = [&] {
    return std::count_if(views.begin(), views.end(), [](ChatView *v) { return v->page().hasUpdate(); });
  };
  ASSERT_EQ(waiting(), 4);
  for (ChatView *v : views) v->show();
  int turns = 0;
  while (waiting() > 0 && turns < 100) {
    const auto before = waiting();
    QCoreApplication::processEvents();
    ++turns;
    EXPECT_GE(waiting(), before - 1) << "two showings in turn " << turns;
  }
  EXPECT_EQ(waiting(), 0);
  for (ChatView *v : views) EXPECT_TRUE(v->toPlainText().contains(mark(300)));
}

TEST_F(ChatViews, CutsAboveTheLinesAMemberScrolledBackToLeaveThemWhereHeReads) {
  const qsizetype size = numbered(0).size();
  view.setTrimRule({40 * size, 30 * size});
  for (int i = 0; i < 30; ++i) view.appendLine(numbered(i));
  view.flush();
  ASSERT_EQ(bar()->value(), bar()->maximum());
  const auto oldestShown = [&](int next) { return next - static_cast<int>(view.page().lines().size()); };

  // At the end, the view stays at the end across a cut.
  int n = 30;
  while (n < 45) view.appendLine(numbered(n++));
  view.flush();
  ASSERT_LT(view.page().lines().size(), 40u);  // a cut was made
  EXPECT_TRUE(blockTexts().first().contains(mark(oldestShown(n))));
  EXPECT_EQ(bar()->value(), bar()->maximum());

  // Scrolled back to a line in the middle, which the next cut leaves: it
  // stays at the top.
  for (int round = 0; round < 3; ++round) {
    const QTextBlock reading = view.document()->findBlockByNumber(15);
    bar()->setValue(qRound(view.document()->documentLayout()->blockBoundingRect(reading).top()));
    const QString top = topLine();
    ASSERT_TRUE(top.contains(mark(oldestShown(n) + 15))) << top.toStdString();
    const QString oldest = view.page().lines().front();
    while (view.page().lines().front() == oldest) view.appendLine(numbered(n++));  // up to a cut
    view.flush();
    ASSERT_TRUE(blockTexts().first().contains(mark(oldestShown(n))));
    EXPECT_EQ(topLine().toStdString(), top.toStdString()) << round;
    EXPECT_LT(bar()->value(), bar()->maximum());
  }
}
