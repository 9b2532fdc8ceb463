// The private-message window on its own: conversations opening and
// arriving, the input and its echo, typing reports, switching and closing,
// Block and the partner actions, and the files its views may open.
#include "connection/sender.h"
#include "directconnect/directconnection.h"
#include "directconnect/fileframe.h"
#include "directconnect/noticeroute.h"
#include "directconnect/pmlines.h"
#include "directconnect/toolbarlook.h"
#include "directconnect/transferprogress.h"
#include "foundation/chatsettings.h"
#include "foundation/errorlog.h"
#include "foundation/keptfile.h"
#include "foundation/session.h"
#include "foundation/windows/safebrowser.h"
#include "privatemessages/pmslot.h"
#include "privatemessages/windows/chatpm.h"
#include "privatemessages/windows/conversationview.h"
#include "privatemessages/windows/linktoolbar.h"
#include "privatemessages/windows/pmpictures.h"
#include "rooms/chatbudget.h"
#include "support/hostilehtml.h"
#include "support/loopwatch.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/ui/decodedpicture.h"
#include "support/ui/decoderprocess.h"
#include "support/ui/rowwatch.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <iostream>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Records what the desktop is asked to open.
class Opened : public QObject {
  Q_OBJECT
 public:
  Opened() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
  ~Opened() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
  QList<QUrl> urls;
 public Q_SLOTS:
  void open(const QUrl &url) { urls.append(url); }
};

class PmWindow : public ::testing::Test {
 protected:
  TempHome home;
  Session session;
  ErrorLog log;
  ChatSettings settings{&session, &log};
  RecordingSender sender;
  ChatBudget budget;
  QList<int> sounds;
  bool mainShown = true;
  QStringList buddies;
  QPointer<ChatPM> pm;

  // Ann's conversation on screen, at `size` where one is given, ready for
  // pictures that arrive in the download folder.
  void showAnnsConversation(const QSize &size, int *slot) {
    pm->OpenPMTab(QStringLiteral("Ann"));
    if (size.isValid()) pm->resize(size);
    pm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pm));
    *slot = pm->selectedSlot();
    QDir().mkpath(home.path("downloaded"));
  }

  PmWindow() {
    session.MyNick = QStringLiteral("Me");
    session.LoggedIn = true;
    session.PacketTag = 20;
    settings.timestamp = 0;
    makeWindow();
  }
  ~PmWindow() override { delete pm.data(); }

  // The window as the program's registry makes it, again after a close
  // deleted it.
  void makeWindow() {
    ChatPM::Services s;
    s.session = &session;
    s.settings = &settings;
    s.sender = &sender;
    s.chatBudget = &budget;
    s.link.serverConnected = [this] { return session.LoggedIn; };
    s.link.SendPacket = [this](const OutMessage &m) { sender.SendPacket(m); };
    s.link.myNick = [this] { return session.MyNick; };
    s.link.downloadFolder = home.path(QStringLiteral("downloaded"));
    s.playSound = [this](int event) { sounds.append(event); };
    s.mainVisible = [this] { return mainShown; };
    s.isBuddy = [this](const QString &nick) { return buddies.contains(nick, Qt::CaseInsensitive); };
    pm = new ChatPM(s);
  }

  // Payloads sent as type/subtype, in order.
  QList<QByteArray> sent(int type, int subtype) const {
    QList<QByteArray> out;
    for (const OutMessage &m : sender.sent)
      if (m.type == type && m.subtype == subtype) out.append(m.payload);
    return out;
  }
  QList<QByteArray> sentPms() const { return sent(2, 8); }
  // Tabs as "caption#slot/picture", the selected one marked "*". The tab
  // bar must show the same: the window updates it one tab at a time.
  QString strip() const {
    QStringList out;
    const PmTabs &t = pm->tabs();
    for (int i = 0; i < t.count(); ++i)
      out << QStringLiteral("%1#%2/%3%4")
                 .arg(t.at(i).caption)
                 .arg(t.at(i).slot)
                 .arg(t.at(i).image)
                 .arg(i == t.selected() ? QStringLiteral("*") : QString());
    const QString shown = out.join(u' ');
    EXPECT_EQ(barStrip(), shown) << "the tab bar shows what the tabs hold";
    return shown;
  }
  // The tab bar in the same form: the picture read back from the icon (the
  // placeholder has none), the slot taken from the tabs.
  QString barStrip() const {
    QStringList out;
    const QTabBar *bar = pm->tabBar();
    const PmTabs &t = pm->tabs();
    for (int i = 0; i < bar->count(); ++i) {
      const int slot = i < t.count() ? t.at(i).slot : -1;
      int picture = bar->tabIcon(i).isNull() && slot == 0 ? t.at(i).image : 0;
      for (int p = TabIcon::kRead; p <= TabIcon::kTyping; ++p)
        if (bar->tabIcon(i).cacheKey() == pmpictures::tabIcon(p).cacheKey()) picture = p;
      out << QStringLiteral("%1#%2/%3%4")
                 .arg(bar->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&")))
                 .arg(slot)
                 .arg(picture)
                 .arg(i == bar->currentIndex() ? QStringLiteral("*") : QString());
    }
    return out.join(u' ');
  }
  int slotOf(const QString &nick) const { return pm->tabs().at(pm->tabs().find(nick)).slot; }
  // The conversation's lines as read, blanks run together.
  QString text(const QString &nick) const {
    ConversationView *v = pm->view(slotOf(nick));
    v->flush();
    QStringList lines = v->toPlainText().split(u'\n');
    for (QString &l : lines) l = l.simplified();
    return lines.join(u'\n');
  }
  void message(const QString &nick, const QString &text) {
    pm->HandleIncomingPM(nick, {IncomingPm::Kind::Message, text, {}});
  }
  QPlainTextEdit *box() const { return pm->input(pm->selectedSlot()); }
  void type(const QString &text) { QTest::keyClicks(box(), text); }
  void enter(Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(box(), Qt::Key_Return, mods); }
  void activate() {
    pm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pm));
  }
};

TEST_F(PmWindow, OpeningFindsTheConversationIgnoringCaseAndGivesOutOnlyTheHighestSlotAgain) {
  pm->OpenPMTab(QString());
  EXPECT_FALSE(pm->isVisible()) << "an empty nick does nothing";
  EXPECT_EQ(strip(), "#0/2*");

  pm->OpenPMTab(QStringLiteral("Ann"));
  EXPECT_TRUE(pm->isVisible());
  EXPECT_EQ(strip(), "Ann#1/2*");
  EXPECT_EQ(pm->windowTitle(), "Private Messages: (1)");
  EXPECT_EQ(pm->header()->text(), "Private Message: Ann");
  pm->OpenPMTab(QStringLiteral("ANN"));
  EXPECT_EQ(strip(), "Ann#1/2*") << "the tab keeps the case it was made with";

  pm->OpenPMTab(QStringLiteral("Bob"));
  pm->OpenPMTab(QStringLiteral("Carol"));
  EXPECT_EQ(strip(), "Ann#1/1 Bob#2/1 Carol#3/2*");
  pm->OpenPMTab(QStringLiteral("bob"));
  pm->CloseCurrentTab();
  EXPECT_EQ(strip(), "Ann#1/1 Carol#3/2*") << "the tab that followed is selected";
  pm->OpenPMTab(QStringLiteral("Dan"));
  EXPECT_EQ(strip(), "Ann#1/1 Carol#3/1 Dan#4/2*");
  pm->CloseCurrentTab();
  pm->OpenPMTab(QStringLiteral("Eve"));
  EXPECT_EQ(strip(), "Ann#1/1 Carol#3/1 Eve#4/2*");
  EXPECT_EQ(pm->tabBar()->count(), 3);
  EXPECT_EQ(pm->tabBar()->tabText(2), "Eve");

  pm->showMinimized();
  pm->OpenPMTab(QStringLiteral("ann"));
  EXPECT_FALSE(pm->isMinimized());
  EXPECT_EQ(pm->tabs().selected(), 0);
  EXPECT_TRUE(sentPms().isEmpty());
  for (const OutMessage &m : sender.sent)
    EXPECT_EQ(m.subtype, 16) << "opening sends nothing but typing reports";
}

TEST_F(PmWindow, IncomingMessagesTakeTheirThreePathsAndDrawAttentionOnlyWhereNeeded) {
  // Hidden: the first message opens the window on its conversation.
  message(QStringLiteral("Ann"), QStringLiteral("hello: there"));
  EXPECT_TRUE(pm->isVisible());
  EXPECT_FALSE(pm->isMinimized());
  EXPECT_EQ(strip(), "Ann#1/2*");
  EXPECT_EQ(sounds, QList<int>{4});
  EXPECT_TRUE(text("Ann").contains("Ann: hello: there")) << text("Ann").toStdString();
  activate();

  // On screen, a new partner: a tab at the end, unread, not selected.
  message(QStringLiteral("Bob"), QStringLiteral("psst"));
  EXPECT_EQ(strip(), "Ann#1/2* Bob#2/3");
  EXPECT_EQ(sounds, (QList<int>{4, 4}));
  EXPECT_EQ(pm->windowTitle(), "Private Messages: (2)");
  EXPECT_TRUE(text("Bob").contains("psst")) << "the view takes the line although it is hidden";

  // Bob's tab is not selected: marked, flashed, prefixed once.
  message(QStringLiteral("bob"), QStringLiteral("again"));
  message(QStringLiteral("BOB"), QStringLiteral("and again"));
  EXPECT_EQ(strip(), "Ann#1/2* Bob#2/3");
  EXPECT_EQ(sounds, (QList<int>{4, 4, 5, 5}));
  EXPECT_EQ(pm->windowTitle(), "* Private Messages: (2)");

  // The selected tab of the active window: the line is the only notice.
  pm->PMResize();
  EXPECT_EQ(pm->windowTitle(), "Private Messages: (2)") << "the layout removes the prefix";
  message(QStringLiteral("Ann"), QStringLiteral("in view"));
  EXPECT_EQ(sounds.size(), 4);
  EXPECT_EQ(pm->windowTitle(), "Private Messages: (2)");

  // Minimised: the selected tab is marked too, but keeps its picture.
  pm->showMinimized();
  message(QStringLiteral("Ann"), QStringLiteral("out of view"));
  EXPECT_EQ(sounds.last(), 5);
  EXPECT_EQ(pm->windowTitle(), "* Private Messages: (2)");
  EXPECT_EQ(strip(), "Ann#1/2* Bob#2/3");

  // A withdrawn offer from someone without a tab leaves no trace.
  const qsizetype before = sounds.size();
  pm->HandleIncomingPM(QStringLiteral("Carol"), {IncomingPm::Kind::Cancel, QStringLiteral("** gone **"), {}});
  EXPECT_EQ(pm->tabs().count(), 2);
  EXPECT_EQ(sounds.size(), before);

  // While away, the member's own away text follows what arrived.
  session.IsAway = true;
  session.AwayText = QStringLiteral("at lunch");
  message(QStringLiteral("Ann"), QStringLiteral("you there?"));
  EXPECT_TRUE(text("Ann").endsWith("Ann: you there?\nMe: at lunch")) << text("Ann").toStdString();
  EXPECT_TRUE(sentPms().isEmpty()) << "the away line is never sent";
}

TEST_F(PmWindow, AFirstMessageWhileTheMainWindowIsInTheTrayOpensMinimised) {
  mainShown = false;
  message(QStringLiteral("Ann"), QStringLiteral("hi"));
  EXPECT_TRUE(pm->isVisible());
  EXPECT_TRUE(pm->isMinimized());
  EXPECT_EQ(strip(), "Ann#1/2*");
}

// The link can go before the window hears of it (the program's end closes
// it at once): a line, an away line or a smiley it did not take is refused
// aloud, as while logged off, and never shown as the member's own line.
TEST_F(PmWindow, ALineTheLinkDidNotTakeIsRefusedAloudNeverShownAsSaid) {
  pm->OpenPMTab(QStringLiteral("Ann"));
  sender.connected = false;
  const struct {
    const char *what;
    QString typed;
    std::function<void()> send;
  } cases[] = {
      {"a line", QStringLiteral("pm11"), [this] { enter(); }},
      {"an away line", QStringLiteral("/away pm12"), [this] { enter(); }},
      {"a smiley", QString(), [this] { pm->SendSmiley(QStringLiteral(";13")); }},
  };
  const QString refused = QStringLiteral("Not sent, the connection is down (Up brings it back): ");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const qsizetype tried = sender.sent.size();
    const qsizetype told = text("Ann").count(refused);
    type(c.typed);
    c.send();
    EXPECT_EQ(sender.sent.size(), tried + 1) << "nothing was tried";
    EXPECT_EQ(box()->toPlainText(), QString());
    EXPECT_EQ(text("Ann").count(refused), told + 1) << text("Ann").toStdString();
    if (!c.typed.isEmpty()) {
      EXPECT_TRUE(text("Ann").contains(refused + c.typed)) << text("Ann").toStdString();
    }
    EXPECT_FALSE(text("Ann").contains(QStringLiteral("Me:"))) << text("Ann").toStdString();
  }
  QTest::keyClick(box(), Qt::Key_Up);
  EXPECT_EQ(box()->toPlainText(), QStringLiteral(";13"));
}

TEST_F(PmWindow, SendingEchoesTheTextSafelySendsItAsTypedAndNeverTwice) {
  pm->OpenPMTab(QStringLiteral("Ann"));
  // A second Enter while the echo is drawn finds the box empty.
  int echoes = 0;
  QObject::connect(pm, &ChatPM::chatAdded, pm, [&] {
    if (++echoes == 1) QTest::keyClick(box(), Qt::Key_Return);
  });
  type(QStringLiteral("<b>hi</b> <script>x()</script> zip;"));
  enter();
  EXPECT_EQ(sentPms(), QList<QByteArray>{"Ann:<b>hi</b> <script>x()</script> zip;"});
  EXPECT_TRUE(box()->toPlainText().isEmpty());
  EXPECT_TRUE(text("Ann").contains("Me: hi <script>x()</script> zIP Address")) << text("Ann").toStdString();

  type(QStringLiteral("one"));
  enter(Qt::ShiftModifier);
  type(QStringLiteral("two"));
  enter();
  EXPECT_EQ(sentPms().last(), "Ann:one\r\ntwo");

  const struct {
    const char *typed;
    QList<QByteArray> commands;
  } local[] = {
      {"   ", {}},
      {"  /CLEAR ", {}},
      {"/Back", {"/back"}},
      {"/away lunch &#ip", {"/back", "/away lunch &#ip"}},
  };
  for (const auto &l : local) {
    type(QString::fromLatin1(l.typed));
    enter();
    EXPECT_EQ(sent(2, 1), l.commands) << l.typed;
  }
  EXPECT_EQ(sentPms().size(), 2) << "local commands are no messages";
  EXPECT_TRUE(text("Ann").contains("Me: /away lunch IP Address")) << text("Ann").toStdString();
  EXPECT_FALSE(text("Ann").contains("two")) << "\"/clear\" emptied the view";

  // Text the wire cannot carry is refused with a box, never sent as "?".
  box()->setPlainText(QStringLiteral("snow \u2603"));
  enter();
  EXPECT_EQ(sentPms().size(), 2);
  EXPECT_EQ(box()->toPlainText(), QStringLiteral("snow \u2603"));
  ASSERT_NE(pm->findChild<QMessageBox *>(), nullptr);
  box()->clear();

  // Logged off: each Enter ends its own line, refused aloud; Up on the
  // box's first line brings the refused lines back, newest first, and
  // elsewhere moves the caret.
  pm->EnableServerActions(false);
  type(QStringLiteral("pm04"));
  enter();
  type(QStringLiteral("pm05"));
  enter();
  EXPECT_EQ(sentPms().size(), 2);
  EXPECT_EQ(box()->toPlainText(), QString());
  for (const char *line : {"pm04", "pm05"})
    EXPECT_TRUE(text("Ann").contains(QStringLiteral("Not sent, the connection is down (Up brings it back): ") +
                                     QLatin1String(line)))
        << text("Ann").toStdString();
  QTest::keyClick(box(), Qt::Key_Up);
  EXPECT_EQ(box()->toPlainText(), "pm05");
  QTest::keyClick(box(), Qt::Key_Up);
  EXPECT_EQ(box()->toPlainText(), "pm04");
  box()->setPlainText(QStringLiteral("one\ntwo"));
  box()->moveCursor(QTextCursor::End);
  QTest::keyClick(box(), Qt::Key_Up);
  EXPECT_EQ(box()->toPlainText(), "one\ntwo") << "Up on the second line moves the caret";
  box()->setPlainText(QStringLiteral("pm04"));
  pm->EnableServerActions(true);
  enter();
  EXPECT_EQ(sentPms().size(), 3);
  EXPECT_EQ(sentPms().last(), "Ann:pm04");
  pm->EnableServerActions(false);
  EXPECT_FALSE(pm->blockButton()->isEnabled());
  EXPECT_FALSE(pm->profileButton()->isEnabled());
  EXPECT_FALSE(pm->toolbar()->smileyButton()->isEnabled());
}

TEST_F(PmWindow, EachTabReportsItsOwnTypingToItsPartnerAndShowsThePartners) {
  pm->OpenPMTab(QStringLiteral("Ann"));
  pm->OpenPMTab(QStringLiteral("Bob"));
  PmSlot *ann = pm->slotState(slotOf("Ann"));
  PmSlot *bob = pm->slotState(slotOf("Bob"));
  QTest::keyClicks(pm->input(ann->slot()), QStringLiteral("abc"));
  for (PmSlot *tick : {ann, ann, bob, ann, bob}) tick->typing().tick();
  EXPECT_EQ(sent(2, 16), (QList<QByteArray>{"Ann:1", "Ann:4", "Bob:3"}));
  EXPECT_EQ(pm->ownTypingLabel()->text(), "My Status: (Nothing..)") << "Bob's tab is selected";

  // The partner's report: the label, and the typing picture on a read tab.
  pm->ShowPeerTyping(QStringLiteral("ann"), QStringLiteral("Typing Status: (Typing..)"));
  EXPECT_EQ(strip(), "Ann#1/4 Bob#2/2*");
  EXPECT_EQ(ann->peerTyping(), "Typing Status: (Typing..)");
  pm->ShowPeerTyping(QStringLiteral("Bob"), QString());
  EXPECT_EQ(pm->peerTypingLabel()->text(), QString());
  pm->hide();
  pm->ShowPeerTyping(QStringLiteral("Bob"), QStringLiteral("Typing Status: (Nothing..)"));
  EXPECT_EQ(bob->peerTyping(), QString()) << "a hidden window shows nothing";
}

TEST_F(PmWindow, SwitchingAndClosingFollowTheStripAndTellAnAcceptedOfferItEnded) {
  for (const char *nick : {"a", "b", "c"}) pm->OpenPMTab(QString::fromLatin1(nick));
  message(QStringLiteral("a"), QStringLiteral("unread"));
  EXPECT_EQ(strip(), "a#1/3 b#2/1 c#3/2*");
  QTest::keyClick(box(), Qt::Key_PageUp);
  EXPECT_EQ(strip(), "a#1/2* b#2/1 c#3/1") << "Page Up from the last wraps to the first";
  EXPECT_EQ(pm->header()->text(), "Private Message: a");
  QTest::keyClick(box(), Qt::Key_PageDown);
  EXPECT_EQ(strip(), "a#1/1 b#2/1 c#3/2*") << "Page Down from the first wraps to the last";

  // The member accepted b's offer: closing b's tab while the link is being
  // set up tells b it is off.
  pm->HandleLinkNotice({NoticeRoute::Action::Offer, "b", "127.0.0.1:9", "127.0.0.1", {}});
  pm->link(2)->LinkClick();
  EXPECT_EQ(sent(2, 15).last(), "b:5:0");
  pm->tabBar()->setCurrentIndex(1);
  EXPECT_EQ(pm->tabs().selected(), 1) << "a click on the strip runs the switch";
  pm->ShowTabMenu(QPoint(0, 0));
  EXPECT_EQ(pm->tabMenu()->findChild<QAction *>("closewin")->text(), "[X] Close: b");
  EXPECT_FALSE(pm->tabMenu()->findChild<QAction *>("mnuclosecon")->isVisible());
  pm->tabMenu()->hide();
  QTest::keyClick(box(), Qt::Key_Escape);
  EXPECT_EQ(sent(2, 15).last(), "b:2:0");
  EXPECT_EQ(strip(), "a#1/1 c#3/2*");

  pm->closeButton()->click();
  EXPECT_EQ(strip(), "a#1/2*") << "closing the last tab selects the one before";
  pm->closeButton()->click();
  EXPECT_TRUE(waitUntil([&] { return pm.isNull(); })) << "closing the only tab closes the window";
}

TEST_F(PmWindow, AWindowOpenedByAMessageOffersToShareFilesAndASelectedTabToSendThem) {
  message(QStringLiteral("Ann"), QStringLiteral("hi"));
  ASSERT_TRUE(pm->isVisible());
  EXPECT_EQ(pm->toolbar()->linkText()->text(), "- Connect to Share Files/Pictures..");
  EXPECT_EQ(pm->statusText()->text(), "Status: Connection Closed");
  pm->OpenPMTab(QStringLiteral("Bob"));
  EXPECT_EQ(pm->toolbar()->linkText()->text(), "- Connect to Send Files/Pictures..");
  pm->tabBar()->setCurrentIndex(0);
  EXPECT_EQ(pm->toolbar()->linkText()->text(), "- Connect to Send Files/Pictures..");
}

TEST_F(PmWindow, BlockIgnoresThePartnerInLowerCaseClosesHisTabAndRefusesTheMemberHimself) {
  buddies << QStringLiteral("ann");
  pm->OpenPMTab(QStringLiteral("me"));
  pm->blockButton()->click();
  ASSERT_TRUE(waitUntil([&] { return pm->findChild<QMessageBox *>() != nullptr; }));
  EXPECT_EQ(pm->findChild<QMessageBox *>()->text(), "You can't ignore yourself. (Can You?...)");
  delete pm->findChild<QMessageBox *>();

  pm->OpenPMTab(QStringLiteral("Ann"));
  pm->OpenPMTab(QStringLiteral("Eve"));
  pm->blockButton()->click();
  EXPECT_TRUE(text("Eve").contains("Ignoring User...")) << text("Eve").toStdString();
  // The member moves on during the pause; Eve's own tab still goes.
  pm->tabBar()->setCurrentIndex(1);
  ASSERT_TRUE(waitUntil([&] { return pm->tabs().find("Eve") < 0; }));
  EXPECT_EQ(settings.IgnoreList, QStringList{"eve"});
  EXPECT_EQ(home.readFile("ignore.dat"), "'eve\r\n");
  EXPECT_EQ(strip(), "me#1/1 Ann#2/2*");

  // The partner actions of the tab menu, for the selected partner.
  pm->ShowTabMenu(QPoint(0, 0));
  QAction *add = pm->tabMenu()->findChild<QAction *>("addbuddy");
  EXPECT_EQ(add->text(), "Already in Buddy List...");
  EXPECT_FALSE(add->isEnabled());
  pm->tabMenu()->hide();
  for (const char *item : {"locateuser", "viewprofile", "inviteuser"})
    pm->tabMenu()->findChild<QAction *>(item)->trigger();
  EXPECT_EQ(sent(2, 9), QList<QByteArray>{"Ann"});
  EXPECT_EQ(sent(2, 11), QList<QByteArray>{"Ann"});
  EXPECT_TRUE(sent(2, 14).isEmpty()) << "a buddy is not added again";
  ASSERT_NE(pm->findChild<QMessageBox *>(), nullptr);
  EXPECT_EQ(pm->findChild<QMessageBox *>()->text(), "No active channels present...");
}

TEST_F(PmWindow, FileAndPictureLinksWorkOnlyForFilesThisClientWrote) {
  Opened opened;
  pm->OpenPMTab(QStringLiteral("Ann"));
  const int slot = pm->selectedSlot();
  QDir().mkpath(home.path("downloaded"));
  const QString picture = home.path("downloaded/wide pic.png");
  QImage(500, 100, QImage::Format_RGB32).save(picture);
  Q_EMIT pm->link(slot)->lineAdded(pmline::receivedFile("Ann", picture, "wide pic.png", {500, 100}));
  EXPECT_TRUE(pm->writtenFiles().contains(picture));
  const QString url = QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded);

  // The view shows the picture itself, no wider than a line shows it.
  ConversationView *v = pm->view(slot);
  EXPECT_EQ(decodedPicture(v, QUrl(url)).size(), QSize(400, 80));
  const QString elsewhere = home.path("elsewhere.png");
  QImage(20, 20, QImage::Format_RGB32).save(elsewhere);
  EXPECT_EQ(v->loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(elsewhere)).value<QImage>(),
            SafeBrowser::placeholderImage())
      << "a picture this client did not write is never read";
  // Nor is one it wrote whose path now leads to a pipe: it is never opened.
  FifoTrap trap;
  const QString piped = home.path("downloaded/piped.png");
  ASSERT_EQ(::symlink(QFile::encodeName(trap.path()).constData(), QFile::encodeName(piped).constData()), 0);
  Q_EMIT pm->link(slot)->lineAdded(pmline::receivedFile("Ann", piped, "piped.png", {10, 10}));
  EXPECT_EQ(decodedPicture(v, QUrl::fromLocalFile(piped)),
            ConversationView::refusedImage(ConversationView::Refusal::NoPicture));
  v->flush();
  v->grab();
  EXPECT_FALSE(trap.opened());

  pm->ViewLinkClicked(slot, {ViewLinkId::Image, url});
  pm->ViewLinkClicked(slot, {ViewLinkId::File, QStringLiteral("file:///etc/passwd")});
  pm->ViewLinkClicked(slot, {ViewLinkId::File, QUrl::fromLocalFile(elsewhere).toString()});
  EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(picture)});

  // Saving a copy asks for a name only when the file has an extension.
  const QString bare = home.path("downloaded/README");
  home.writeFile("downloaded/README", "x");
  Q_EMIT pm->link(slot)->lineAdded(pmline::receivedFile("Ann", bare, "README", {}));
  pm->ViewContextMenu(slot, {ViewLinkId::File, QUrl::fromLocalFile(bare).toString()}, QPoint());
  QMenu *files = pm->viewMenu("mnuFile");
  files->hide();
  files->findChild<QAction *>("mnuSaveFileAs")->trigger();
  ASSERT_NE(pm->findChild<QMessageBox *>(), nullptr);
  EXPECT_EQ(pm->findChild<QMessageBox *>()->text(), "Error in filename... No Extention..");
}

// The end of the conversation as the view shows it.
QImage shownEnd(ConversationView *v) {
  v->flush();
  v->scrollToEnd();
  return v->viewport()->grab().toImage();
}

// The rows, top down, where `colour` shows.
QList<int> rowsOf(const QImage &shown, const QColor &colour) {
  QList<int> rows;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (shown.pixelColor(x, y) == colour) {
        rows.append(y);
        break;
      }
  return rows;
}

// A picture that comes again under a name already shown has replaced its
// file: each line shows the picture it came with, the newest the newest,
// whether the partner sent it or the member sent it again from one path.
TEST_F(PmWindow, EachPictureLineShowsThePictureThatCameWithIt) {
  int slot = 0;
  ASSERT_NO_FATAL_FAILURE(showAnnsConversation(QSize(454, 600), &slot));
  ConversationView *v = pm->view(slot);
  const struct {
    const char *what;
    QString path;
    std::function<PmLine(const QString &)> line;
  } sources[] = {
      {"received", home.path("downloaded/same.png"),
       [](const QString &path) {
         return pmline::receivedFile("Ann", path, "same.png", {60, 40});
       }},
      {"sent again", home.path("mine.png"),
       [](const QString &path) {
         return pmline::sentFile("Me", path, "mine.png", {60, 40});
       }},
  };
  const QColor colours[] = {QColor(220, 20, 20), QColor(20, 20, 220), QColor(20, 160, 20)};
  for (const auto &source : sources) {
    for (const QColor &colour : colours) {
      QImage picture(60, 40, QImage::Format_RGB32);
      picture.fill(colour);
      ASSERT_TRUE(picture.save(source.path));
      Q_EMIT pm->link(slot)->lineAdded(source.line(source.path));
      EXPECT_TRUE(waitUntil([&] { return rowsOf(shownEnd(v), colour).size() == 40; }))
          << source.what << ": the newest line shows the newest picture, whole";
    }
    // Every line keeps its own, each below the one before.
    const QImage shown = shownEnd(v);
    int above = -1;
    for (const QColor &colour : colours) {
      const QList<int> rows = rowsOf(shown, colour);
      ASSERT_EQ(rows.size(), 40) << source.what << " " << colour.name().toStdString();
      EXPECT_GT(rows.first(), above) << source.what << " " << colour.name().toStdString();
      above = rows.last();
    }
    pm->ClearCurrent();
  }
}

// A partner who takes the member's link and writes every file frame he was
// given in one go, as fast as the system takes them.
class BurstPartner : public QObject {
 public:
  explicit BurstPartner(QByteArray frames) : m_frames(std::move(frames)) {
    m_server.listen(QHostAddress::LocalHost);
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
      QTcpSocket *socket = m_server.nextPendingConnection();
      socket->write(m_frames);
    });
  }
  QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }

 private:
  QTcpServer m_server;
  QByteArray m_frames;
};

QByteArray fileFrame(const QString &name, const QByteArray &bytes) {
  return *fileframe::head(name, bytes.size(), DirectEnv{}.packetTag) + bytes +
         fileframe::kTrailer.toByteArray();
}

QByteArray pictureBytes(const QSize &size, const QColor &colour, const char *format,
                        bool progressive = false) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(colour);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setProgressiveScanWrite(progressive);
  writer.write(picture);
  return buffer.data();
}

struct OneNameBurst {
  const char *what;
  int count;
  bool behindASlowOne;
  bool otherTabSelected;
};

void PrintTo(const OneNameBurst &b, std::ostream *os) {
  *os << b.what;
}

class PmPictureBurst : public PmWindow, public ::testing::WithParamInterface<OneNameBurst> {};

// Pictures that all come under one name, as phones name every photo they
// share, reach the member in one write from the partner: however many
// arrive before a decode runs, behind a picture slow to decode or while
// the member reads another conversation, each line shows the picture that
// came with it, not what the file holds when its decode comes.
TEST_P(PmPictureBurst, EachPictureOfOneNameShowsItsOwnBytes) {
  const OneNameBurst &r = GetParam();
  int slot = 0;
  ASSERT_NO_FATAL_FAILURE(showAnnsConversation(QSize(454, 900), &slot));
  ConversationView *v = pm->view(slot);
  QByteArray frames;
  if (r.behindASlowOne)
    frames += fileFrame("slow.jpg", pictureBytes(QSize(4000, 3000), Qt::gray, "jpeg", true));
  QList<QColor> colours;
  for (int i = 0; i < r.count; ++i) {
    colours << QColor(QColor::fromHsv(i * 359 / r.count, 255, 200).rgb());
    frames += fileFrame("same.png", pictureBytes(QSize(60, 40), colours.last(), "png"));
  }
  BurstPartner ann(frames);
  int pictures = 0;
  QObject::connect(pm->link(slot), &DirectConnection::lineAdded,
                   [&](const PmLine &l) { pictures += !l.filePath.isEmpty(); });
  pm->HandleLinkNotice({NoticeRoute::Action::Offer, "Ann", ann.address(), "127.0.0.1", {}});
  pm->link(slot)->LinkClick();
  if (r.otherTabSelected) pm->OpenPMTab(QStringLiteral("Bob"));
  const int expected = r.count + (r.behindASlowOne ? 1 : 0);
  ASSERT_TRUE(waitUntil([&] { return pictures == expected; }, 60000)) << pictures << " of " << expected;
  if (r.otherTabSelected) pm->tabBar()->setCurrentIndex(0);
  ASSERT_EQ(pm->selectedSlot(), slot);
  v->flush();
  const QList<QUrl> urls = pictureAddresses(v).mid(r.behindASlowOne ? 1 : 0);
  ASSERT_EQ(urls.size(), r.count);
  for (int i = 0; i < r.count; ++i) {
    const QImage shown = decodedPicture(v, urls[i]);
    ASSERT_EQ(shown.size(), QSize(60, 40)) << "line " << i;
    EXPECT_EQ(shown.pixelColor(30, 20), colours[i])
        << "line " << i << " shows " << shown.pixelColor(30, 20).name().toStdString() << " for "
        << colours[i].name().toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(OneName, PmPictureBurst,
                         ::testing::Values(OneNameBurst{"InOneWrite", 20, false, false},
                                           OneNameBurst{"BehindASlowOne", 20, true, false},
                                           OneNameBurst{"WhileAnotherConversationIsRead", 2, false, true}),
                         [](const auto &info) { return std::string(info.param.what); });

// Whether `shown` is `colour` give or take what JPEG makes of it.
bool nearColour(const QColor &shown, const QColor &colour) {
  return std::abs(shown.red() - colour.red()) < 24 && std::abs(shown.green() - colour.green()) < 24 &&
         std::abs(shown.blue() - colour.blue()) < 24;
}

// A burst of large pictures from the partner, phone photos and larger,
// progressive JPEGs and PNGs among them: the window keeps turning while
// they are decoded, never holds the memory of more than one, and each line
// shows its own picture in the end.
TEST_F(PmWindow, ABurstOfLargePicturesKeepsTheWindowTurning) {
  int slot = 0;
  ASSERT_NO_FATAL_FAILURE(showAnnsConversation(QSize(600, 500), &slot));
  ConversationView *v = pm->view(slot);
  // Large to decode: a progressive JPEG holds two bytes a sample (4:2:0,
  // three bytes a pixel), a PNG is read row by row, so that one decoded on
  // the event loop holds it for far longer than a turn may take on any
  // processor.
  const QSize phone(4000, 3000), camera(7745, 5164), nearBoundJpeg(5400, 4000), nearBoundPng(4096, 4000);
  const struct {
    const char *name;
    QSize size;
    bool progressive;
    QColor colour;
    bool shown;
  } pictures[] = {
      {"photo.jpg", phone, true, QColor(220, 30, 30), true},
      {"near the bound.jpg", nearBoundJpeg, true, QColor(120, 60, 20), true},
      {"huge.jpg", camera, true, QColor(30, 30, 220), true},
      {"near the bound.png", nearBoundPng, false, QColor(30, 180, 30), true},
      {"huge.png", camera, false, QColor(200, 200, 30), true},
      {"camera.jpg", camera, false, QColor(30, 200, 200), true},
      {"last photo.jpg", phone, true, QColor(200, 30, 200), true},
  };
  for (const auto &p : pictures) {
    QImage picture(p.size, QImage::Format_RGB32);
    picture.fill(p.colour);
    // Grain, as a photo has: every block of the near ones has detail to decode.
    if (p.size == nearBoundJpeg || p.size == nearBoundPng) {
      QRandomGenerator grain(7);
      for (int y = 0; y < picture.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
          const auto near = [&grain](int c) { return qBound(0, c + int(grain.bounded(49)) - 24, 255); };
          row[x] = qRgb(near(p.colour.red()), near(p.colour.green()), near(p.colour.blue()));
        }
      }
    }
    QImageWriter writer(home.path(QStringLiteral("downloaded/") + p.name));
    writer.setProgressiveScanWrite(p.progressive);
    ASSERT_TRUE(writer.write(picture)) << p.name;
  }

  const PeakMemory memory;
  // Decoding is work: a turn is judged by the processor time it took,
  // which a loaded machine's disk (its code paged in) does not stretch.
  const LoopGaps gaps(threadCpuMs);
  for (const auto &p : pictures) {
    const QString path = home.path(QStringLiteral("downloaded/") + p.name);
    Q_EMIT pm->link(slot)->lineAdded(
        pmline::receivedFile("Ann", path, p.name, {p.size.width(), p.size.height()}));
  }
  const QColor last = std::end(pictures)[-1].colour;
  EXPECT_TRUE(waitUntil(
      [&] {
        const QImage shown = shownEnd(v);
        int hits = 0;
        for (int y = 0; y < shown.height(); y += 4)
          for (int x = 0; x < shown.width(); x += 4) hits += nearColour(shown.pixelColor(x, y), last);
        return hits > 100 * 70;
      },
      120000))
      << "the last line shows its picture";
  const QList<QUrl> urls = pictureAddresses(v);
  ASSERT_EQ(urls.size(), std::size(pictures));
  for (qsizetype i = 0; i < urls.size(); ++i) {
    const auto &p = pictures[i];
    const QImage picture = decodedPicture(v, urls[i]);
    if (!p.shown) {
      EXPECT_EQ(picture, ConversationView::refusedImage(ConversationView::Refusal::TooLarge)) << p.name;
      continue;
    }
    EXPECT_EQ(picture.size(), QSize(400, p.size.height() * 400 / p.size.width())) << p.name;
    EXPECT_TRUE(nearColour(picture.pixelColor(200, 100), p.colour)) << p.name;
  }
  std::cout << "longest wait for a turn: " << gaps.longestMs() << " ms; peak memory grown by "
            << memory.grownKb() << " kB" << std::endl;
  EXPECT_LT(gaps.longestMs(), kLongestTurnMs) << "ms without a turn of the event loop";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // A sanitiser holds freed memory back on purpose: only a plain build measures.
  EXPECT_LT(memory.grownKb(), 100 * 1024) << "kB grown at the peak";
#endif
}

// The view lets go of the pictures of lines that went: after a clear, a
// conversation that goes on with many more pictures holds only theirs.
TEST_F(PmWindow, AClearedConversationLetsGoOfItsPictures) {
  int slot = 0;
  ASSERT_NO_FATAL_FAILURE(showAnnsConversation(QSize(), &slot));
  ConversationView *v = pm->view(slot);
  const QString path = home.path("downloaded/small.png");
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(QColor(20, 160, 20));
  ASSERT_TRUE(picture.save(path));
  const auto arrive = [&](int count) {
    for (int i = 0; i < count; ++i)
      Q_EMIT pm->link(slot)->lineAdded(pmline::receivedFile("Ann", path, "small.png", {40, 30}));
    v->flush();
    const QList<QUrl> urls = pictureAddresses(v);
    for (const QUrl &url : urls) EXPECT_EQ(decodedPicture(v, url).size(), QSize(40, 30));
    return urls;
  };
  const QList<QUrl> cleared = arrive(40);
  ASSERT_EQ(cleared.size(), 40);
  pm->ClearCurrent();
  arrive(100);
  for (const QUrl &url : cleared)
    EXPECT_EQ(v->document()->resource(QTextDocument::ImageResource, url).value<QImage>().cacheKey(),
              ConversationView::pendingImage().cacheKey())
        << url.toString().toStdString() << ": no longer held, decoded again if asked for";
}

// An icon whose one entry says 16 x 16 and holds a 4000 x 4000 PNG.
QByteArray iconHoldingALargePng() {
  const QByteArray png = pictureBytes(QSize(4000, 4000), Qt::green, "png");
  QByteArray icon("\x00\x00\x01\x00\x01\x00", 6);
  icon += QByteArray("\x10\x10\x00\x00\x01\x00\x20\x00", 8);
  const quint32 size = quint32(png.size()), offset = 22;
  for (const quint32 n : {size, offset})
    for (int i = 0; i < 4; ++i) icon += char((n >> (8 * i)) & 0xFF);
  return icon + png;
}

quint32 crc32Of(const QByteArray &bytes) {
  quint32 crc = 0xFFFFFFFF;
  for (const char c : bytes) {
    crc ^= quint8(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

// A small PNG whose header says it is `width` x `height`, its checksum made to match.
QByteArray pngWithALyingHeader(quint32 width = 9000, quint32 height = 9000) {
  QByteArray png = pictureBytes(QSize(10, 10), Qt::red, "png");
  const qsizetype ihdr = png.indexOf("IHDR");
  for (const auto &[at, side] : {std::pair{ihdr + 4, width}, std::pair{ihdr + 8, height}})
    for (int i = 0; i < 4; ++i) png[at + i] = char((side >> (8 * (3 - i))) & 0xFF);
  const quint32 crc = crc32Of(png.mid(ihdr, 17));
  for (int i = 0; i < 4; ++i) png[ihdr + 17 + i] = char((crc >> (8 * (3 - i))) & 0xFF);
  return png;
}

// A progressive JPEG whose frame says 9500 x 9500: libjpeg asks for all of
// its coefficients at once.
QByteArray jpegWithALyingFrame() {
  QByteArray jpeg = pictureBytes(QSize(200, 200), Qt::blue, "jpeg", true);
  const qsizetype frame = jpeg.indexOf("\xFF\xC2");
  for (const qsizetype at : {frame + 5, frame + 7}) {
    jpeg[at] = char(9500 >> 8);
    jpeg[at + 1] = char(9500 & 0xFF);
  }
  return jpeg;
}

// A progressive JPEG whose headers were made to pass for a sequential one:
// TEM (which carries no length) after the start of image, then a comment
// whose last two bytes are a baseline frame's marker.
QByteArray craftedProgressive(const QSize &size) {
  const QByteArray real = pictureBytes(size, QColor(90, 120, 150), "jpeg", true);
  QByteArray comment("\xFF\xFE\xFF\xFF", 4);
  comment += QByteArray(65535 - 4, 'c');
  comment += QByteArray("\xFF\xC0", 2);
  return real.left(2) + QByteArray("\xFF\x01", 2) + comment + real.mid(2);
}

QByteArray convertedPicture(const QSize &size, const QStringList &options, const QString &format);

// A picture the view does not show is marked at the mark's own size, with
// the word that says why, whatever size its line gives it: no decode takes
// more memory than the bound, whatever its headers say.
TEST_F(PmWindow, ARefusedPictureShowsItsMarkAndWhyAtTheirOwnSize) {
  int slot = 0;
  ASSERT_NO_FATAL_FAILURE(showAnnsConversation(QSize(600, 700), &slot));
  ConversationView *v = pm->view(slot);
  const struct {
    const char *name;
    QByteArray bytes;
    ImageInfo info;  // what the line is sized by
    ConversationView::Refusal why;
  } rows[] = {
      {"lying.jpg", jpegWithALyingFrame(), {9500, 9500}, ConversationView::Refusal::TooLarge},
      {"huge.png", pngWithALyingHeader(12000, 10000), {12000, 10000}, ConversationView::Refusal::TooLarge},
      {"slow.jpg", withEmptyScans(100000), {1600, 1200}, ConversationView::Refusal::TooSlow},
      {"notes.png", QByteArray("only words, no picture"), {}, ConversationView::Refusal::NoPicture},
      // Read whole at 8 bytes a pixel: past the decoder's room.
      {"deep.png",
       convertedPicture({6000, 6000}, {"-alpha", "set", "-depth", "16"}, "png"),
       {6000, 6000},
       ConversationView::Refusal::TooLarge},
  };
  const PeakMemory memory;
  for (const auto &r : rows) {
    const QString path = home.path(QStringLiteral("downloaded/") + r.name);
    home.writeFile(QStringLiteral("downloaded/") + r.name, r.bytes);
    Q_EMIT pm->link(slot)->lineAdded(pmline::receivedFile("Ann", path, r.name, r.info));
    v->flush();
    const QImage shown = decodedPicture(v, lineAddress(v, path), 60000);
    EXPECT_EQ(shown, ConversationView::refusedImage(r.why)) << r.name;
    EXPECT_EQ(shown.height(), 16) << r.name;
    EXPECT_GT(shown.width(), 16 + 20) << r.name << ": the mark and a word";
  }
  v->grab();
  for (QTextBlock block = v->document()->begin(); block.isValid(); block = block.next()) {
    if (block.text().isEmpty()) continue;
    EXPECT_LT(v->document()->documentLayout()->blockBoundingRect(block).height(), 40)
        << "a line as high as its mark and its text: " << block.text().toStdString();
  }
  std::cout << "peak memory grown by " << memory.grownKb() << " kB" << std::endl;
}

// A clear while pictures wait for their decodes drops those decodes: none
// of the files of the lines it removed is opened after it (but the one a
// decode had opened already), and a picture after it shows next.
TEST_F(PmWindow, AClearDropsTheDecodesQueuedForTheLinesItRemoved) {
  int slot = 0;
  ASSERT_NO_FATAL_FAILURE(showAnnsConversation(QSize(600, 900), &slot));
  ConversationView *v = pm->view(slot);
  const QString folder = home.path("downloaded");
  QStringList names;
  for (int i = 0; i < 6; ++i) {
    names << QStringLiteral("photo %1.jpg").arg(i);
    home.writeFile(QStringLiteral("downloaded/") + names.last(),
                   pictureBytes(QSize(3000, 2000), QColor::fromHsv(i * 50, 200, 200), "jpeg", true));
  }
  home.writeFile("downloaded/after.png", pictureBytes(QSize(30, 20), Qt::red, "png"));
  // Every file opened in the folder from now on, by name.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_OPEN), 0);
  const auto opened = [watch] {
    QStringList out;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
      for (char *at = buffer; at < buffer + n;) {
        const auto *event = reinterpret_cast<const inotify_event *>(at);
        if (event->len > 0) out << QFile::decodeName(event->name);
        at += sizeof(inotify_event) + event->len;
      }
    return out;
  };

  for (const QString &name : names)
    Q_EMIT pm->link(slot)->lineAdded(pmline::receivedFile("Ann", folder + u'/' + name, name, {3000, 2000}));
  v->flush();
  v->grab();
  // Each line read its file's size when it came; the first decode opens it again.
  QStringList before;
  ASSERT_TRUE(waitUntil([&] {
    before += opened();
    return before.count(names.first()) == 2;
  })) << "the first decode began: "
      << before.join(", ").toStdString();
  type(QStringLiteral("/clear"));
  enter();
  before += opened();
  Q_EMIT pm->link(slot)->lineAdded(pmline::receivedFile("Ann", folder + "/after.png", "after.png", {30, 20}));
  v->flush();
  EXPECT_EQ(decodedPicture(v, lineAddress(v, folder + "/after.png")).size(), QSize(30, 20));
  const QStringList after = opened();
  ::close(watch);
  QStringList cleared;
  for (const QString &name : after)
    if (names.contains(name)) cleared << name;
  EXPECT_LE(cleared.size(), 1) << "opened after the clear: " << cleared.join(", ").toStdString()
                               << "; before it: " << before.join(", ").toStdString();
}

// A cut of the oldest lines while pictures wait for their decodes leaves
// the pictures of the lines that stay to be decoded, sent or received.
TEST_F(PmWindow, ACutOfOlderLinesKeepsThePicturesOfTheLinesThatStay) {
  int slot = 0;
  ASSERT_NO_FATAL_FAILURE(showAnnsConversation(QSize(600, 900), &slot));
  ConversationView *v = pm->view(slot);
  const QString words = QString(900, u'w');
  const auto lines = [&](int count) {
    for (int i = 0; i < count; ++i) message(QStringLiteral("Ann"), words);
    v->flush();
  };
  lines(100);
  const QString slow = home.path("downloaded/slow.jpg"), sent = home.path("mine.png"),
                received = home.path("downloaded/small.png");
  home.writeFile("downloaded/slow.jpg", pictureBytes(QSize(3000, 2000), Qt::gray, "jpeg", true));
  home.writeFile("mine.png", pictureBytes(QSize(30, 20), Qt::blue, "png"));
  home.writeFile("downloaded/small.png", pictureBytes(QSize(30, 20), Qt::red, "png"));
  Q_EMIT pm->link(slot)->lineAdded(pmline::receivedFile("Ann", slow, "slow.jpg", {3000, 2000}));
  Q_EMIT pm->link(slot)->lineAdded(pmline::sentFile("Me", sent, "mine.png", {30, 20}));
  Q_EMIT pm->link(slot)->lineAdded(pmline::receivedFile("Ann", received, "small.png", {30, 20}));
  v->flush();
  v->grab();
  const qint64 droppedBefore = v->page().droppedCount();
  lines(100);
  ASSERT_GT(v->page().droppedCount(), droppedBefore) << "the oldest lines went";
  const QList<QUrl> urls = pictureAddresses(v);
  ASSERT_EQ(urls.size(), 3);
  EXPECT_EQ(decodedPicture(v, urls[0]).size(), QSize(400, 266));
  EXPECT_EQ(decodedPicture(v, urls[1]).pixelColor(15, 10), QColor(Qt::blue));
  EXPECT_EQ(decodedPicture(v, urls[2]).pixelColor(15, 10), QColor(Qt::red));
}

// Pictures weigh in the budget every chat view keeps within: a burst of the
// tallest pictures a line shows, into the conversation on screen and one in
// a hidden tab, cuts the conversations' older lines, and what the views
// hold of pictures together stays within the budget.
TEST_F(PmWindow, ABurstOfTallPicturesIsHeldWithinTheChatViewsBudget) {
  int annSlot = 0;
  ASSERT_NO_FATAL_FAILURE(showAnnsConversation(QSize(600, 700), &annSlot));
  message(QStringLiteral("Ann"), QStringLiteral("the first line"));
  pm->OpenPMTab(QStringLiteral("Bob"));
  const int bobSlot = slotOf(QStringLiteral("Bob"));
  pm->tabBar()->setCurrentIndex(0);
  ASSERT_EQ(pm->selectedSlot(), annSlot);
  const QList<ConversationView *> views{pm->view(annSlot), pm->view(bobSlot)};
  ASSERT_FALSE(views[1]->isVisible()) << "Bob's tab is hidden";
  const int count = 60;
  const auto colour = [](int i) { return QColor::fromHsv(i * 6, 200, 220); };
  for (int i = 0; i < count; ++i)
    home.writeFile(QStringLiteral("downloaded/tall%1.png").arg(i),
                   pictureBytes(QSize(1000, 4000), colour(i), "png"));

  const PeakMemory memory;
  for (int i = 0; i < count; ++i) {
    const QString name = QStringLiteral("tall%1.png").arg(i);
    const QString partner = i % 2 ? QStringLiteral("Bob") : QStringLiteral("Ann");
    Q_EMIT pm->link(i % 2 ? bobSlot : annSlot)
        ->lineAdded(pmline::receivedFile(partner, home.path(QStringLiteral("downloaded/") + name), name,
                                         {1000, 4000}));
  }
  for (int last = count - 2; last < count; ++last) {
    ConversationView *v = views[last % 2];
    v->flush();
    const QUrl address = lineAddress(v, home.path(QStringLiteral("downloaded/tall%1.png").arg(last)));
    ASSERT_FALSE(address.isEmpty()) << last;
    const QImage newest = decodedPicture(v, address, 120000);
    ASSERT_EQ(newest.size(), QSize(400, 1600))
        << "the newest line shows its picture at the tallest: " << last;
    EXPECT_TRUE(nearColour(newest.pixelColor(200, 800), colour(last))) << last;
  }

  qint64 held = 0;
  int pictures = 0;
  for (ConversationView *v : views) {
    v->flush();
    for (const QUrl &url : pictureAddresses(v)) {
      const QImage picture = v->document()->resource(QTextDocument::ImageResource, url).value<QImage>();
      if (ConversationView::isMark(picture)) continue;
      held += picture.sizeInBytes();
      ++pictures;
    }
  }
  const qint64 bound = ChatBudget::kMost * ChatBudget::kPictureBytes;
  EXPECT_LE(held, bound) << pictures << " pictures held";
  EXPECT_GE(held, bound / 2) << "the budget's room is used, not cut far below";
  EXPECT_LT(pictures, count);
  EXPECT_FALSE(text(QStringLiteral("Ann")).contains(QStringLiteral("the first line")))
      << "older lines were cut";
  EXPECT_LE(budget.total(), budget.most());
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // A sanitiser holds freed memory back on purpose: only a plain build measures.
  EXPECT_LT(memory.grownKb(), 100 * 1024) << "kB grown at the peak";
#endif
}

// A figure of `pid`'s status, in bytes; -1 where it cannot be read.
qint64 statusBytesOf(pid_t pid, const char *field) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong() * 1024;
  return -1;
}

// A picture ImageMagick's convert makes, as cameras and phones write them:
// a gradient from red at the top to blue at the bottom.
QByteArray convertedPicture(const QSize &size, const QStringList &options, const QString &format) {
  QTemporaryDir folder;
  const QString out = folder.filePath(QStringLiteral("picture.") + format);
  QProcess convert;
  convert.setProcessChannelMode(QProcess::ForwardedChannels);
  convert.start(QStringLiteral("/usr/bin/convert"),
                QStringList{QStringLiteral("-size"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                            QStringLiteral("gradient:#d02020-#2020d0")} +
                    options + QStringList{out});
  if (!convert.waitForFinished(120000) || convert.exitCode() != 0) return {};
  QFile file(out);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where the segment after the JPEG marker segment at `at` begins.
qsizetype afterSegment(const QByteArray &jpeg, qsizetype at) {
  return at + 2 + (quint8(jpeg[at + 2]) << 8 | quint8(jpeg[at + 3]));
}

// 1.2 MB of XMP in APP1 segments between the start of image and the rest.
QByteArray withMetadataFirst(const QByteArray &jpeg) {
  QByteArray segments;
  for (int i = 0; i < 19; ++i) {
    QByteArray body = QByteArray("http://ns.adobe.com/xap/1.0/", 29) + QByteArray(63000, ' ');
    segments += QByteArray("\xFF\xE1", 2) + char((body.size() + 2) >> 8) + char((body.size() + 2) & 0xFF) + body;
  }
  return jpeg.left(2) + segments + jpeg.mid(2);
}

// Two stray bytes after the first segment, which libjpeg skips with a warning.
QByteArray withStrayBytes(const QByteArray &jpeg) {
  const qsizetype at = afterSegment(jpeg, 2);
  return jpeg.left(at) + QByteArray("\x00\x00", 2) + jpeg.mid(at);
}

struct OrdinaryPhoto {
  const char *what;
  QSize size;
  QStringList options;
  const char *format = "jpg";
  QByteArray (*alter)(const QByteArray &) = nullptr;
};

void PrintTo(const OrdinaryPhoto &p, std::ostream *os) {
  *os << p.what;
}

class PmOrdinaryPhoto : public PmWindow, public ::testing::WithParamInterface<OrdinaryPhoto> {};

const QStringList kProgressive444{"-sampling-factor", "1x1", "-interlace", "Plane", "-quality", "92"};
const QStringList kBaseline420{"-sampling-factor", "2x2", "-quality", "92"};

// Photos as cameras and phones write them show in their lines at the size
// the line gives them, whatever their layout costs the decoder.
TEST_P(PmOrdinaryPhoto, ShowsAtTheSizeItsLineGivesIt) {
  const OrdinaryPhoto &photo = GetParam();
  int slot = 0;
  ASSERT_NO_FATAL_FAILURE(showAnnsConversation(QSize(600, 700), &slot));
  ConversationView *v = pm->view(slot);
  QByteArray bytes = convertedPicture(photo.size, photo.options, QString::fromLatin1(photo.format));
  ASSERT_FALSE(bytes.isEmpty()) << "convert made no picture";
  if (photo.alter) bytes = photo.alter(bytes);
  const QString name = QStringLiteral("photo.") + QString::fromLatin1(photo.format);
  const QString path = home.path(QStringLiteral("downloaded/") + name);
  home.writeFile(QStringLiteral("downloaded/") + name, bytes);
  QElapsedTimer shownAfter;
  shownAfter.start();
  Q_EMIT pm->link(slot)->lineAdded(
      pmline::receivedFile("Ann", path, name, {photo.size.width(), photo.size.height()}));
  v->flush();
  const QImage shown = decodedPicture(v, lineAddress(v, path), 60000);
  std::cout << photo.what << ": shown after " << shownAfter.elapsed() << " ms" << std::endl;
  ASSERT_FALSE(ConversationView::isMark(shown)) << "refused";
  EXPECT_EQ(shown.size(), QSize(400, photo.size.height() * 400 / photo.size.width()));
  const QColor top = shown.pixelColor(200, 2), bottom = shown.pixelColor(200, shown.height() - 3);
  EXPECT_GT(top.red(), top.blue() + 60) << top.name().toStdString();
  EXPECT_GT(bottom.blue(), bottom.red() + 60) << bottom.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Photos, PmOrdinaryPhoto,
    ::testing::Values(
        OrdinaryPhoto{"Progressive444At12Mpx", {4000, 3000}, kProgressive444},
        OrdinaryPhoto{"Progressive444At16Mpx", {4608, 3456}, kProgressive444},
        OrdinaryPhoto{"Progressive444At24Mpx", {6000, 4000}, kProgressive444},
        OrdinaryPhoto{
            "Progressive420At24Mpx", {6000, 4000}, {"-sampling-factor", "2x2", "-interlace", "Plane"}},
        OrdinaryPhoto{"Baseline444At24Mpx", {6000, 4000}, {"-sampling-factor", "1x1"}},
        OrdinaryPhoto{"Baseline420At40Mpx", {7300, 5475}, kBaseline420},
        OrdinaryPhoto{"Baseline420At48Mpx", {8000, 6000}, kBaseline420},
        OrdinaryPhoto{"Baseline420At50Mpx", {8160, 6120}, kBaseline420},
        OrdinaryPhoto{"ProgressiveCmykAt12Mpx", {4000, 3000}, {"-colorspace", "CMYK", "-interlace", "Plane"}},
        OrdinaryPhoto{"MetadataBeforeTheFrame", {4000, 3000}, kBaseline420, "jpg", withMetadataFirst},
        OrdinaryPhoto{"StrayBytesBetweenSegments", {4000, 3000}, kBaseline420, "jpg", withStrayBytes},
        OrdinaryPhoto{"Png16Bit", {3000, 3000}, {"-depth", "16"}, "png"},
        OrdinaryPhoto{"Png16BitWithAlphaAt16Mpx", {4000, 4000}, {"-alpha", "set", "-depth", "16"}, "png"},
        OrdinaryPhoto{"Png16BitWithAlphaAt24Mpx", {6000, 4000}, {"-alpha", "set", "-depth", "16"}, "png"}),
    [](const auto &info) { return std::string(info.param.what); });

// Crafted pictures, all in one burst: each is bounded by the system, not by
// what its headers say. The client's memory grows by the pictures shown
// only, the decoder's by its bound, and a picture after them shows.
TEST_F(PmWindow, CraftedPicturesCostOnlyTheirLinesAndTheDecodersBound) {
  int slot = 0;
  ASSERT_NO_FATAL_FAILURE(showAnnsConversation(QSize(600, 900), &slot));
  ConversationView *v = pm->view(slot);
  using R = ConversationView::Refusal;
  const struct {
    const char *name;
    QByteArray bytes;
    R why;  // None: shown
  } rows[] = {
      {"icon.jpg", iconHoldingALargePng(), R::NoPicture},
      // 16 bits a sample, read whole: shown within the decoder's room.
      {"interlaced.png", convertedPicture({4000, 4000}, {"-alpha", "set", "-interlace", "PNG"}, "png"),
       R::None},
      {"empty scans.jpg", withEmptyScans(100000), R::TooSlow},
      {"tem.jpg", craftedProgressive(QSize(7000, 5700)), R::None},
      {"lying.png", pngWithALyingHeader(), R::TooLarge},
      {"lying.jpg", jpegWithALyingFrame(), R::TooLarge},
  };
  home.writeFile("downloaded/after.png", pictureBytes(QSize(30, 20), Qt::red, "png"));
  // Qt's bound on what one read may allocate is the whole process's.
  const int readLimit = QImageReader::allocationLimit();
  const PeakMemory memory;
  for (const auto &r : rows) {
    ASSERT_FALSE(r.bytes.isEmpty()) << r.name;
    home.writeFile(QStringLiteral("downloaded/") + r.name, r.bytes);
    Q_EMIT pm->link(slot)->lineAdded(
        pmline::receivedFile("Ann", home.path(QStringLiteral("downloaded/") + r.name), r.name, {}));
  }
  const QString after = home.path("downloaded/after.png");
  Q_EMIT pm->link(slot)->lineAdded(pmline::receivedFile("Ann", after, "after.png", {30, 20}));
  v->flush();
  qint64 decoderPeakKb = 0;
  for (const auto &r : rows) {
    QImage shown;
    // The decoder's peak, read while it lives.
    ASSERT_TRUE(waitUntil(
        [&] {
          if (const pid_t pid = decoderPid())
            decoderPeakKb = std::max(decoderPeakKb, statusBytesOf(pid, "VmHWM:") / 1024);
          shown = v->document()
                      ->resource(QTextDocument::ImageResource,
                                 lineAddress(v, home.path(QStringLiteral("downloaded/") + r.name)))
                      .value<QImage>();
          return shown.cacheKey() != ConversationView::pendingImage().cacheKey();
        },
        60000))
        << r.name;
    if (r.why == R::None)
      EXPECT_FALSE(ConversationView::isMark(shown)) << r.name;
    else
      EXPECT_EQ(shown, ConversationView::refusedImage(r.why)) << r.name;
  }
  EXPECT_EQ(decodedPicture(v, lineAddress(v, after), 60000).size(), QSize(30, 20));
  EXPECT_EQ(QImageReader::allocationLimit(), readLimit) << "the program's own reads keep Qt's bound";
  std::cout << "client's peak grown by " << memory.grownKb() << " kB; decoder's peak " << decoderPeakKb << " kB"
            << std::endl;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  EXPECT_LT(memory.grownKb(), 30 * 1024) << "kB grown at the peak";
#endif
}

// A BMP whose header says 9000x9000 at 16 bits a pixel, with 1 KB of rows.
QByteArray bmpWithALyingHeader() {
  QByteArray bmp(54, '\0');
  const auto put = [&bmp](int at, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp[at + i] = char((value >> (8 * i)) & 0xFF);
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put(2, 54 + 1000, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, 9000, 4);
  put(22, 9000, 4);
  put(26, 1, 2);
  put(28, 16, 2);
  return bmp + QByteArray(1000, '\0');
}

// A picture refused for the memory its decode would take leaves the next
// one the decoder's whole room: a progressive 24-megapixel CMYK photo, whose
// coefficients take most of it, still shows after each.
TEST_F(PmWindow, APictureRefusedAsTooLargeLeavesTheNextItsWholeRoom) {
  int slot = 0;
  ASSERT_NO_FATAL_FAILURE(showAnnsConversation(QSize(600, 900), &slot));
  ConversationView *v = pm->view(slot);
  const QByteArray photo =
      convertedPicture({6000, 4000}, {"-colorspace", "CMYK", "-interlace", "Plane"}, QStringLiteral("jpg"));
  ASSERT_FALSE(photo.isEmpty()) << "convert made no picture";
  const struct {
    const char *name;
    QByteArray bytes;
  } rows[] = {
      {"lying.bmp", bmpWithALyingHeader()},
      {"lying.png", pngWithALyingHeader()},
  };
  int n = 0;
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    const QString refused = home.path(QStringLiteral("downloaded/") + r.name);
    home.writeFile(QStringLiteral("downloaded/") + r.name, r.bytes);
    Q_EMIT pm->link(slot)->lineAdded(pmline::receivedFile("Ann", refused, r.name, {}));
    const QString name = QStringLiteral("photo%1.jpg").arg(++n);
    const QString path = home.path(QStringLiteral("downloaded/") + name);
    home.writeFile(QStringLiteral("downloaded/") + name, photo);
    Q_EMIT pm->link(slot)->lineAdded(pmline::receivedFile("Ann", path, name, {6000, 4000}));
    v->flush();
    EXPECT_EQ(decodedPicture(v, lineAddress(v, refused), 60000),
              ConversationView::refusedImage(ConversationView::Refusal::TooLarge));
    const QImage shown = decodedPicture(v, lineAddress(v, path), 60000);
    EXPECT_FALSE(ConversationView::isMark(shown)) << "the photo after it refused";
    EXPECT_EQ(shown.size(), QSize(400, 266));
  }
}

// A decoder that crashes mid-decode costs that picture's line only: the
// line says so, and the next picture is decoded by a decoder started again.
TEST_F(PmWindow, ADecoderThatCrashesCostsOnlyItsLine) {
  int slot = 0;
  ASSERT_NO_FATAL_FAILURE(showAnnsConversation(QSize(600, 900), &slot));
  ConversationView *v = pm->view(slot);
  home.writeFile("downloaded/slow.jpg", withEmptyScans(100000));
  home.writeFile("downloaded/after.png", pictureBytes(QSize(30, 20), Qt::red, "png"));
  const QString slow = home.path("downloaded/slow.jpg"), after = home.path("downloaded/after.png");
  Q_EMIT pm->link(slot)->lineAdded(pmline::receivedFile("Ann", slow, "slow.jpg", {1600, 1200}));
  Q_EMIT pm->link(slot)->lineAdded(pmline::receivedFile("Ann", after, "after.png", {30, 20}));
  v->flush();
  // The decoder at this picture, not one left idle by an earlier test.
  const pid_t crashed = decoderReading(slow);
  ASSERT_NE(crashed, 0) << "the decode under way";
  ASSERT_EQ(::kill(crashed, SIGSEGV), 0);
  EXPECT_EQ(decodedPicture(v, lineAddress(v, slow), 30000),
            ConversationView::refusedImage(ConversationView::Refusal::Unreadable));
  EXPECT_EQ(decodedPicture(v, lineAddress(v, after), 30000).size(), QSize(30, 20));
  EXPECT_NE(decoderPid(), crashed);
}

// A clear, or the conversation's close, stops the decode under way and
// drops those queued, and the bytes kept for their lines go at once; the
// program's next picture decodes.
TEST_F(PmWindow, AClearOrACloseStopsTheDecodesAndLetsGoOfTheKeptBytes) {
  const struct {
    const char *what;
    std::function<void()> end;
  } ends[] = {
      {"clear",
       [this] {
         type(QStringLiteral("/clear"));
         enter();
       }},
      {"close", [this] { pm->CloseCurrentTab(); }},
  };
  for (const auto &e : ends) {
    int slot = 0;
    ASSERT_NO_FATAL_FAILURE(showAnnsConversation(QSize(600, 900), &slot));
    const QString folder = home.path("downloaded");
    const auto kept = [&] {
      return QDir(folder).entryList({QStringLiteral(".tavemo-temp-*")}, QDir::Files | QDir::Hidden).size();
    };
    home.writeFile("downloaded/slow.jpg", withEmptyScans(100000));
    QString slowKept;
    const auto line = [&](const QString &name) {
      PmLine l = pmline::receivedFile("Ann", folder + u'/' + name, name, {});
      l.kept = KeptFile::keep(folder + u'/' + name);
      if (slowKept.isEmpty() && l.kept) slowKept = l.kept->path();
      Q_EMIT pm->link(slot)->lineAdded(l);
    };
    line(QStringLiteral("slow.jpg"));
    for (int i = 0; i < 3; ++i) {
      home.writeFile("downloaded/big.jpg", pictureBytes(QSize(3000, 2000), Qt::gray, "jpeg", true));
      line(QStringLiteral("big.jpg"));
    }
    pm->view(slot)->flush();
    QFile::remove(folder + "/big.jpg");
    const pid_t busy = decoderReading(slowKept);
    ASSERT_NE(busy, 0) << e.what;
    ASSERT_EQ(kept(), 4) << e.what;
    e.end();
    EXPECT_TRUE(waitUntil([&] { return kept() == 0; })) << e.what << ": kept bytes left";
    EXPECT_TRUE(waitUntil([&] { return decoderPid() != busy; })) << e.what << ": the decode goes on";
    // The next picture decodes, in the window made again where the close
    // deleted it.
    if (!pm) makeWindow();
    ASSERT_NO_FATAL_FAILURE(showAnnsConversation(QSize(600, 900), &slot));
    home.writeFile("downloaded/after.png", pictureBytes(QSize(30, 20), Qt::red, "png"));
    Q_EMIT pm->link(slot)->lineAdded(pmline::receivedFile("Ann", folder + "/after.png", "after.png", {30, 20}));
    pm->view(slot)->flush();
    EXPECT_EQ(decodedPicture(pm->view(slot), lineAddress(pm->view(slot), folder + "/after.png"), 30000).size(),
              QSize(30, 20))
        << e.what;
    pm->ClearCurrent();
  }
}

// While a file goes out, the window at the width it opens with lays the
// toolbar's row out again when the figures change, and then leaves it at
// rest, whatever the figures and the file's name; the figures show whole,
// and a name too long for the room they leave is shortened in its middle.
TEST_F(PmWindow, TheToolbarRowRestsBetweenTheFiguresOfASend) {
  pm->OpenPMTab(QStringLiteral("Ann"));
  pm->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(pm));
  ASSERT_EQ(pm->width(), 454) << "the width the window opens with";
  LinkToolbar *toolbar = pm->toolbar();
  toolbar->showLook(toolbarLook(LinkState::Close, TransferState::Sending, IdleWording::Send));
  const QString names[] = {"photo.jpg", "big file.iso", "200mb.bin", "a.zip",
                           "holiday photos from the summer of 2026 final.zip"};
  const TransferCounters seconds[] = {
      {2600000, 209715200, 0, 2600000},             // a partner who reads nothing
      {30000000, 209715200, 130000, 30000000},      // one who reads 128 KiB a second
      {150000000, 209715200, 60000000, 150000000},  // a fast one
  };
  for (const QString &name : names) {
    for (const TransferCounters &second : seconds) {
      const ProgressText text = progressText(second, " (" + name + ")");
      const std::string what = text.whole().toStdString();
      toolbar->showProgress(second, text, {}, {});
      // The new figures may take the bars a new width: one relayout.
      for (int turn = 0; turn < 5; ++turn) QTest::qWait(1);
      RowWatch watch(toolbar->outText(), toolbar);
      for (int turn = 0; turn < 50; ++turn) QTest::qWait(1);
      EXPECT_EQ(watch.resizes, 0) << what;
      EXPECT_EQ(watch.layouts, 0) << what;

      const QString shown = toolbar->outText()->text();
      const QString extension = name.mid(name.lastIndexOf(u'.'));
      EXPECT_TRUE(shown.startsWith(text.figures + " (" + name.left(1)) && shown.endsWith(extension + ")"))
          << shown.toStdString();
      if (name.startsWith("holiday")) {
        EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026") + extension + ")")) << shown.toStdString();
      }
    }
  }
}

}  // namespace

#include "chatpm_uitest.moc"

TEST_F(PmWindow, TheSmileyPickerSendsToTheSelectedPartnerWithAnEchoAndInsertsIntoTheAimedInput) {
  pm->OpenPMTab(QStringLiteral("Ann"));
  const int annSlot = slotOf(QStringLiteral("Ann"));
  pm->OpenPMTab(QStringLiteral("Bob"));
  // Sent to the partner of the selected tab, whatever tab the picker was aimed at.
  ASSERT_TRUE(pm->SendSmiley(QStringLiteral(";12")));
  EXPECT_EQ(sentPms(), QList<QByteArray>{"Bob:;12"});
  EXPECT_TRUE(text("Bob").contains("Me:")) << text("Bob").toStdString();
  pm->input(annSlot)->setPlainText(QStringLiteral("hi"));
  pm->InsertIntoInput(annSlot, QStringLiteral(";7"));
  EXPECT_EQ(pm->input(annSlot)->toPlainText(), QStringLiteral("hi;7"));
  EXPECT_EQ(pm->input(annSlot)->textCursor().position(), 4);
}
