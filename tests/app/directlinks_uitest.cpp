// Direct links between members' clients through the built stand-in server:
// each client is the program's own registry, connection parts and
// private-message window, offscreen, driven through the window's toolbar,
// menus, dialogs and drops. Each member keeps received files in a
// "downloaded" folder of its own.
#include "app/connectionparts.h"
#include "app/consolehandlers.h"
#include "app/windowregistry.h"
#include "connection/outrooms.h"
#include "connection/outsession.h"
#include "connection/savedaccounts.h"
#include "connection/secretstore.h"
#include "connection/windows/chatlogin.h"
#include "directconnect/directconnection.h"
#include "directconnect/fileframe.h"
#include "directconnect/peersocket.h"
#include "directconnect/windows/chatcapturerectangle.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "foundation/windows/chatconfig.h"
#include "mainwindow/buddyrecords.h"
#include "mainwindow/windows/chatmain.h"
#include "privatemessages/windows/chatpm.h"
#include "privatemessages/windows/conversationview.h"
#include "privatemessages/windows/linktoolbar.h"
#include "support/filebytes.h"
#include "support/memberclient.h"
#include "support/scaledclock.h"
#include "support/standinprocess.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/ui/decodedpicture.h"
#include "support/ui/rowwatch.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {




// One member's client, its password in the keyring.
struct Member : MemberClient {
  QString downloads;

  Member(const QString &nick, const QString &password) : MemberClient(nick, password) { start(); }

  // Logs in, then makes the (still hidden, empty) private-message window
  // again over a data folder of the member's own, so the two clients of
  // one test never share a "downloaded" folder.
  bool logIn(const QString &dataFolder) {
    if (!pickAccount()) return false;
    windows->login()->loginButton()->click();
    if (!waitUntil([this] { return session.LoggedIn && windows->loadedPM() != nullptr; })) return false;
    delete windows->loadedPM();
    const QByteArray shared = qgetenv("TAVEMO_HOME");
    qputenv("TAVEMO_HOME", dataFolder.toUtf8());
    windows->pm();
    qputenv("TAVEMO_HOME", shared);
    downloads = QDir(dataFolder).filePath(QStringLiteral("downloaded"));
    return true;
  }

  ChatPM *pm() const { return windows->loadedPM(); }
  LinkToolbar *toolbar() const { return pm()->toolbar(); }
  int slotOf(const QString &partner) const {
    if (!pm()) return 0;
    const int position = pm()->tabs().find(partner);
    return position < 0 ? 0 : pm()->tabs().at(position).slot;
  }
  DirectConnection *link(const QString &partner) const {
    const int slot = slotOf(partner);
    return slot ? pm()->link(slot) : nullptr;
  }
  LinkState state(const QString &partner) const {
    DirectConnection *l = link(partner);
    return l ? l->linkState() : LinkState::Connect;
  }
  bool linked(const QString &partner) const {
    DirectConnection *l = link(partner);
    return l && l->linkState() == LinkState::Close && l->transferState() == TransferState::SendFile &&
           l->socketState() == SocketState::kConnected;
  }
  QString conversation(const QString &partner) const {
    ConversationView *v = pm()->view(slotOf(partner));
    v->flush();
    QStringList lines = v->toPlainText().split(u'\n');
    for (QString &l : lines) l = l.simplified();
    return lines.join(u'\n');
  }
  bool says(const QString &partner, const QString &text) const {
    return slotOf(partner) && conversation(partner).contains(text);
  }
  QString status() const { return pm()->statusText()->text(); }
  // The link codes this member's windows sent, as "partner:code:argument".
  QStringList linkSignals() const {
    QStringList out;
    for (const OutMessage &m : windowsSend.sent)
      if (m.type == 2 && m.subtype == 15) out << QString::fromLatin1(m.payload);
    return out;
  }
  QMessageBox *box() const { return pm() ? pm()->findChild<QMessageBox *>() : nullptr; }

  // The member picks `path` in the file dialog the send button opens.
  bool sendThroughDialog(const QString &path) {
    toolbar()->sendButton()->click();
    QFileDialog *dialog = nullptr;
    const auto open = [&] {
      for (QFileDialog *d : pm()->findChildren<QFileDialog *>())
        if (d->isVisible()) dialog = d;
      return dialog != nullptr;
    };
    if (!waitUntil(open)) return false;
    // What the dialog says when the member double-clicks the file.
    Q_EMIT dialog->fileSelected(path);
    dialog->close();
    return true;
  }
  // The member drops files from the desktop on the conversation's input box.
  bool drop(const QStringList &paths) {
    QWidget *target = pm()->input(pm()->selectedSlot())->viewport();
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &p : paths) urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
  }
};

class DirectLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(server.port(), 0) << server.output().toStdString();
    ASSERT_EQ(seed({"--port", QString::number(server.port()), "--account", "Alice", "--account", "Bob",
                    "--account", "Carol"}),
              0);
    alice = std::make_unique<Member>(QStringLiteral("Alice"), QStringLiteral("alice-pass"));
    bob = std::make_unique<Member>(QStringLiteral("Bob"), QStringLiteral("bob-pass"));
    ASSERT_TRUE(alice->logIn(home.path("alice"))) << server.output().toStdString();
    ASSERT_TRUE(bob->logIn(home.path("bob"))) << server.output().toStdString();
    // The server has Bob signed on once Alice's buddy list shows him online
    // (in a room or not, as his on-join commands go).
    ASSERT_TRUE(waitUntil([&] {
      const BuddyModel::Buddy *b = alice->windows->main()->buddies().findBuddy(QStringLiteral("Bob"));
      return b && b->picture != buddy::Offline;
    })) << server.output().toStdString();
    // Ports of this test program's own, below the ephemeral ones: tests
    // running side by side would otherwise listen on each other's ports,
    // and a connection meant to be refused could reach another test.
    const int first = 20000 + int(QCoreApplication::applicationPid() % 400) * 25;
    for (Member *m : {alice.get(), bob.get()}) {
      m->settings.lower_range = QString::number(first);
      m->settings.upper_range = QString::number(first + 24);
    }
    alice->pm()->OpenPMTab(QStringLiteral("Bob"));
  }
  void TearDown() override {
    alice.reset();
    bob.reset();
    carol.reset();
  }

  // Alice asks from the link picture; Bob takes the offer with a click on
  // the link text.
  void linkUp() {
    alice->toolbar()->linkButton()->click();
    ASSERT_TRUE(waitUntil([&] { return bob->state("Alice") == LinkState::Accept; }))
        << server.output().toStdString();
    ASSERT_EQ(bob->pm()->SelectedPartner(), "Alice");
    QTest::mouseClick(bob->toolbar()->linkText(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return alice->linked("Bob") && bob->linked("Alice"); }));
  }

  // Alice sends `path` and Bob's copy arrives whole.
  void expectArrives(const QString &path, const QString &name) {
    const QString received = QDir(bob->downloads).filePath(name);
    // The conversation shows it once it is whole on disk.
    EXPECT_TRUE(
        waitUntil([&] { return QFileInfo::exists(received) && bob->pm()->writtenFiles().contains(received); }, 30000))
        << name.toStdString() << "\n"
        << bob->conversation("Alice").toStdString();
    EXPECT_EQ(fileSha256(received), fileSha256(path)) << name.toStdString();
    EXPECT_TRUE(waitUntil([&] { return alice->linked("Bob"); }, 30000)) << "the sender is ready again";
  }

  // Alice sends a picture of one colour; Bob's view of their conversation,
  // once it has arrived.
  ConversationView *pictureArrives(const QString &name, QSize size, const QColor &colour) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    const QString path = sources.filePath(name);
    if (!picture.save(path) || !alice->sendThroughDialog(path)) return nullptr;
    expectArrives(path, name);
    ConversationView *view = bob->pm()->view(bob->slotOf("Alice"));
    // Shown once decoded.
    view->flush();
    for (const QUrl &url : pictureAddresses(view)) decodedPicture(view, url);
    return view;
  }

  // Carol offers Alice a link on `trap`, a port of the test's own, and
  // Alice takes it: the other end of Alice's link, or null.
  QTcpSocket *carolsRawLink(QTcpServer &trap) {
    carol = std::make_unique<Member>(QStringLiteral("Carol"), QStringLiteral("carol-pass"));
    if (!carol->logIn(home.path("carol")) || !trap.listen(QHostAddress::LocalHost, 0)) return nullptr;
    carol->windowsSend.SendPacket(
        out::DirectSignal(QStringLiteral("Alice"), out::LinkCode::Offer, QString::number(trap.serverPort())));
    if (!waitUntil([&] { return alice->state("Carol") == LinkState::Accept; })) return nullptr;
    alice->pm()->OpenPMTab(QStringLiteral("Carol"));
    alice->toolbar()->linkButton()->click();
    if (!waitUntil([&] { return trap.hasPendingConnections() && alice->linked("Carol"); })) return nullptr;
    return trap.nextPendingConnection();
  }

  TempHome home;
  StandinProcess server{QStringLiteral(STANDIN_PROGRAM)};
  QTemporaryDir sources;
  std::unique_ptr<Member> alice;
  std::unique_ptr<Member> bob;
  std::unique_ptr<Member> carol;
};

TEST_F(DirectLinks, RequestAcceptAndCloseShowOnBothToolbarsAndStatusBars) {
  ChatPM *a = alice->pm();
  EXPECT_EQ(alice->toolbar()->linkText()->text(), "- Connect to Send Files/Pictures..");
  EXPECT_EQ(alice->status(), "Status: Connection Closed");
  EXPECT_FALSE(alice->toolbar()->sendButton()->isVisible());
  EXPECT_FALSE(bob->pm()->isVisible());

  alice->toolbar()->linkButton()->click();
  ASSERT_TRUE(waitUntil([&] { return bob->state("Alice") == LinkState::Accept; }));
  const int port = alice->link("Bob")->localPort();
  EXPECT_EQ(alice->linkSignals(), QStringList{"Bob:1:" + QString::number(port)});
  EXPECT_EQ(alice->status(), QString("Status: Listening: (%1)").arg(port));
  EXPECT_EQ(alice->toolbar()->linkText()->text(), "- Cancel Direct Connection..");
  EXPECT_EQ(alice->toolbar()->look().linkPicture, LinkPicture::kPending);
  EXPECT_TRUE(
      alice->says("Bob", QString("Alice: ** Requesting Direct Connection.. Port: [%1] **").arg(port)));

  // The offer opened Bob's window on Alice's conversation; its picture blinks.
  ChatPM *b = bob->pm();
  EXPECT_TRUE(b->isVisible());
  EXPECT_EQ(b->SelectedPartner(), "Alice");
  EXPECT_EQ(bob->link("Alice")->offerAddress(), QString("127.0.0.1:%1").arg(port));
  EXPECT_TRUE(bob->says("Alice", "Alice: ** Would like to Directly Connect.. **"));
  EXPECT_EQ(bob->toolbar()->linkText()->text(), "- Accept Direct Connection..");
  EXPECT_TRUE(waitUntil([&] { return bob->toolbar()->look().linkPicture == LinkPicture::kOfferBlink; }));
  EXPECT_TRUE(waitUntil([&] { return bob->toolbar()->look().linkPicture == LinkPicture::kPending; }));

  QTest::mouseClick(bob->toolbar()->linkText(), Qt::LeftButton);
  EXPECT_EQ(bob->linkSignals(), QStringList{"Alice:5:0"});
  EXPECT_TRUE(bob->says("Alice", QString("Bob: ** Establishing Connection.. Port: [%1] **").arg(port)));
  ASSERT_TRUE(waitUntil([&] { return alice->linked("Bob") && bob->linked("Alice"); }));
  EXPECT_TRUE(waitUntil([&] { return alice->says("Bob", "Bob: ** Attempting Direct Connection.. **"); }));
  EXPECT_TRUE(alice->says("Bob", "Direct Connection: Connection Established!"));
  EXPECT_TRUE(bob->says("Alice", "Direct Connection: Connection has been established!"));
  for (Member *m : {alice.get(), bob.get()}) {
    LinkToolbar *t = m->toolbar();
    EXPECT_FALSE(t->linkText()->isVisible()) << m->nick.toStdString();
    EXPECT_EQ(t->look().linkPicture, LinkPicture::kConnected);
    for (QWidget *w : {static_cast<QWidget *>(t->sendButton()), static_cast<QWidget *>(t->captureButton()),
                       static_cast<QWidget *>(t->outBar()), static_cast<QWidget *>(t->inBar())})
      EXPECT_TRUE(w->isVisible()) << m->nick.toStdString() << " " << w->objectName().toStdString();
  }
  EXPECT_EQ(alice->status(), QString("Status: Connected! (%1)").arg(port));
  EXPECT_EQ(bob->status(), QString("Status: Connected! (%1)").arg(bob->link("Alice")->localPort()));

  // Another conversation shows its own idle link; coming back shows the link again.
  a->OpenPMTab(QStringLiteral("Carol"));
  EXPECT_FALSE(alice->toolbar()->sendButton()->isVisible());
  EXPECT_EQ(alice->toolbar()->linkText()->text(), "- Connect to Send Files/Pictures..");
  EXPECT_EQ(alice->status(), "Status: Connection Closed");
  a->OpenPMTab(QStringLiteral("Bob"));
  EXPECT_TRUE(alice->toolbar()->sendButton()->isVisible());
  EXPECT_EQ(alice->status(), QString("Status: Connected! (%1)").arg(port));

  // Bob closes it from the tab menu; both sides go back to idle.
  b->ShowTabMenu(QPoint(0, 0));
  QAction *close = b->tabMenu()->findChild<QAction *>("mnuclosecon");
  EXPECT_TRUE(close->isVisible());
  b->tabMenu()->hide();
  close->trigger();
  ASSERT_TRUE(waitUntil([&] {
    return alice->state("Bob") == LinkState::Connect && alice->says("Bob", "Connection Has Been Lost..");
  }));
  EXPECT_TRUE(bob->says("Alice", "Direct Connection: Connection Has Been Lost.."));
  for (Member *m : {alice.get(), bob.get()}) {
    EXPECT_EQ(m->toolbar()->linkText()->text(), "- Connect to Send Files/Pictures..");
    EXPECT_TRUE(m->toolbar()->linkText()->isVisible());
    EXPECT_FALSE(m->toolbar()->sendButton()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return m->status() == "Status: Connection Closed"; }))
        << m->status().toStdString();
  }
  b->ShowTabMenu(QPoint(0, 0));
  EXPECT_FALSE(b->tabMenu()->findChild<QAction *>("mnuclosecon")->isVisible());
  b->tabMenu()->hide();
}

TEST_F(DirectLinks, ACancelAndARefusedConnectionAreToldToTheOtherSide) {
  alice->toolbar()->linkButton()->click();
  ASSERT_TRUE(waitUntil([&] { return bob->state("Alice") == LinkState::Accept; }));
  alice->toolbar()->linkButton()->click();  // cancel
  EXPECT_TRUE(alice->says("Bob", "Alice: ** Direct Connection Canceled.. **"));
  EXPECT_EQ(alice->status(), "Status: Connection Closed");
  ASSERT_TRUE(waitUntil([&] { return bob->state("Alice") == LinkState::Connect; }));
  EXPECT_TRUE(bob->says("Alice", "Alice: ** Canceled Direct Connection Request.. **"));
  EXPECT_EQ(bob->toolbar()->linkText()->text(), "- Connect to Share Files/Pictures..");
  EXPECT_EQ(alice->linkSignals().last(), "Bob:2:0");

  // Bob asks this time, but nothing listens any more when Alice connects.
  bob->toolbar()->linkButton()->click();
  ASSERT_TRUE(waitUntil([&] { return alice->state("Bob") == LinkState::Accept; }));
  bob->link("Alice")->socket()->close();
  alice->toolbar()->linkButton()->click();
  ASSERT_TRUE(waitUntil([&] { return bob->says("Alice", "Your Buddy Could NOT Connect Because:"); }))
      << bob->conversation("Alice").toStdString();
  EXPECT_TRUE(alice->says("Bob", "Direct Connection: ** Error: You Could NOT Connect Because: ("));
  EXPECT_TRUE(alice->linkSignals().last().startsWith("Bob:3:")) << alice->linkSignals().last().toStdString();
  for (Member *m : {alice.get(), bob.get()}) {
    EXPECT_EQ(m->state(m == alice.get() ? "Bob" : "Alice"), LinkState::Connect);
    EXPECT_TRUE(m->toolbar()->linkText()->isVisible());
  }
}

// Whichever side closes the conversation, nothing is left waiting on the
// other: an open link is lost there, a waiting offer or request cancelled.
TEST_F(DirectLinks, ClosingTheTabOfAnOfferOrALinkEndsItForThePartner) {
  // Alice closes her only conversation, and with it the window, on an open link.
  linkUp();
  alice->pm()->closeButton()->click();
  ASSERT_TRUE(waitUntil([&] { return bob->state("Alice") == LinkState::Connect; }));
  EXPECT_TRUE(bob->says("Alice", "Direct Connection: Connection Has Been Lost.."));
  EXPECT_TRUE(waitUntil([&] { return bob->status() == "Status: Connection Closed"; }));

  // Bob asks; Alice's window comes back with the offer, and she closes it.
  bob->toolbar()->linkButton()->click();
  ASSERT_TRUE(waitUntil([&] { return alice->pm() && alice->state("Bob") == LinkState::Accept; }));
  ASSERT_EQ(bob->status(), QString("Status: Listening: (%1)").arg(bob->link("Alice")->localPort()));
  alice->pm()->closeButton()->click();
  ASSERT_TRUE(waitUntil([&] { return bob->state("Alice") == LinkState::Connect; }))
      << bob->conversation("Alice").toStdString();
  EXPECT_TRUE(bob->says("Alice", "Alice: ** Canceled Direct Connection Request.. **"));
  EXPECT_EQ(bob->link("Alice")->socketState(), SocketState::kClosed) << "Bob no longer listens";
  EXPECT_TRUE(waitUntil([&] { return bob->status() == "Status: Connection Closed"; }));
  EXPECT_EQ(bob->toolbar()->linkText()->text(), "- Connect to Share Files/Pictures..");

  // Bob's request goes with the tab he closes while it waits; Carol's stays.
  bob->pm()->OpenPMTab(QStringLiteral("Carol"));
  bob->pm()->OpenPMTab(QStringLiteral("Alice"));
  bob->toolbar()->linkButton()->click();
  ASSERT_TRUE(waitUntil([&] { return alice->pm() && alice->state("Bob") == LinkState::Accept; }));
  bob->pm()->closeButton()->click();
  ASSERT_EQ(bob->pm()->SelectedPartner(), "Carol");
  ASSERT_TRUE(waitUntil([&] { return alice->state("Bob") == LinkState::Connect; }));
  EXPECT_TRUE(alice->says("Bob", "Bob: ** Canceled Direct Connection Request.. **"));
  EXPECT_EQ(bob->linkSignals().last(), "Alice:2:0");
}

TEST_F(DirectLinks, ARequestNobodyAnswersEndsAfterItsTimeWithALineOnBothSides) {
  ScaledClock fast(0.05);  // the two minutes in 6 s
  QElapsedTimer waited;
  waited.start();
  alice->toolbar()->linkButton()->click();
  ASSERT_TRUE(waitUntil([&] { return bob->state("Alice") == LinkState::Accept; }));
  ASSERT_TRUE(waitUntil([&] { return alice->state("Bob") == LinkState::Connect; }, 15000));
  // A coarse timer may fire up to 5% early.
  EXPECT_GE(waited.elapsed(), Clock::interval(DirectConnection::kOfferTimeoutMs) * 9 / 10);
  EXPECT_TRUE(alice->says("Bob", "Alice: ** No Answer: Direct Connection Request Timed Out.. **"))
      << alice->conversation("Bob").toStdString();
  EXPECT_EQ(alice->link("Bob")->socketState(), SocketState::kClosed);
  EXPECT_EQ(alice->toolbar()->linkText()->text(), "- Connect to Send Files/Pictures..");
  EXPECT_EQ(alice->linkSignals().last(), "Bob:2:0");
  ASSERT_TRUE(waitUntil([&] { return bob->state("Alice") == LinkState::Connect; }));
  EXPECT_TRUE(bob->says("Alice", "Alice: ** Canceled Direct Connection Request.. **"));
  EXPECT_FALSE(waitUntil([&] { return bob->link("Alice")->transferState() != TransferState::Connect; }, 300))
      << "the offer no longer blinks";
}

// The send dialog starts in the member's home folder, then where the last
// file sent came from.
TEST_F(DirectLinks, TheSendDialogOpensInTheHomeFolderThenInTheLastFolderUsed) {
  linkUp();
  const auto dialogFolder = [&]() -> QString {
    alice->toolbar()->sendButton()->click();
    QFileDialog *dialog = nullptr;
    const bool open = waitUntil([&] {
      for (QFileDialog *d : alice->pm()->findChildren<QFileDialog *>())
        if (d->isVisible()) dialog = d;
      return dialog != nullptr;
    });
    if (!open) return QStringLiteral("no dialog");
    const QString folder = dialog->directory().absolutePath();
    dialog->reject();
    waitUntil([&] { return !dialog->isVisible(); });
    return folder;
  };
  EXPECT_EQ(dialogFolder(), QDir(QDir::homePath()).absolutePath());
  ASSERT_TRUE(QDir(sources.path()).mkpath("holiday"));
  const QString path = sources.filePath("holiday/notes.txt");
  ASSERT_TRUE(writeFile(path, "sand and sea"));
  ASSERT_TRUE(alice->sendThroughDialog(path));
  expectArrives(path, "notes.txt");
  EXPECT_EQ(dialogFolder(), QFileInfo(path).absolutePath());
  // A folder gone since: home again.
  ASSERT_TRUE(QDir(QFileInfo(path).absolutePath()).removeRecursively());
  EXPECT_EQ(dialogFolder(), QDir(QDir::homePath()).absolutePath());
}

TEST_F(DirectLinks, WithTheFirstPortBusyTheNextIsAnnouncedAndWithNoneFreeTheSettingsOpen) {
  // Three free ports in a row; the first is taken by another program.
  quint16 first = 0;
  std::unique_ptr<QTcpServer> busy;
  for (int attempt = 0; attempt < 50 && !busy; ++attempt) {
    auto probe = std::make_unique<QTcpServer>();
    if (!probe->listen(QHostAddress::AnyIPv4, 0) || probe->serverPort() > 65000) continue;
    QTcpServer next1, next2;
    if (next1.listen(QHostAddress::AnyIPv4, probe->serverPort() + 1) &&
        next2.listen(QHostAddress::AnyIPv4, probe->serverPort() + 2)) {
      first = probe->serverPort();
      busy = std::move(probe);
    }
  }
  ASSERT_TRUE(busy);
  alice->settings.lower_range = QString::number(first);
  alice->settings.upper_range = QString::number(first + 2);
  alice->toolbar()->linkButton()->click();
  ASSERT_TRUE(waitUntil([&] { return bob->state("Alice") == LinkState::Accept; }));
  EXPECT_EQ(alice->linkSignals(), QStringList{QString("Bob:1:%1").arg(first + 1)});
  EXPECT_EQ(bob->link("Alice")->offerAddress(), QString("127.0.0.1:%1").arg(first + 1));
  alice->toolbar()->linkButton()->click();  // cancel

  alice->settings.upper_range = QString::number(first);
  alice->toolbar()->linkButton()->click();
  ASSERT_TRUE(waitUntil([&] { return alice->box() != nullptr; }));
  EXPECT_EQ(alice->box()->windowTitle(), "No Free Port Found for Connection");
  EXPECT_EQ(alice->box()->text(), "Cannot find free port within Port Range, Check Configuration Settings");
  EXPECT_EQ(alice->state("Bob"), LinkState::Connect);
  alice->box()->accept();
  ChatConfig *config = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    config = qobject_cast<ChatConfig *>(alice->windows->toolWindow(ToolWindow::Config, false));
    return config && config->isVisible();
  }));
  EXPECT_EQ(config->currentPage(), 4);
  EXPECT_EQ(alice->linkSignals().size(), 2) << "the request and its cancel";
}

TEST_F(DirectLinks, AnIntruderConnectingFirstIsRefusedAndThePartnerGetsIn) {
  alice->toolbar()->linkButton()->click();
  ASSERT_TRUE(waitUntil([&] { return bob->state("Alice") == LinkState::Accept; }));
  QTcpSocket intruder;
  ASSERT_TRUE(intruder.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
  intruder.connectToHost(QHostAddress::LocalHost, alice->link("Bob")->localPort());
  ASSERT_TRUE(waitUntil([&] { return intruder.state() == QAbstractSocket::ConnectedState; }));
  ASSERT_TRUE(waitUntil([&] { return alice->link("Bob")->socket()->waitingCount() == 1; }));
  EXPECT_EQ(alice->state("Bob"), LinkState::Cancel) << "the intruder took nothing yet";

  QTest::mouseClick(bob->toolbar()->linkButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return alice->linked("Bob") && bob->linked("Alice"); }));
  EXPECT_TRUE(waitUntil([&] { return intruder.state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_TRUE(alice->log.text().contains("Refused a direct connection from 127.0.0.2"))
      << alice->log.text().toStdString();

  // The link is Bob's: a file crosses it.
  const QString path = sources.filePath("after.bin");
  ASSERT_TRUE(writeFile(path, patterned(5000, 7)));
  ASSERT_TRUE(alice->sendThroughDialog(path));
  expectArrives(path, "after.bin");
}

TEST_F(DirectLinks, FilesOfEverySizeCrossIntactThroughTheDialogAndDrops) {
  linkUp();
  // An empty file is refused with its box; nothing is sent.
  const QString empty = sources.filePath("empty.txt");
  ASSERT_TRUE(writeFile(empty, {}));
  ASSERT_TRUE(alice->sendThroughDialog(empty));
  ASSERT_TRUE(waitUntil([&] { return alice->box() != nullptr; }));
  EXPECT_EQ(alice->box()->text(), "The File is Empty...");
  alice->box()->accept();
  EXPECT_TRUE(alice->linked("Bob"));

  struct Case {
    qint64 size;
    bool dropped;
  };
  const Case cases[] = {{1, false}, {2047, true}, {2048, false}, {2049, true}, {50 * 1024 * 1024, false}};
  int n = 0;
  for (const Case &c : cases) {
    const QString name = QString("file%1.bin").arg(c.size);
    const QString path = sources.filePath(name);
    ASSERT_TRUE(writeFile(path, patterned(c.size, ++n)));
    if (c.dropped)
      ASSERT_TRUE(alice->drop({path}));
    else
      ASSERT_TRUE(alice->sendThroughDialog(path));
    if (c.size > 1024 * 1024) {
      ASSERT_TRUE(waitUntil([&] { return alice->link("Bob")->transferState() == TransferState::Sending; }));
      EXPECT_EQ(alice->toolbar()->look().sendPicture, LinkPicture::kSending);
    }
    expectArrives(path, name);
    EXPECT_TRUE(alice->says("Bob", "Alice: " + name));
    EXPECT_TRUE(bob->says("Alice", "Alice: " + name));
  }
  EXPECT_EQ(alice->toolbar()->look().sendPicture, LinkPicture::kSendFile);
  EXPECT_EQ(QDir(bob->downloads).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(std::size(cases)))
      << "no spool is left behind";

  // Bob sends back the other way while he also receives.
  const QString back = sources.filePath("back.bin");
  ASSERT_TRUE(writeFile(back, patterned(300000, 99)));
  ASSERT_TRUE(bob->drop({back}));
  EXPECT_TRUE(
      waitUntil([&] { return fileSha256(QDir(alice->downloads).filePath("back.bin")) == fileSha256(back); }));

  // Two files at once, or a folder, are refused with their boxes.
  struct Refusal {
    QStringList paths;
    const char *text;
  };
  ASSERT_TRUE(QDir(sources.path()).mkdir("folder"));
  // A name Bob's program would refuse: 52 characters before its first dot.
  const QString unreceivable = sources.filePath("holiday photos from the summer of 2026 final version.zip");
  ASSERT_TRUE(writeFile(unreceivable, patterned(3000, 7)));
  const Refusal refusals[] = {
      {{sources.filePath("file1.bin"), sources.filePath("file2047.bin")},
       "You may only drag 1 file at a time"},
      {{sources.filePath("folder")}, "Directories can't be transfered"},
      {{unreceivable},
       "Your partner's program cannot receive a file named \"holiday photos from the summer of 2026 final "
       "version.zip\": the part before its first \".\" has 52 characters, and at most 50 are taken.\n\n"
       "Rename the file and send it again."},
  };
  for (const Refusal &r : refusals) {
    EXPECT_TRUE(alice->drop(r.paths));
    ASSERT_TRUE(waitUntil([&] { return alice->box() != nullptr; })) << r.text;
    EXPECT_EQ(alice->box()->text(), r.text);
    delete alice->box();
  }
  EXPECT_TRUE(alice->linked("Bob"));
  EXPECT_FALSE(alice->says("Bob", "final version.zip")) << "nothing shows as sent";

  // A click on the send picture while a file goes out aborts it on both
  // sides; the next file arrives clean.
  const QString big = sources.filePath("file52428800.bin");
  ASSERT_TRUE(alice->sendThroughDialog(big));
  ASSERT_EQ(alice->link("Bob")->transferState(), TransferState::Sending);
  alice->toolbar()->sendButton()->click();
  EXPECT_EQ(alice->toolbar()->look().sendPicture, LinkPicture::kAbortPending);
  ASSERT_TRUE(waitUntil([&] { return bob->says("Alice", "Alice: ** File Transfer Aborted **"); }, 30000));
  EXPECT_TRUE(alice->says("Bob", "Alice: ** File Transfer Aborted **"));
  EXPECT_TRUE(waitUntil([&] { return alice->linked("Bob"); }));
  EXPECT_EQ(alice->toolbar()->look().sendPicture, LinkPicture::kSendFile);
  QFile::remove(QDir(bob->downloads).filePath("file2049.bin"));
  ASSERT_TRUE(alice->drop({sources.filePath("file2049.bin")}));
  expectArrives(sources.filePath("file2049.bin"), "file2049.bin");
  EXPECT_EQ(QDir(bob->downloads).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(std::size(cases)))
      << "the aborted frame left no spool";
  EXPECT_EQ(fileSha256(QDir(bob->downloads).filePath("file52428800.bin")), fileSha256(big))
      << "nor touched the earlier copy of its file";

  // Without a link a dropped file is neither sent nor typed into the box.
  alice->toolbar()->linkButton()->click();  // close
  ASSERT_TRUE(waitUntil([&] { return bob->state("Alice") == LinkState::Connect; }));
  EXPECT_FALSE(alice->drop({back}));
  EXPECT_EQ(alice->pm()->input(alice->pm()->selectedSlot())->toPlainText(), "");
}

TEST_F(DirectLinks, APictureIsShownInlineOnBothSides) {
  linkUp();
  const QColor colour(200, 30, 160);
  ConversationView *view = pictureArrives("sky photo.png", QSize(500, 300), colour);
  ASSERT_NE(view, nullptr);
  const QString path = sources.filePath("sky photo.png");

  // Wider than 400 pixels: shown 400 wide, from the file this client wrote.
  const QString received = QDir(bob->downloads).filePath("sky photo.png");
  const QUrl url = QUrl::fromLocalFile(received);
  EXPECT_EQ(decodedPicture(view, url).size(), QSize(400, 240));
  view->flush();
  view->scrollToEnd();
  const QImage shown = view->grab().toImage();
  int hits = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) hits += shown.pixelColor(x, y) == colour;
  EXPECT_GT(hits, 400 * 50) << "the picture itself is on Bob's screen";
  ConversationView *own = alice->pm()->view(alice->slotOf("Bob"));
  EXPECT_EQ(decodedPicture(own, QUrl::fromLocalFile(path)).size(), QSize(400, 240))
      << "the sender sees what it sent";
}

// The end of the conversation as the view shows it.
QImage shownEnd(ConversationView *view) {
  view->flush();
  view->scrollToEnd();
  return view->viewport()->grab().toImage();
}

// The widest run of `colour` in one row of the view as it is on screen.
int shownWidth(ConversationView *view, const QColor &colour) {
  const QImage shown = shownEnd(view);
  int widest = 0;
  for (int y = 0; y < shown.height(); ++y) {
    int run = 0;
    for (int x = 0; x < shown.width(); ++x) {
      run = shown.pixelColor(x, y) == colour ? run + 1 : 0;
      widest = std::max(widest, run);
    }
  }
  return widest;
}

// A picture wider than the room its line leaves is shown narrower still, so
// the view never scrolls sideways; where there is room the 400-pixel rule
// holds, and the picture follows the window's width both ways.
TEST_F(DirectLinks, AWidePictureFitsTheViewAtEveryWidth) {
  linkUp();
  const QColor colour(20, 190, 40);
  ConversationView *view = pictureArrives("wide.png", QSize(640, 480), colour);
  ASSERT_NE(view, nullptr);
  ChatPM *pm = bob->pm();
  const auto fits = [&] {
    view->flush();
    QApplication::processEvents();
    return view->horizontalScrollBar()->maximum() == 0;
  };
  const struct {
    int windowWidth;  // 0: as the window opened
    bool ruleWidth;   // room for the whole 400 pixels
  } widths[] = {{0, false}, {900, true}, {320, false}, {700, true}};
  for (const auto &w : widths) {
    if (w.windowWidth) pm->resize(w.windowWidth, pm->height());
    EXPECT_TRUE(waitUntil(fits)) << w.windowWidth << ": sideways by "
                                 << view->horizontalScrollBar()->maximum();
    const int shown = shownWidth(view, colour);
    if (w.ruleWidth)
      EXPECT_EQ(shown, 400) << w.windowWidth;
    else
      EXPECT_TRUE(shown > 100 && shown < std::min(400, view->viewport()->width()))
          << w.windowWidth << ": " << shown;
  }
}

// The tallest band of empty rows in the view as shown, from its first line
// down to the last row that shows `colour`.
int widestBlankBand(ConversationView *view, const QColor &colour) {
  const QImage shown = shownEnd(view);
  const QRgb background = shown.pixel(1, shown.height() - 2);
  int last = -1;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (shown.pixelColor(x, y) == colour) last = y;
  int band = 0, widest = 0;
  bool begun = false;
  for (int y = 0; y <= last; ++y) {
    bool blank = true;
    for (int x = 0; blank && x < shown.width(); ++x) blank = shown.pixel(x, y) == background;
    begun = begun || !blank;
    band = blank && begun ? band + 1 : 0;
    widest = std::max(widest, band);
  }
  return widest;
}

// A picture's line reads as one line whatever the window's width: the nick
// stands beside the picture, with no empty band above the nick or between
// it and the picture.
TEST_F(DirectLinks, APicturesLineHasNoEmptyBandAroundTheNick) {
  linkUp();
  const QColor colour(40, 90, 200);
  ConversationView *view = pictureArrives("lake.png", QSize(500, 300), colour);
  ASSERT_NE(view, nullptr);
  ChatPM *pm = bob->pm();
  // Tall enough for the whole line; wide enough for the picture and the nick,
  // for the picture alone, and for less than the picture.
  for (const int width : {800, 460, 360}) {
    pm->resize(width, 900);
    QApplication::processEvents();
    const int lineHeight = view->fontMetrics().height();
    EXPECT_LT(widestBlankBand(view, colour), 2 * lineHeight) << width;
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0) << width;
  }
}

// The screen as the capture freezes it in these tests: red left of x = 200,
// blue from there on.
QPixmap testScreen(const QSize &size) {
  QPixmap p(size);
  QPainter painter(&p);
  painter.fillRect(QRect(0, 0, 200, size.height()), QColor(220, 20, 20));
  painter.fillRect(QRect(200, 0, size.width() - 200, size.height()), QColor(20, 20, 220));
  return p;
}

bool near(const QColor &a, const QColor &b) {
  return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
         std::abs(a.blue() - b.blue()) < 40;
}

TEST_F(DirectLinks, ScreenshotsGoFromAliceToBobAndShowInline) {
  linkUp();
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();

  // The left button keeps the conversation in the picture; a dragged
  // rectangle goes out.
  alice->toolbar()->captureButton()->click();
  ChatCaptureRectangle *overlay = alice->windows->loadedCapture();
  ASSERT_NE(overlay, nullptr);
  overlay->setGrabber([screen] { return testScreen(screen); });
  EXPECT_FALSE(alice->pm()->isMinimized());
  ASSERT_TRUE(waitUntil([&] { return overlay->isVisible(); }));
  QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(300, 200));
  QTest::mouseMove(overlay, QPoint(100, 100));
  QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(100, 100));
  const QString first = QDir(alice->downloads).filePath("Alice_ss0.jpg");
  expectArrives(first, "Alice_ss0.jpg");
  const QString received = QDir(bob->downloads).filePath("Alice_ss0.jpg");
  const QImage region(received);
  ASSERT_EQ(region.size(), QSize(200, 100));
  EXPECT_TRUE(near(region.pixelColor(50, 50), QColor(220, 20, 20)));
  EXPECT_TRUE(near(region.pixelColor(150, 50), QColor(20, 20, 220)));
  ConversationView *view = bob->pm()->view(bob->slotOf("Alice"));
  EXPECT_EQ(decodedPicture(view, QUrl::fromLocalFile(received)).size(), QSize(200, 100));

  // The right button minimises the conversation first; F1 sends the whole
  // frozen screen, and the conversation comes back.
  QTest::mouseClick(alice->toolbar()->captureButton(), Qt::RightButton);
  EXPECT_TRUE(alice->pm()->isMinimized());
  overlay = alice->windows->loadedCapture();
  ASSERT_NE(overlay, nullptr);
  overlay->setGrabber([screen] { return testScreen(screen); });
  ASSERT_TRUE(waitUntil([&] { return overlay->isVisible(); }));
  QTest::keyClick(overlay, Qt::Key_F1);
  EXPECT_FALSE(alice->pm()->isMinimized());
  expectArrives(QDir(alice->downloads).filePath("Alice_ss1.jpg"), "Alice_ss1.jpg");
  EXPECT_EQ(QImage(QDir(bob->downloads).filePath("Alice_ss1.jpg")).size(), screen);
}

// Under an X server the real screen is captured: a known pattern on it
// reaches the partner. Fixtures named "OnX11" run only with the x11 tests,
// on a virtual display with a window manager (tests/app/CMakeLists.txt).
class DirectLinksOnX11 : public DirectLinks {};

TEST_F(DirectLinksOnX11, AScreenshotOfTheRealScreenReachesThePartner) {
  ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb")) << "needs an X display";
  linkUp();
  QWidget pattern(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  pattern.setAutoFillBackground(true);
  QPalette p = pattern.palette();
  p.setColor(QPalette::Window, QColor(30, 200, 60));
  pattern.setPalette(p);
  pattern.showFullScreen();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pattern));
  pattern.raise();

  QTest::mouseClick(alice->toolbar()->captureButton(), Qt::RightButton);
  ChatCaptureRectangle *overlay = alice->windows->loadedCapture();
  ASSERT_NE(overlay, nullptr);
  ASSERT_TRUE(waitUntil([&] { return overlay->isVisible(); }));
  QTest::keyClick(overlay, Qt::Key_F1);
  expectArrives(QDir(alice->downloads).filePath("Alice_ss0.jpg"), "Alice_ss0.jpg");
  const QImage shot(QDir(bob->downloads).filePath("Alice_ss0.jpg"));
  EXPECT_EQ(shot.size(), QGuiApplication::primaryScreen()->geometry().size());
  const QPoint middle = shot.rect().center();
  EXPECT_TRUE(near(shot.pixelColor(middle), QColor(30, 200, 60)))
      << shot.pixelColor(middle).name().toStdString();
}

TEST_F(DirectLinks, AHostilePeerCannotWriteOutsideDownloaded) {
  // Carol speaks raw frames on her link.
  QTcpServer trap;
  QTcpSocket *peer = carolsRawLink(trap);
  ASSERT_NE(peer, nullptr) << server.output().toStdString();

  const auto frame = [](const QString &name, const QByteArray &data) {
    return *fileframe::head(name, data.size(), 20) + data + "</data>";
  };
  const QString absolute = sources.filePath("abs.txt");
  const QString bad[] = {"../escape.txt", "..\\escape.txt", absolute, "sub/inner.txt",
                         "C:evil.txt",    ".hidden.txt",    "..",     "noextension"};
  QByteArray all;
  for (const QString &name : bad) all += frame(name, "evil");
  all += frame("a..txt", "dots inside a name are plain characters");
  all += frame("fine.txt", "good");
  peer->write(all);
  const QString fine = QDir(alice->downloads).filePath("fine.txt");
  ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(fine); }))
      << alice->conversation("Carol").toStdString();
  EXPECT_EQ(alice->conversation("Carol").count("Carol: Bad Filename Recieved.."), qsizetype(std::size(bad)));
  EXPECT_EQ(QDir(alice->downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"a..txt", "fine.txt"}));
  for (const QString &outside : {home.path("alice/escape.txt"), home.path("escape.txt"), absolute})
    EXPECT_FALSE(QFileInfo::exists(outside)) << outside.toStdString();
  QDirIterator walk(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (walk.hasNext()) EXPECT_FALSE(walk.next().contains("evil")) << walk.filePath().toStdString();

  // A frame that says it is larger than this client takes ends the link
  // before anything of it is stored.
  const QByteArray huge = bytesOf({'*', 20, 0xff, 0xff, 0xff, 0xf0}) + "<name>big.bin</name><size>";
  peer->write(huge);
  ASSERT_TRUE(waitUntil([&] { return alice->state("Carol") == LinkState::Connect; }));
  EXPECT_TRUE(alice->says("Carol", "PMT Failure")) << alice->conversation("Carol").toStdString();
  EXPECT_TRUE(waitUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_EQ(QDir(alice->downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"a..txt", "fine.txt"}));
}

// A file goes out, in a window of the width it opens with, to a partner
// whose program reads nothing, so the send stays in progress: the row of
// figures is laid out again when they change, once a second, and between
// those changes it rests.
TEST_F(DirectLinks, ASendInProgressLeavesTheToolbarAtRestBetweenItsFigures) {
  ScaledClock slow(1000);  // the once-a-second figures come when the test takes them
  QTcpServer trap;
  QTcpSocket *peer = carolsRawLink(trap);
  ASSERT_NE(peer, nullptr) << server.output().toStdString();
  peer->setReadBufferSize(1);

  ChatPM *pm = alice->pm();
  ASSERT_TRUE(pm->isVisible());
  ASSERT_EQ(pm->width(), 454) << "the width the window opens with";
  const QString big = sources.filePath("big file.iso");
  QFile file(big);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(200 * 1024 * 1024));
  file.close();
  ASSERT_TRUE(alice->sendThroughDialog(big));
  DirectConnection *link = alice->link("Carol");
  ASSERT_TRUE(waitUntil([&] { return link->socket()->bytesToWrite() > 0; }));
  EXPECT_EQ(link->transferState(), TransferState::Sending);

  LinkToolbar *toolbar = alice->toolbar();
  RowWatch watch(toolbar->outText(), toolbar);
  constexpr int kTicks = 3;
  for (int tick = 0; tick < kTicks; ++tick) {
    link->TransferTick();
    for (int turn = 0; turn < 50; ++turn) QTest::qWait(1);
  }
  // At most one new width of the bars for each new set of figures.
  EXPECT_LE(watch.resizes, kTicks);
  EXPECT_LE(watch.layouts, 3 * kTicks);

  const QString shown = toolbar->outText()->text();
  const QString figures = link->outProgress().figures;
  ASSERT_FALSE(figures.isEmpty());
  EXPECT_TRUE(shown.startsWith(figures + " (b") && shown.endsWith(".iso)")) << shown.toStdString();
}

TEST_F(DirectLinks, TheServerTellsTheMemberItsAddressInABox) {
  alice->windowsSend.SendPacket(out::SessionCommand(QStringLiteral("/ip")));
  ASSERT_TRUE(waitUntil([&] { return alice->session.LocalAddress == "2130706433"; }));
  QMessageBox *box = alice->net->console->addressBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->text(), "2130706433");
  EXPECT_EQ(box->windowTitle(), "Tavemo Chat Service");
  EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
}

}  // namespace
