// A member against the stand-in server in its hostile mode: the client as
// the program builds it, offscreen, logs in, opens a conversation and a
// room, and takes every hostile case the server has. It must stay up, answer
// a ping within 1.5 s after each list as long as a frame allows, show
// nothing that runs, loads or links where it should not, write nothing
// outside its folders, and come back after each damaged stream.

#include "app/windowregistry.h"
#include "directconnect/directconnection.h"
#include "foundation/clock.h"
#include "foundation/windows/safebrowser.h"
#include "privatemessages/windows/chatpm.h"
#include "privatemessages/windows/linktoolbar.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/chatview.h"
#include "support/hostilehtml.h"
#include "support/loopwatch.h"
#include "support/memberclient.h"
#include "support/standinprocess.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/ui/viewaudit.h"
#include "support/ui/linkrecorder.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

const QString kMarker = QStringLiteral("FORGED");
const QString kSender = QStringLiteral("Mallory");
const QString kDone = QStringLiteral("hostile run complete");

// One member's client as the program builds it, its password in the
// keyring, with no on-join commands: its rooms are the ones the test opens.
struct Member : MemberClient {
  explicit Member(const QString &nick) : MemberClient(nick, nick.toLower() + QStringLiteral("-pass")) {
    settings.PerformList.clear();
    start();
  }
  ChatRoom *room() const { return windows->loadedRoom(); }
  ChatView *roomView(const QString &name) const {
    const std::optional<int> index = room() ? room()->FindRoomTab(name) : std::nullopt;
    return index ? room()->view(*index) : nullptr;
  }
  bool sees(const QString &name, const QString &part) const {
    if (ChatView *view = roomView(name))
      for (const QString &l : view->page().lines())
        if (l.contains(part)) return true;
    return false;
  }
  int sent(int type, int subtype) const {
    int n = 0;
    for (const OutMessage &m : windowsSend.sent) n += m.type == type && m.subtype == subtype;
    return n;
  }
};

// Every file under a folder, by path relative to it.
std::set<QString> filesUnder(const QString &folder) {
  std::set<QString> out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) out.insert(QDir(folder).relativeFilePath(it.next()));
  return out;
}

// Every view, label and window title the client shows now.
QStringList auditScreen(const QString &smileFolder) {
  QStringList problems;
  for (QWidget *top : QApplication::topLevelWidgets()) {
    QList<QTextEdit *> views = top->findChildren<QTextEdit *>();
    if (auto *self = qobject_cast<QTextEdit *>(top)) views << self;
    for (QTextEdit *view : views) {
      // What the view shows for a picture: its own answer to the name.
      const auto placeholder = [view](const QString &name) {
        const QVariant shown = view->document()->resource(QTextDocument::ImageResource, QUrl(name));
        return shown.value<QImage>() == SafeBrowser::placeholderImage();
      };
      for (const QString &p : htmlaudit::auditDocument(view->document(), kMarker, smileFolder, placeholder))
        problems << top->metaObject()->className() + QStringLiteral(": ") + p;
      if (auto *chat = qobject_cast<ChatView *>(view))
        for (const QString &line : chat->page().lines())
          for (const QString &p : htmlaudit::auditMarkup(line))
            problems << top->metaObject()->className() + QStringLiteral(": ") + p;
    }
    for (QLabel *label : top->findChildren<QLabel *>()) {
      const bool rich = label->textFormat() == Qt::RichText ||
                        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
      if (rich && label->text().contains(kMarker))
        problems << top->metaObject()->className() + QStringLiteral(" shows markup: ") +
                        label->text().left(100);
    }
  }
  return problems;
}

// Clicks every link of every view once, as the member would.
int clickEveryLink() {
  int clicked = 0;
  for (QWidget *top : QApplication::topLevelWidgets()) {
    for (QTextBrowser *view : top->findChildren<QTextBrowser *>()) {
      if (auto *chat = qobject_cast<ChatView *>(view)) chat->flush();
      QList<int> positions;
      for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
          if (it.fragment().charFormat().isAnchor()) positions << it.fragment().position();
      view->resize(600, 400);
      for (int position : positions) {
        QTextCursor cursor(view->document());
        cursor.setPosition(position + 1);
        view->setTextCursor(cursor);
        view->ensureCursorVisible();
        const QPoint at = view->cursorRect(cursor).center() - QPoint(2, 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        ++clicked;
      }
    }
  }
  return clicked;
}

class HostileServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(server.port(), 0) << server.output().toStdString();
    ASSERT_EQ(seed({"--port", QString::number(server.port()), "--account", "Alice"}), 0);
  }
  void TearDown() override { Clock::setScale(1); }
  TempHome home;
  StandinProcess server{QStringLiteral(STANDIN_PROGRAM), {QStringLiteral("--hostile")}};
};

TEST_F(HostileServer, TheClientStaysUpShowsNothingUnsafeWritesNothingOutsideAndComesBack) {
  // Whatever the client hands to the desktop is recorded, not opened.
  LinkRecorder desktop(
      {"http", "https", "ftp", "mailto", "file", "javascript", "vbscript", "data", "tav", "tavlink"});
  Member alice(QStringLiteral("Alice"));
  ASSERT_TRUE(alice.logIn()) << server.output().toStdString();
  const QString cwd = QDir::currentPath();
  const std::set<QString> cwdBefore = filesUnder(cwd);
  const QString outside = QDir(home.path()).absoluteFilePath(QStringLiteral(".."));

  // A conversation with the hostile sender and a room.
  const RunDelays delays;
  alice.windows->pm()->OpenPMTab(kSender);
  QElapsedTimer run;
  run.start();
  alice.windows->JoinRoom(QStringLiteral("Lobby"), RoomDirectory::JoinAsk::Window);
  ASSERT_TRUE(waitUntil([&] { return alice.sees(QStringLiteral("Lobby"), kDone); }, 60000))
      << server.output().toStdString() << "logged in: " << alice.session.LoggedIn << " rooms: "
      << (alice.room() ? alice.room()->RoomCaptions().join(u',').left(300).toStdString() : "none") << "\n"
      << alice.log.text().right(1500).toStdString();
  std::cout << "hostile run: " << run.elapsed() << " ms" << std::endl;

  // After each list as long as a frame allows (as many records as one list
  // message brings in, 32,768), the client answered the server's next ping
  // within 1.5 s of the time it had to itself: about 0.7 s on a quiet
  // machine. The time the machine's other work kept it from a processor
  // does not count.
  const QString output = QString::fromUtf8(server.output());
  static const QRegularExpression timedCases(QStringLiteral("hostile: (\\d+) timed cases"));
  static const QRegularExpression pong(
      QStringLiteral("hostile: pong after (\\d+) ms for (.*) \\(.*; monotonic (\\d+) to (\\d+) ms\\)"));
  const QRegularExpressionMatch cases = timedCases.match(output);
  ASSERT_TRUE(cases.hasMatch()) << output.toStdString();
  int answered = 0;
  for (auto it = pong.globalMatch(output); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const double own = delays.ownMs(m.captured(3).toLongLong(), m.captured(4).toLongLong());
    std::cout << "pong after " << m.captured(1).toStdString() << " ms (" << qint64(own)
              << " ms of the client's own) for " << m.captured(2).toStdString() << std::endl;
    EXPECT_LE(own, 1500) << m.captured(2).toStdString();
    ++answered;
  }
  EXPECT_EQ(answered, cases.captured(1).toInt()) << output.toStdString();

  // Up, logged in, and every failing message left its entry.
  EXPECT_TRUE(alice.session.LoggedIn);
  EXPECT_GT(alice.log.count(), 50) << "truncated messages are reported";
  EXPECT_TRUE(alice.log.text().contains(QStringLiteral("Data: 2 7 ")))
      << alice.log.text().left(2000).toStdString();

  // Nothing shown runs, loads or links where it should not.
  const QString smiles = QDir(home.path()).absoluteFilePath(QStringLiteral("smiles"));
  const QStringList problems = auditScreen(smiles);
  EXPECT_TRUE(problems.isEmpty()) << problems.mid(0, 40).join(u'\n').toStdString();
  for (QWidget *top : QApplication::topLevelWidgets())
    for (QTextEdit *view : top->findChildren<QTextEdit *>())
      EXPECT_FALSE(ShowsMarker(view)) << top->metaObject()->className();

  // The hostile lines are there, with the one plain web link among them.
  ChatView *lobby = alice.roomView(QStringLiteral("Lobby"));
  ASSERT_NE(lobby, nullptr);
  lobby->flush();
  EXPECT_TRUE(lobby->toPlainText().contains(QStringLiteral("after script")));
  EXPECT_TRUE(lobby->toHtml().contains(QStringLiteral("http://127.0.0.1:9/okay")));

  // Clicking every link opens only web and mail addresses, none forged.
  EXPECT_GE(clickEveryLink(), 10);
  EXPECT_TRUE(desktop.opened.contains(QUrl(QStringLiteral("http://127.0.0.1:9/okay"))));
  for (const QUrl &url : desktop.opened) {
    EXPECT_TRUE(QStringList({"http", "https", "ftp", "mailto"}).contains(url.scheme()))
        << url.toString().toStdString();
    EXPECT_FALSE(url.toString().contains(kMarker)) << url.toString().toStdString();
  }
  // No forged room link was followed: the server never named a room so.
  for (const OutMessage &m : alice.windowsSend.sent)
    if (m.type == 2 && m.subtype == 4) {
      EXPECT_NE(m.payload, "FORGED");
    }
  EXPECT_FALSE(server.output().contains("trap fetched")) << server.output().toStdString();

  // No file outside the client's folders, none named by the server.
  for (const QString &name : filesUnder(home.path()))
    EXPECT_FALSE(name.contains(kMarker)) << name.toStdString();
  std::set<QString> cwdAfter = filesUnder(cwd);
  for (const QString &name : cwdAfter)
    EXPECT_TRUE(cwdBefore.count(name)) << "written: " << name.toStdString();
  for (const QString &path :
       {QStringLiteral("/tmp/FORGED"), outside + QStringLiteral("/FORGED"),
        outside + QStringLiteral("/../FORGED"), QDir::homePath() + QStringLiteral("/FORGED")})
    EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();

  // The hostile sender's direct link: the member takes it, and its files
  // with names that climb out or name devices are refused; the good one
  // lands in "downloaded", and a frame past any size ends the link.
  ChatPM *pm = alice.windows->pm();
  const int tab = pm->tabs().find(kSender);
  ASSERT_GE(tab, 0);
  pm->tabBar()->setCurrentIndex(tab);
  const auto linkState = [&] {
    DirectConnection *link = pm->link(pm->tabs().at(pm->tabs().find(kSender)).slot);
    return link ? link->linkState() : LinkState::Connect;
  };
  ASSERT_EQ(linkState(), LinkState::Accept);
  pm->toolbar()->linkButton()->click();
  const QString downloads = QDir(home.path()).absoluteFilePath(QStringLiteral("downloaded"));
  ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(downloads + QStringLiteral("/okay.txt")); }, 10000));
  EXPECT_TRUE(waitUntil([&] { return linkState() == LinkState::Connect; }))
      << "the oversize frame ends the link";
  // A name that stays a plain name here ("NUL.txt", "%2e%2e%2f...") may land
  // in the folder itself; nothing lands anywhere else, nor in a folder of
  // its own making.
  EXPECT_TRUE(
      QDir(downloads).entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
  for (const QString &name : filesUnder(home.path()))
    EXPECT_TRUE(!name.contains(kMarker) || QFileInfo(name).path() == QStringLiteral("downloaded"))
        << name.toStdString();
  for (const QString &name : filesUnder(home.configPath(QString())))
    EXPECT_FALSE(name.contains(kMarker)) << name.toStdString();
  for (const QString &path :
       {QStringLiteral("/tmp/FORGED.txt"), QStringLiteral("/dev/shm/FORGED.txt"),
        outside + QStringLiteral("/FORGED.txt"), QDir::homePath() + QStringLiteral("/FORGED.txt")})
    EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
  cwdAfter = filesUnder(cwd);
  for (const QString &name : cwdAfter)
    EXPECT_TRUE(cwdBefore.count(name)) << "written: " << name.toStdString();

  // The received files' links open only files inside "downloaded".
  desktop.opened.clear();
  clickEveryLink();
  for (const QUrl &url : desktop.opened) {
    if (url.scheme() != QLatin1String("file")) continue;
    const QFileInfo file(url.toLocalFile());
    EXPECT_EQ(file.absolutePath(), downloads) << url.toString().toStdString();
    EXPECT_TRUE(file.isFile()) << url.toString().toStdString();
  }

  // The client's clock runs fast from here on, its ping watchdog too, so a
  // lost link is noticed in seconds. Not before: five missed pings would
  // then be a few seconds, and a loaded machine still working through the
  // run's huge lists would lose the link over it.
  Clock::setScale(0.02);
  alice.net->keepAlive.startWatchdog();
  // Each answer to the hostile sender brings a damaged stream: the client
  // drops the link, logs in again by itself and rejoins its room.
  for (int damage = 0; damage < 2; ++damage) {
    const int joins = alice.sent(2, 4);
    alice.windowsSend.SendPacket(OutMessage{2, 8, "Mallory:bye"});
    ASSERT_TRUE(waitUntil([&] { return !alice.session.LoggedIn; }, 10000)) << damage;
    ASSERT_TRUE(waitUntil([&] { return alice.session.LoggedIn; }, 20000))
        << damage << server.output().toStdString();
    ASSERT_TRUE(waitUntil([&] { return alice.sent(2, 4) > joins; }, 20000)) << damage;
    EXPECT_EQ(alice.windows->pm(), pm);
  }
  EXPECT_TRUE(alice.log.text().contains(QStringLiteral("damaged"), Qt::CaseInsensitive));
  for (QWidget *top : QApplication::topLevelWidgets())
    if (auto *box = qobject_cast<QMessageBox *>(top)) box->close();
  EXPECT_TRUE(server.stop()) << server.output().toStdString();
}

}  // namespace
