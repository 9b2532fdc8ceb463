// The member services as the program wires them: server messages reach
// their windows through the registry, counts reach every place that shows
// them, and the login steps switch the windows on and off.

#include "app/connectionparts.h"
#include "app/memberhandlers.h"
#include "app/windowregistry.h"
#include "connection/secretstore.h"
#include "connection/sender.h"
#include "connection/windows/chatsrvmsg.h"
#include "foundation/chatsettings.h"
#include "foundation/cp1252.h"
#include "foundation/errorlog.h"
#include "foundation/htmlsanitizer.h"
#include "foundation/session.h"
#include "foundation/windows/chatconfig.h"
#include "foundation/windows/safebrowser.h"
#include "mainwindow/profilerules.h"
#include "mainwindow/searchrules.h"
#include "mainwindow/windows/chatmail.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/chatnewaway.h"
#include "mainwindow/windows/chatprofile.h"
#include "mainwindow/windows/chatsearch.h"
#include "mainwindow/windows/chatupdateprofile.h"
#include "mainwindow/windows/maintoolbar.h"
#include "support/costlypages.h"
#include "support/hostilehtml.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/ui/registryrig.h"
#include "support/ui/viewrows.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextTable>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

const char F = '\x01', R = '\x02';

QByteArray mailRecord(const char *from, const char *date, const char *subject) {
  return QByteArray(from) + F + date + F + "body" + F + subject + R;
}

struct Services : ::testing::Test, RegistryRig {
  Dispatcher dispatcher{&log};
  MemberHandlers handlers{&windows, &sender};

  Services() {
    session.MyNick = QStringLiteral("Me");
    handlers.registerWith(dispatcher);
  }
  ~Services() override {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox *>(w)) w->close();
  }
  void receive(int type, int subtype, const QByteArray &payload) {
    dispatcher.DispatchServerPacket(type, subtype, payload);
  }
  QList<QByteArray> sent(int type, int subtype) const {
    QList<QByteArray> out;
    for (const OutMessage &m : sender.sent)
      if (m.type == type && m.subtype == subtype) out << m.payload;
    return out;
  }
};

}  // namespace

TEST_F(Services, ArrivedMailIsFetchedAndTheCountShowsEverywhere) {
  ChatMain *main = windows.main();
  receive(1, 14, "1");
  EXPECT_EQ(sent(1, 11), QList<QByteArray>{"Mail-Recv"})
      << "new mail is answered with a request for the inbox";
  const QByteArray two =
      mailRecord("Ann", "1/2/2004 - 1:00:00 PM", "Hi") + mailRecord("Bob", "1/3/2004 - 1:00:00 PM", "Yo");
  receive(1, 11, two);
  receive(1, 11, two);
  ChatMail *mail = windows.loadedMail();
  ASSERT_NE(mail, nullptr);
  EXPECT_FALSE(mail->isVisible()) << "made hidden";
  EXPECT_EQ(mail->rowCount(), 2);
  EXPECT_EQ(mail->pageList()->item(0)->text(), QStringLiteral("Inbox (2)"));
  EXPECT_EQ(main->inboxPanel(), QStringLiteral("Inbox: 2"));
  EXPECT_EQ(main->item(QStringLiteral("readmessages"))->text(), QStringLiteral("&Read Messages (2).."));
  auto *toolbar = main->findChild<MainToolbar *>(QStringLiteral("Toolbar1"));
  EXPECT_EQ(toolbar->buttonPicture(1), QStringLiteral("mailfull"));
  EXPECT_EQ(toolbar->mailDropDown()->findChild<QAction *>(QStringLiteral("red"))->text(),
            QStringLiteral("&Read Messages (2).."));

  receive(1, 15, QByteArray("Ann") + F + "1/2/2004 - 1:00:00 PM" + F + "Hi" + R);
  EXPECT_EQ(main->inboxPanel(), QStringLiteral("Inbox: 1"));
  receive(1, 15, QByteArray("Bob") + F + "1/3/2004 - 1:00:00 PM" + F + "Yo" + R);
  EXPECT_EQ(toolbar->buttonPicture(1), QStringLiteral("mailempty"));

  receive(1, 16, "There is no member called Zed.");
  ASSERT_TRUE(mail->replyBox());
  EXPECT_EQ(mail->replyBox()->windowTitle(), QStringLiteral("Error: Error Composing Message.."));
  EXPECT_EQ(mail->replyBox()->text(), QStringLiteral("There is no member called Zed."));
}

// Listings that together bring more mail than the inbox keeps: the window
// holds at most its bound, the oldest mails went, the counts everywhere show
// what it holds, and each listing that let mails go is one error-log entry.
TEST_F(Services, ListingsPastTheInboxBoundLetTheOldestGoWithOneEntryEach) {
  constexpr int kListings = 4, kEach = 2000;
  // Mail n has its own date, later for a larger n; each listing mixes old and new.
  const auto mailNo = [](int n) {
    const QByteArray date = QStringLiteral("1/%1/2004 - %2:%3:00 PM")
                                .arg(n / 660 + 1)
                                .arg(n / 60 % 11 + 1)
                                .arg(n % 60, 2, 10, QLatin1Char('0'))
                                .toLatin1();
    return mailRecord(QByteArray("N" + QByteArray::number(n)).constData(), date.constData(), "s");
  };
  const int logged = log.count();
  for (int l = 0; l < kListings; ++l) {
    QByteArray listing;
    for (int i = 0; i < kEach; ++i) listing += mailNo(i * kListings + l);
    receive(1, 11, listing);
  }
  ChatMail *mail = windows.loadedMail();
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(mail->rowCount(), MailInbox::kMostMails);
  ASSERT_EQ(viewrows::count(mail->inboxList()), MailInbox::kMostMails);
  QSet<QString> shown;
  for (int i = 0; i < viewrows::count(mail->inboxList()); ++i)
    shown.insert(viewrows::text(mail->inboxList(), i));
  const int oldestKept = kListings * kEach - MailInbox::kMostMails;
  for (int n : {0, 1, oldestKept - 1}) EXPECT_FALSE(shown.contains(QStringLiteral("N%1").arg(n))) << n;
  for (int n : {oldestKept, kListings * kEach - 1})
    EXPECT_TRUE(shown.contains(QStringLiteral("N%1").arg(n))) << n;
  EXPECT_EQ(mail->pageList()->item(0)->text(), QStringLiteral("Inbox (%1)").arg(MailInbox::kMostMails));
  EXPECT_EQ(windows.main()->inboxPanel(), QStringLiteral("Inbox: %1").arg(MailInbox::kMostMails));

  ASSERT_EQ(log.count() - logged, 2) << "the last two listings let mails go";
  EXPECT_TRUE(log.text().contains(mail::LetGoText(1000))) << log.text().toStdString();
  EXPECT_TRUE(log.text().contains(mail::LetGoText(2000))) << log.text().toStdString();
  receive(1, 11, mailNo(kListings * kEach - 1));
  EXPECT_EQ(log.count() - logged, 2) << "a listing that lets nothing go logs nothing";
}

// A listing with a bad record keeps the mails before it, but the counts are
// not shown again: the message fails there, with one error-log entry.
TEST_F(Services, AListingCutShortByABadRecordLeavesTheCountsAsTheyWere) {
  receive(1, 11, mailRecord("Ann", "1/2/2004 - 1:00:00 PM", "Hi"));
  ChatMail *mail = windows.loadedMail();
  ASSERT_NE(mail, nullptr);
  ASSERT_EQ(windows.main()->inboxPanel(), QStringLiteral("Inbox: 1"));
  const int logged = log.count();
  receive(1, 11,
          mailRecord("Bob", "1/3/2004 - 1:00:00 PM", "Yo") + mailRecord("Eve", "1/3/2004 1:00:00 PM", "bad") +
              mailRecord("Cy", "1/4/2004 - 1:00:00 PM", "Later"));
  EXPECT_EQ(mail->rowCount(), 2) << "the mail before the bad record stays, the one after is not read";
  EXPECT_EQ(log.count() - logged, 1);
  EXPECT_EQ(mail->pageList()->item(0)->text(), QStringLiteral("Inbox (1)"));
  EXPECT_EQ(windows.main()->inboxPanel(), QStringLiteral("Inbox: 1"));
  EXPECT_EQ(windows.main()->item(QStringLiteral("readmessages"))->text(),
            QStringLiteral("&Read Messages (1).."));

  receive(1, 11, QByteArray());
  EXPECT_EQ(windows.main()->inboxPanel(), QStringLiteral("Inbox: 2")) << "the next whole listing shows them";
}

TEST_F(Services, TheMailButtonAndMenuOpenTheirPages) {
  ChatMain *main = windows.main();
  main->findChild<MainToolbar *>(QStringLiteral("Toolbar1"))->button(1)->click();
  ChatMail *mail = windows.loadedMail();
  ASSERT_NE(mail, nullptr);
  EXPECT_TRUE(mail->isVisible());
  EXPECT_EQ(mail->currentPage(), ChatMail::Compose) << "\"Inbox: 0\" opens the compose page";
  EXPECT_TRUE(main->item(QStringLiteral("readmessages"))->isChecked());
  mail->close();
  EXPECT_FALSE(main->item(QStringLiteral("readmessages"))->isChecked()) << "hiding clears the mark";
  main->item(QStringLiteral("readmessages"))->trigger();
  EXPECT_TRUE(mail->isVisible());
  EXPECT_EQ(mail->currentPage(), ChatMail::Inbox);
  main->item(QStringLiteral("writemessage"))->trigger();
  EXPECT_EQ(mail->currentPage(), ChatMail::Compose);
  EXPECT_EQ(windows.loadedMail(), mail) << "one mail window";
}

TEST_F(Services, ProfilesOpenOneWindowPerNickAndThePreviewReusesTheOwn) {
  receive(2, 11, "ann:<b>first</b>");
  receive(2, 11, "ANN:<b>second: with colon</b>");
  receive(2, 11, "Bob:bob's page");
  ChatProfile *ann = windows.loadedProfile(QStringLiteral("Ann"));
  ASSERT_NE(ann, nullptr);
  EXPECT_TRUE(ann->isVisible());
  EXPECT_EQ(ann->nick(), QStringLiteral("ann")) << "the window keeps the nick it was opened for";
  EXPECT_EQ(ann->view()->toPlainText(), QStringLiteral("second: with colon"));
  ChatProfile *bob = windows.loadedProfile(QStringLiteral("bob"));
  ASSERT_NE(bob, nullptr);
  EXPECT_NE(bob, ann);
  delete bob;
  receive(2, 11, "Bob:again");
  ASSERT_NE(windows.loadedProfile(QStringLiteral("Bob")), nullptr) << "a closed profile opens anew";

  receive(2, 10, "line one\rline two");
  ChatUpdateProfile *editor = windows.loadedUpdateProfile();
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(editor->profileText(), QStringLiteral("line one\r\nline two"));
  editor->Preview();
  ChatProfile *own = windows.loadedProfile(QStringLiteral("me"));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->view()->toPlainText(), QStringLiteral("line one line two"));
  editor->editor()->setPlainText(QStringLiteral("changed"));
  editor->Preview();
  EXPECT_EQ(windows.loadedProfile(QStringLiteral("ME")), own);
  EXPECT_EQ(own->view()->toPlainText(), QStringLiteral("changed"));
  EXPECT_TRUE(sent(2, 10).isEmpty()) << "a preview sends nothing";
}

// A member's page is outside HTML like any other, from the server and in
// the editor's preview: tables nested past the page's bound, hundreds of
// faces no machine has, faces and sizes in style sheets and a picture from
// the viewer's disk reach the view reduced, so the page costs what a page of
// colours costs. (Unreduced, twelve tables deep cost a tenth of a second and
// every table more doubles it.)
TEST_F(Services, AHostileProfileIsShownReducedFromTheServerAndInThePreview) {
  QTemporaryDir folder;
  const QString picture = folder.filePath(QStringLiteral("own.png"));
  ASSERT_TRUE(WriteMarkerPicture(picture));
  // The pictures first, where the window shows them.
  QString page =
      QStringLiteral("<img src='%1'><img src='file://%1'><table background='%1'><tr><td>x</td></tr></table>")
          .arg(picture);
  for (int i = 0; i < 12; ++i) page += QStringLiteral("<table border=1><tr><td>");
  page += QStringLiteral("deep");
  for (int i = 0; i < 12; ++i) page += QStringLiteral("</td></tr></table>");
  for (int i = 0; i < 200; ++i) page += QStringLiteral("<font face='Madeup%1'>f</font>").arg(i);
  page += QStringLiteral(
      "<font face='madeup1, MADEUP2,Madeup3'>list</font>"
      "<span style='font-family: Madeup4; font-size: 93px'>css</span>"
      "<p style=\"font-family:'Madeup5'\">para</p>"
      "<style>body { font-family: Madeup6 }</style>");

  const auto reduced = [&](ChatProfile *window, const char *where) {
    ASSERT_NE(window, nullptr) << where;
    SafeBrowser *view = window->view();
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("deep"))) << where;
    EXPECT_LE(TableNesting(view->document()), html::Policy::page().maxTableDepth) << where;
    QSet<QString> madeUp;
    bool cssSize = false;
    for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        for (const QString &face : format.font().families())
          if (face.contains(QLatin1String("madeup"), Qt::CaseInsensitive)) madeUp << face;
        cssSize = cssSize || format.intProperty(QTextFormat::FontPixelSize) == 93;
      }
    EXPECT_TRUE(madeUp.isEmpty()) << where << ": " << madeUp.size() << " made-up faces";
    EXPECT_FALSE(cssSize) << where << ": a size from a style";
    EXPECT_FALSE(ShowsMarker(view)) << where << ": a picture from disk";
  };

  receive(2, 11, "Mallory:" + page.toLatin1());
  reduced(windows.loadedProfile(QStringLiteral("Mallory")), "a member's profile");

  windows.updateProfile()->editor()->setPlainText(page);
  windows.updateProfile()->Preview();
  reduced(windows.loadedProfile(QStringLiteral("Me")), "the preview");
}

namespace {

// A page as the server sends it: characters without a byte of their own as
// references.
QByteArray onWire(const QString &page) {
  QString text;
  for (const QChar c : page)
    text +=
        cp1252::firstUnsendable(QStringView(&c, 1)) ? QStringLiteral("&#%1;").arg(c.unicode()) : QString(c);
  return cp1252::toWire(text);
}

// The places of the grids of the tables Qt laid out, each counted again for
// every table around it: Qt lays a table out once for each layout of the
// cell it stands in, and a cell at its widest and again at its width.
qint64 tablePlaces(const QTextFrame *frame, int around = 0) {
  qint64 places = 0;
  for (const QTextFrame *child : frame->childFrames()) {
    const auto *table = qobject_cast<const QTextTable *>(child);
    if (table) places += (qint64(table->rows()) * table->columns()) << around;
    places += tablePlaces(child, around + (table ? 1 : 0));
  }
  return places;
}

// The most marks on one letter of the text laid out.
int mostMarks(const QTextDocument *document) {
  int most = 0;
  int run = 0;
  for (const char32_t c : document->toPlainText().toUcs4()) {
    run = QChar::isMark(c) ? run + 1 : 0;
    most = std::max(most, run);
  }
  return most;
}

}  // namespace

// Every shape a page from a member or the server may take within the page
// rules costs about what a page of colours of its size costs, as a profile
// and as a notice, at three widths, shown and resized: the UI thread's own
// processor time at most three times the colours page's and 50 ms. Qt lays
// out at most 1,000 table places a page, each counted again for every table
// around it, and at most 30 marks on a letter. (Before, a flat table of
// cells spanning 16 rows and columns took seconds a showing and again at
// every resize, a letter under 8,000 marks a quarter of a second.)
TEST_F(Services, EveryShapeOfPageCostsWhatAPageOfColoursOfItsSizeCosts) {
  const double slackMs = 50;
  struct Way {
    const char *name;
    std::function<void(const QString &)> show;
    std::function<QWidget *()> window;
    std::function<SafeBrowser *()> view;
  };
  const Way ways[] = {
      {"profile", [&](const QString &page) { receive(2, 11, "Mallory:" + onWire(page)); },
       [&] { return windows.loadedProfile(QStringLiteral("Mallory")); },
       [&] { return windows.loadedProfile(QStringLiteral("Mallory"))->view(); }},
      {"notice",
       [&](const QString &page) { windows.serverNotice()->ShowServerText(cp1252::toText(onWire(page))); },
       [&] { return windows.loadedServerNotice(); }, [&] { return windows.loadedServerNotice()->view(); }},
  };
  struct Cost {
    double show;
    double resize;
  };
  // Shown at the width, then narrower by 20 px: each laid out and painted.
  const auto costOf = [](const Way &way, const QString &page, int width) {
    way.window()->resize(width, 480);
    const auto laidOut = [&] {
      way.view()->document()->documentLayout()->documentSize();
      way.window()->grab();
    };
    double start = threadCpuMs();
    way.show(page);
    laidOut();
    const double shown = threadCpuMs() - start;
    start = threadCpuMs();
    way.window()->resize(width - 20, 480);
    laidOut();
    return Cost{shown, threadCpuMs() - start};
  };
  for (const Way &way : ways) way.show(costlypages::Colours(1000));

  for (const costlypages::Shape &shape : costlypages::Shapes()) {
    for (const Way &way : ways) {
      for (const int width : {300, 520, 1200}) {
        SCOPED_TRACE(
            QStringLiteral("%1 as a %2 at %3 px").arg(shape.name, way.name).arg(width).toStdString());
        const Cost colours = costOf(way, costlypages::Colours(costlypages::SizeOf(shape.page)), width);
        Cost cost = costOf(way, shape.page, width);
        // A second look past a moment the machine took the caches away.
        if (kTimesCompare &&
            (cost.show > 3 * colours.show + slackMs || cost.resize > 3 * colours.resize + slackMs)) {
          const Cost again = costOf(way, shape.page, width);
          cost = {std::min(cost.show, again.show), std::min(cost.resize, again.resize)};
        }
        if (kTimesCompare) {
          EXPECT_LE(cost.show, 3 * colours.show + slackMs) << "ms shown, colours " << colours.show;
          EXPECT_LE(cost.resize, 3 * colours.resize + slackMs) << "ms resized, colours " << colours.resize;
        }
        EXPECT_LE(tablePlaces(way.view()->document()->rootFrame()), 1000);
        EXPECT_LE(mostMarks(way.view()->document()), 30);
      }
    }
  }
}

// A member's colours set in styles stay, from the server and in the
// editor's preview: colours and backgrounds in style attributes and in a
// style sheet, bold, italic, underline, alignment and a size within the
// bounds. What loads a picture, places or sizes a box, or makes text huge
// is cut.
TEST_F(Services, AProfileKeepsTheMembersColoursFromStylesWhileWhatLoadsOrSizesIsCut) {
  QTemporaryDir folder;
  const QString picture = folder.filePath(QStringLiteral("own.png"));
  ASSERT_TRUE(WriteMarkerPicture(picture));
  const QString page = QStringLiteral(
                           "<html><head><style>"
                           ".warm { color: #AA2200; background-color: rgb(255, 238, 204) }"
                           " h1 { color: navy; text-align: center }"
                           " p { background: url(%1); position: absolute; font-size: 93px }"
                           " p.big { background-image: url('%1') }"
                           "</style></head><body>"
                           "<h1>Title</h1>"
                           "<span class='warm'>warm</span> "
                           "<span style='color: #123456; font-weight: bold; font-style: italic; "
                           "text-decoration: underline; font-size: 14px'>mine</span>"
                           "<p class='big' style='color: #0000FF; width: 4000px; margin-left: 3000px; "
                           "background: #FFFF00 url(%1)'>end</p>"
                           "</body></html>")
                           .arg(picture);

  const auto keeps = [&](ChatProfile *window, const char *where) {
    ASSERT_NE(window, nullptr) << where;
    const QTextDocument *document = window->view()->document();
    const auto formatOf = [&](const QString &text) {
      for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
          if (it.fragment().text().contains(text)) return std::make_pair(b, it.fragment().charFormat());
      ADD_FAILURE() << where << ": no \"" << text.toStdString() << "\"";
      return std::make_pair(QTextBlock(), QTextCharFormat());
    };
    const auto [titleBlock, title] = formatOf(QStringLiteral("Title"));
    EXPECT_EQ(title.foreground().color(), QColor(0, 0, 0x80)) << where;
    EXPECT_EQ(titleBlock.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter) << where;
    const QTextCharFormat warm = formatOf(QStringLiteral("warm")).second;
    EXPECT_EQ(warm.foreground().color(), QColor(0xAA, 0x22, 0x00)) << where;
    EXPECT_EQ(warm.background().color(), QColor(0xFF, 0xEE, 0xCC)) << where;
    const QTextCharFormat mine = formatOf(QStringLiteral("mine")).second;
    EXPECT_EQ(mine.foreground().color(), QColor(0x12, 0x34, 0x56)) << where;
    EXPECT_GE(mine.fontWeight(), QFont::Bold) << where;
    EXPECT_TRUE(mine.fontItalic()) << where;
    EXPECT_TRUE(mine.fontUnderline()) << where;
    EXPECT_EQ(mine.intProperty(QTextFormat::FontPixelSize), 14) << where;
    const auto [endBlock, end] = formatOf(QStringLiteral("end"));
    EXPECT_EQ(end.foreground().color(), QColor(0, 0, 0xFF)) << where;
    EXPECT_NE(end.intProperty(QTextFormat::FontPixelSize), 93) << where;
    EXPECT_LT(endBlock.blockFormat().leftMargin(), 100) << where << ": a margin from a style";
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
      EXPECT_FALSE(b.blockFormat().hasProperty(QTextFormat::BackgroundImageUrl)) << where;
      for (auto it = b.begin(); !it.atEnd(); ++it)
        EXPECT_FALSE(it.fragment().charFormat().hasProperty(QTextFormat::BackgroundImageUrl)) << where;
    }
    EXPECT_FALSE(document->rootFrame()->frameFormat().hasProperty(QTextFormat::BackgroundImageUrl)) << where;
    EXPECT_FALSE(ShowsMarker(window->view())) << where << ": a picture from disk";
  };

  receive(2, 11, "Ann:" + page.toLatin1());
  keeps(windows.loadedProfile(QStringLiteral("Ann")), "a member's profile");

  windows.updateProfile()->editor()->setPlainText(page);
  windows.updateProfile()->Preview();
  keeps(windows.loadedProfile(QStringLiteral("Me")), "the preview");
}

// Each member's profile opens its own window: past the most at once, the
// profile of one more member is an error-log entry naming him, while the
// windows open still take their members' profiles; closing one makes room.
TEST_F(Services, PastTheMostProfileWindowsOneMoreMembersProfileIsAnErrorLogEntry) {
  const int logged = log.count();
  for (int i = 0; i < profile::kMostWindows + 5; ++i)
    receive(2, 11, "Nick" + QByteArray::number(i) + ":page");
  EXPECT_EQ(windows.openProfileCount(), profile::kMostWindows);
  ASSERT_EQ(log.count() - logged, 5);
  for (int i = 0; i < profile::kMostWindows + 5; ++i) {
    const QString nick = QStringLiteral("Nick%1").arg(i);
    EXPECT_EQ(windows.loadedProfile(nick) != nullptr, i < profile::kMostWindows) << i;
    EXPECT_EQ(log.text().contains(profile::RefusedText(nick)), i >= profile::kMostWindows) << i;
  }
  receive(2, 11, "nick3:changed");
  EXPECT_EQ(windows.loadedProfile(QStringLiteral("Nick3"))->view()->toPlainText(), QStringLiteral("changed"));
  EXPECT_EQ(log.count() - logged, 5);

  windows.loadedProfile(QStringLiteral("Nick7"))->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  receive(2, 11, "Latecomer:page");
  EXPECT_NE(windows.loadedProfile(QStringLiteral("Latecomer")), nullptr);
  EXPECT_EQ(windows.openProfileCount(), profile::kMostWindows);
}

TEST_F(Services, LocationsShowTheirBoxAndSearchResultsFillAHiddenWindow) {
  receive(2, 9, "+:Ann:Lobby;Games;");
  ASSERT_TRUE(handlers.locationBox());
  EXPECT_EQ(handlers.locationBox()->windowTitle(), QStringLiteral("User: Ann"));
  EXPECT_EQ(handlers.locationBox()->text(),
            QStringLiteral("User Ann is Online in channel(s): \r\n - Lobby\r\n - Games\r\n"));
  // A second answer waits for the box on screen.
  receive(2, 9, "-:Bob");
  QPointer<QMessageBox> ann = handlers.locationBox();
  EXPECT_EQ(ann->text(), QStringLiteral("User Ann is Online in channel(s): \r\n - Lobby\r\n - Games\r\n"));
  ann->button(QMessageBox::Ok)->click();
  ASSERT_TRUE(waitUntil([&] { return handlers.locationBox() && handlers.locationBox() != ann; }));
  EXPECT_EQ(handlers.locationBox()->windowTitle(), QStringLiteral("User: Bob"));
  EXPECT_EQ(handlers.locationBox()->text(), QStringLiteral("User Bob is Offline"));

  receive(6, 1, QByteArray("Ann") + F + F + F + F + F + F + F + R);
  ChatSearch *search = windows.loadedSearch();
  ASSERT_NE(search, nullptr);
  EXPECT_FALSE(search->isVisible());
  EXPECT_EQ(viewrows::count(search->results()), 1);
  // "Send Tavemo Mail.." opens the compose page for that member.
  viewrows::choose(search->results(), 0);
  ASSERT_TRUE(search->prepareRowMenu());
  search->rowMenu()->findChild<QAction *>(QStringLiteral("mnusendmail"))->trigger();
  ChatMail *mail = windows.loadedMail();
  ASSERT_NE(mail, nullptr);
  EXPECT_TRUE(mail->isVisible());
  EXPECT_EQ(mail->toField()->text(), QStringLiteral("Ann"));
  EXPECT_EQ(mail->subjectField()->text(), QStringLiteral("Search Contact"));
}

// Answers keep adding to the result list: past its bound the earliest
// results go, within an answer too, with one error-log entry per answer.
TEST_F(Services, SearchAnswersPastTheListBoundLetTheEarliestResultsGo) {
  const auto answer = [](int from, int to, const QByteArray &referral = "r") {
    QByteArray out;
    for (int i = from; i < to; ++i)
      out += "R" + QByteArray::number(i) + F + "e" + F + "w" + F + "l" + F + "s" + F + "g" + F + "t" + F +
             referral + R;
    return out;
  };
  const int logged = log.count();
  receive(6, 1, answer(0, 3000));
  receive(6, 1, answer(3000, 6000));
  ChatSearch *window = windows.loadedSearch();
  ASSERT_NE(window, nullptr);
  const auto shown = [&] {
    QSet<QString> names;
    for (int i = 0; i < viewrows::count(window->results()); ++i)
      names.insert(viewrows::text(window->results(), i));
    return names;
  };
  ASSERT_EQ(viewrows::count(window->results()), search::kMostResults);
  EXPECT_FALSE(shown().contains("R0"));
  EXPECT_FALSE(shown().contains("R999"));
  EXPECT_TRUE(shown().contains("R1000"));
  EXPECT_TRUE(shown().contains("R5999"));
  EXPECT_EQ(window->statusText(), search::DoneText(search::kMostResults));
  ASSERT_EQ(log.count() - logged, 1);
  EXPECT_TRUE(log.text().contains(search::LetGoText(1000))) << log.text().toStdString();

  // Long results fill the characters first: the earliest go, the last of
  // this answer among them, until the rest fit.
  const QByteArray longReferral(search::kMostResultText * 2 / 5, 'x');
  receive(6, 1, answer(7000, 7003, longReferral));
  EXPECT_EQ(shown(), (QSet<QString>{"R7001", "R7002"}));
  ASSERT_EQ(log.count() - logged, 2);
  EXPECT_TRUE(log.text().contains(search::LetGoText(search::kMostResults + 1)))
      << log.text().right(400).toStdString();
}

// A short record ends the answer: its row goes in with the fields it has,
// nothing after it is read, and the done text waits for a whole answer.
TEST_F(Services, ASearchAnswerCutShortByABadRecordKeepsItsRowsButIsNotDone) {
  receive(6, 1, QByteArray("Ann") + F + F + F + F + F + F + F + R);
  ChatSearch *window = windows.loadedSearch();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->statusText(), search::DoneText(1));
  const int logged = log.count();
  receive(6, 1,
          QByteArray("Bea") + F + F + F + F + F + F + F + R + "Cy" + F + "cy@example.org" + F + "cy.example" +
              R + "Dee" + F + F + F + F + F + F + F + R);
  EXPECT_EQ(log.count() - logged, 1);
  ASSERT_EQ(viewrows::count(window->results()), 3) << "Dee, after the short record, is not read";
  const int cy = viewrows::find(window->results(), QStringLiteral("Cy"));
  ASSERT_GE(cy, 0);
  EXPECT_EQ(viewrows::text(window->results(), cy, 1), QStringLiteral("cy@example.org"));
  EXPECT_EQ(viewrows::text(window->results(), cy, 2), QStringLiteral("cy.example"));
  EXPECT_EQ(viewrows::text(window->results(), cy, 3), QString());
  EXPECT_EQ(window->statusText(), search::DoneText(1));

  receive(6, 1, QByteArray());
  EXPECT_EQ(window->statusText(), search::DoneText(3)) << "the next whole answer counts every row";
}

// The search the program makes knows the member's buddies: a member already
// in the list, whatever the letter case, cannot be added again.
TEST_F(Services, TheSearchOffersToAddOnlyMembersNotInTheBuddyList) {
  windows.main()->registerWith(dispatcher);
  receive(2, 12, "Buddies.ANN:work.cy:");
  receive(6, 1, QByteArray("Ann") + F + F + F + F + F + F + F + R + "Bea" + F + F + F + F + F + F + F + R);
  ChatSearch *search = windows.loadedSearch();
  ASSERT_NE(search, nullptr);
  const struct {
    const char *nick;
    bool addable;
    const char *text;
  } rows[] = {{"Ann", false, "Already in Buddylist.."}, {"Bea", true, "Add User to Buddylist.."}};
  QAction *add = search->rowMenu()->findChild<QAction *>(QStringLiteral("mnuadd"));
  ASSERT_NE(add, nullptr);
  for (const auto &r : rows) {
    SCOPED_TRACE(r.nick);
    const int found = viewrows::find(search->results(), QLatin1String(r.nick));
    ASSERT_GE(found, 0);
    viewrows::choose(search->results(), found);
    ASSERT_TRUE(search->prepareRowMenu());
    EXPECT_EQ(add->isEnabled(), r.addable);
    EXPECT_EQ(add->text(), QLatin1String(r.text));
    add->trigger();
  }
  EXPECT_EQ(sent(2, 14), QList<QByteArray>{"Bea"}) << "only the member not yet a buddy is added";
}

TEST_F(Services, NewAwayOpensModalFromTheMainWindowAndSavingFromTheSettings) {
  ChatMain *main = windows.main();
  main->item(QStringLiteral("newaway"))->trigger();
  ChatNewAway *fromMenu = windows.loadedNewAway();
  ASSERT_NE(fromMenu, nullptr);
  EXPECT_TRUE(fromMenu->isVisible());
  EXPECT_EQ(fromMenu->windowModality(), Qt::ApplicationModal);
  main->item(QStringLiteral("newaway"))->trigger();
  EXPECT_EQ(windows.loadedNewAway(), fromMenu) << "a second click while it is open does nothing";
  fromMenu->Cancel();
  ASSERT_TRUE(waitUntil([&] { return windows.loadedNewAway() == nullptr; }));

  ChatConfig *config = windows.config();
  Q_EMIT config->newAwayRequested();
  ChatNewAway *fromSettings = windows.loadedNewAway();
  ASSERT_NE(fromSettings, nullptr);
  EXPECT_EQ(fromSettings->saveBox()->checkState(), Qt::PartiallyChecked);
  const int before = static_cast<int>(settings.AwayMessages.size());
  fromSettings->titleBox()->setText(QStringLiteral("Walk"));
  fromSettings->messageBox()->setPlainText(QStringLiteral("out walking"));
  fromSettings->Finished();
  EXPECT_EQ(settings.AwayMessages.size(), before + 1);
  EXPECT_EQ(sent(2, 1), QList<QByteArray>{"/away out walking"});
}

TEST(MemberServicesLife, LoggingOffKeepsTheCountClosesTheEditorsAndSwitchesTheWindowsOff) {
  TempHome home;
  Session session;
  ErrorLog log;
  ChatSettings settings{&session, &log};
  MemorySecretStore secrets;
  ConnectionParts net(&session, &log, &settings, &secrets);
  WindowRegistry windows{WindowRegistry::Services{&session, &settings, &log, nullptr, &secrets, &net.link}};
  net.wire(windows);
  session.MyNick = QStringLiteral("Me");
  net.life->OnLoggedIn();
  ChatMail *mail = windows.loadedMail();
  ChatSearch *search = windows.loadedSearch();
  ASSERT_NE(mail, nullptr) << "logging in makes the mail window";
  ASSERT_NE(search, nullptr) << "and the search window";
  EXPECT_TRUE(search->searchButton()->isEnabled());
  net.dispatcher.DispatchServerPacket(1, 11,
                                      mailRecord("A", "1/2/2004 - 1:00:00 PM", "a") +
                                          mailRecord("B", "1/2/2004 - 1:00:00 PM", "b") +
                                          mailRecord("C", "1/2/2004 - 1:00:00 PM", "c"));
  net.dispatcher.DispatchServerPacket(2, 10, "my profile");
  windows.updateProfile()->show();
  windows.main()->item(QStringLiteral("newaway"))->trigger();
  ASSERT_NE(windows.loadedNewAway(), nullptr);

  net.life->OnDisconnected(true);
  EXPECT_EQ(windows.main()->inboxPanel(), QStringLiteral("Inbox: 3")) << "the panel keeps the last count";
  EXPECT_EQ(mail->rowCount(), 0);
  EXPECT_FALSE(mail->toField()->isEnabled());
  EXPECT_FALSE(search->searchButton()->isEnabled());
  EXPECT_EQ(search->statusText(), QStringLiteral("Tavemo Member Search."));
  EXPECT_FALSE(windows.loadedUpdateProfile()->isVisible());
  EXPECT_TRUE(windows.loadedUpdateProfile()->editor()->toPlainText().isEmpty());
  EXPECT_TRUE(waitUntil([&] { return windows.loadedNewAway() == nullptr; }));
}
