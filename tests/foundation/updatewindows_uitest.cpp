/*
 * Clicks through the update notice and the installer download window and reads their texts back by
 * widget object name, while a scripted server on loopback supplies the installer. A fresh folder,
 * named by TAVEMO_HOME before a window is built, receives the saved file for each test. Pressing
 * the upgrade button makes the notice ask the fixture for a download window, so a test can follow
 * both. The windows work from the event loop and free themselves after closing, so tests wait with
 * waitUntil and watch guarded pointers. Clock changes outlast a test unless undone, so the fixture
 * resets them.
 */
#include "foundation/clock.h"
#include "foundation/downloadformat.h"
#include "foundation/settingsstore.h"
#include "foundation/updatenotice.h"
#include "foundation/windows/chatdownloader.h"
#include "foundation/windows/chatupdate.h"
#include "foundation/windows/notices.h"

#include "downloadserver.h"
#include "support/testhelpers.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Group of the settings store that holds the nag-<version> answers.
const QString kGeneral = QStringLiteral("General");

// Looks a widget up by object name and type. A miss is recorded under that name but does not stop
// the caller, which still gets the pointer, so the name must exist before the result is used.
template <typename T>
T *child(QWidget *window, const char *name) {
  T *w = window->findChild<T *>(QLatin1String(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

QString text(QWidget *window, const char *name) {
  return child<QLabel>(window, name)->text();
}
// The download status has no label of its own: it is the title of the group box around the
// details.
QString status(QWidget *window) {
  return child<QGroupBox>(window, "Frame1")->title();
}

class UpdateWindows : public ::testing::Test {
 protected:
  // The variable must be set before a window exists, because a download window given no installer
  // path saves into this folder.
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    qputenv("TAVEMO_HOME", home.path().toUtf8());
  }
  void TearDown() override {
    // A now source may capture a test's local variable by reference, as
    // ProgressTextsFollowTheClock does, so it has to be gone before later code asks for the time.
    Clock::setNowSource({});
    Clock::setScale(1.0);
    qunsetenv("TAVEMO_HOME");
  }
  // A notice whose upgrade opens a download window the test can watch.
  QPointer<ChatUpdate> notice(const QString &version, const QString &link) {
    // The notice has no parent and deletes itself after closing; the guarded pointer returned here
    // turns null at that moment, which is how tests see it go.
    auto *n = new ChatUpdate;
    // Called when the upgrade button is pressed. Keeping the new window in the fixture gives the
    // test a handle on something the notice would otherwise open out of its reach.
    n->setDownloaderSource([this] {
      downloader = new ChatDownloader;
      return downloader.data();
    });
    // 5.0.0 plays the running client's version; the other two arguments play what the server
    // announced.
    n->ShowNewVersion(QStringLiteral("5.0.0"), version, link);
    return n;
  }

  QTemporaryDir home;
  DownloadServer server;
  QPointer<ChatDownloader> downloader;
};

}  // namespace

TEST_F(UpdateWindows, NoticeShowsTheServerTextsAsTyped) {
  QPointer<ChatUpdate> n = notice(QStringLiteral("5.1.1 <b>&</b>"), QStringLiteral("http://x/<i>setup</i>"));
  EXPECT_TRUE(n->isVisible());
  EXPECT_EQ(n->windowTitle(), QStringLiteral("New Version Available!!"));
  EXPECT_EQ(text(n, "client"), QStringLiteral("5.0.0"));
  EXPECT_EQ(text(n, "Label5"), QStringLiteral("5.1.1 <b>&</b>"));
  EXPECT_EQ(text(n, "link"), QStringLiteral("http://x/<i>setup</i>"));
  // Plain text has to be set explicitly: a label left to detect its format would render the tags
  // instead of showing them.
  for (const char *name : {"client", "Label5", "link"})
    EXPECT_EQ(child<QLabel>(n, name)->textFormat(), Qt::PlainText) << name;
  // In a button's text a single & marks the shortcut letter and is not drawn, so the one in the
  // version has to be doubled to show as typed.
  EXPECT_EQ(child<QPushButton>(n, "XPButton1")->text(), QStringLiteral("Upgrade to 5.1.1 <b>&&</b> Now"));
  EXPECT_EQ(child<QPushButton>(n, "XPButton2")->text(), QStringLiteral("Maybe Later.."));
  EXPECT_EQ(child<QCheckBox>(n, "Check1")->text(), QStringLiteral("Leave Me Alone.."));
  n->close();
}

// The server's texts may be of any length: shown bounded, the window no
// wider than a screen.
TEST_F(UpdateWindows, HugeServerTextsShowBounded) {
  // 300 * 1024 is 307,200 letters without a single space, so nothing in the text offers a natural
  // place to wrap.
  const QString huge(300 * 1024, u'W');
  QPointer<ChatUpdate> n = notice(huge, huge);
  for (const char *name : {"Label5", "link"}) {
    // Zero-width spaces may stand between the letters as places to break the line. They are taken
    // out first, so that the count covers visible letters only: kMaxBoxText of them, then the mark
    // that the text was cut.
    EXPECT_EQ(text(n, name).remove(QChar(0x200B)), QString(kMaxBoxText, u'W') + QStringLiteral(" ..."))
        << name;
  }
  EXPECT_LT(n->sizeHint().width(), 2000);
  // The caption repeats the version, so it needs a bound of its own: under 60 characters with its
  // fixed words included.
  EXPECT_LT(child<QPushButton>(n, "XPButton1")->text().size(), 60);
  n->close();
}

TEST_F(UpdateWindows, AnswersStoreTheNagSettingOfThatVersion) {
  const QString key = QStringLiteral("nag-5.1.1");
  // Checking, then the close box: "1" is kept and the version is silenced.
  QPointer<ChatUpdate> n = notice(QStringLiteral("5.1.1"), QStringLiteral("http://127.0.0.1/a"));
  child<QCheckBox>(n, "Check1")->click();
  EXPECT_EQ(SettingsStore::read(kGeneral, key), QStringLiteral("1"));
  n->close();
  // Closing does not delete the window on the spot, so the event loop has to run before the
  // pointer turns null.
  ASSERT_TRUE(waitUntil([&] { return n.isNull(); }));
  // The answer belongs to one version: silencing 5.1.1 leaves the notice for 5.1.2 wanted.
  EXPECT_FALSE(UpdateNotice::NoticeWanted(QStringLiteral("5.1.1")));
  EXPECT_TRUE(UpdateNotice::NoticeWanted(QStringLiteral("5.1.2")));

  // Unchecking again writes "0" at once.
  n = notice(QStringLiteral("5.1.1"), QStringLiteral("http://127.0.0.1/a"));
  // Forces the box to checked whatever state the stored answer gave it, so the click that follows
  // is sure to uncheck it.
  child<QCheckBox>(n, "Check1")->setChecked(true);
  child<QCheckBox>(n, "Check1")->click();
  EXPECT_EQ(SettingsStore::read(kGeneral, key), QStringLiteral("0"));
  n->close();

  // Maybe Later with the box unchecked stores "0" and closes.
  SettingsStore::remove(kGeneral, key);
  n = notice(QStringLiteral("5.1.1"), QStringLiteral("http://127.0.0.1/a"));
  child<QPushButton>(n, "XPButton2")->click();
  // The key was removed beforehand, so this "0" can only come from the button and not from the
  // unchecking above.
  EXPECT_EQ(SettingsStore::read(kGeneral, key), QStringLiteral("0"));
  ASSERT_TRUE(waitUntil([&] { return n.isNull(); }));
  EXPECT_TRUE(UpdateNotice::NoticeWanted(QStringLiteral("5.1.1")));
}

TEST_F(UpdateWindows, UpgradeSavesTheInstallerWholeAndStartsNothing) {
  // Three cuts make four pieces. The first, at byte 30, falls within the header lines and the
  // others within the body, so both head and body have to be put together from parts.
  const QByteArray body = installerBytes(3000);
  server.script("/dl/setup.exe", {splitAt(httpReply("HTTP/1.1 200 OK",
                                                    {"Content-Type: application/octet-stream",
                                                     "Content-Length: 3000", "Connection: close"},
                                                    body),
                                          {30, 1000, 2000})});
  const QString link = server.url(QStringLiteral("/dl/setup.exe"));
  QPointer<ChatUpdate> n = notice(QStringLiteral("5.1.1"), link);
  child<QPushButton>(n, "XPButton1")->click();

  // No wait here: the download window must exist by the time the click returns.
  ASSERT_FALSE(downloader.isNull());
  EXPECT_TRUE(downloader->isVisible());
  EXPECT_EQ(child<QLineEdit>(downloader, "Text1")->text(), link);
  EXPECT_FALSE(SettingsStore::contains(kGeneral, QStringLiteral("nag-5.1.1")));  // upgrading stores nothing
  ASSERT_TRUE(waitUntil([&] { return n.isNull(); }));

  ASSERT_TRUE(
      waitUntil([&] { return downloader->download().state() == InstallerDownload::State::Complete; }));
  // No installer path was set on this window, so finding the file here also checks the default
  // folder and name.
  const QString path = QDir(home.path()).filePath(QStringLiteral("tavemo_install.exe"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), body);
  // The saved installer must not carry the executable bit; the user decides whether to run it.
  EXPECT_FALSE(QFileInfo(path).isExecutable());
  // The pattern with hidden files included would also match a partial file left under a similar
  // name, so a count of one means that only the finished installer remains.
  EXPECT_EQ(
      QDir(home.path()).entryList({QStringLiteral("tavemo_install*")}, QDir::Files | QDir::Hidden).size(), 1);

  EXPECT_EQ(status(downloader), QStringLiteral("File Download Status: Download Complete"));
  // 3000 / 1024 is 2.9297, shown with two decimals as 2.93.
  EXPECT_EQ(text(downloader, "lblSize"), QStringLiteral("2.93 KB"));
  EXPECT_EQ(text(downloader, "lblRecieve"), QStringLiteral("2.93 KB"));
  EXPECT_EQ(text(downloader, "lblSpeed"), QStringLiteral("0"));
  EXPECT_EQ(downloader->windowTitle(), UpdaterCaption(100));
  EXPECT_FALSE(child<QProgressBar>(downloader, "ProgressBar1")->isVisible());
  EXPECT_TRUE(text(downloader, "lblResult").contains(path));
  EXPECT_TRUE(child<QPushButton>(downloader, "btnOpenFolder")->isVisible());
  EXPECT_TRUE(downloader->isVisible());  // the client goes on
  downloader->close();
}

namespace {

// What the desktop opens folders with, in place of a file manager.
class FolderOpener : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public Q_SLOTS:
  // setUrlHandler is given this slot's name as a string and calls it through the meta-object, so
  // the name and the QUrl parameter must stay in step with that call. It is also why the class
  // needs Q_OBJECT and the moc include at the end.
  void open(const QUrl &url) { opened << url; }
};

}  // namespace

// "Open Folder" asks the desktop to open the installer's folder. Where the
// desktop has no program for folders (the offscreen platform has none), the
// window says so with the folder's path, whichever number of times it is
// pressed; where it has one, the folder opens and the window says nothing
// more.
TEST_F(UpdateWindows, OpenFolderNamesTheFolderWhereNothingOpensIt) {
  server.script("/setup.exe", {{httpReply("HTTP/1.1 200 OK", {"Content-Length: 3000"}, installerBytes(3000))}});
  const QString folder = QDir::toNativeSeparators(home.path());
  for (const bool handler : {false, true}) {
    SCOPED_TRACE(handler ? "a folder handler" : "no folder handler");
    FolderOpener opener;
    if (handler) QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    QPointer<ChatDownloader> window = new ChatDownloader;
    window->show();
    window->StartUpdate(server.url(QStringLiteral("/setup.exe")));
    ASSERT_TRUE(waitUntil([&] { return window->download().state() == InstallerDownload::State::Complete; }));
    // Taken before the first press, as the text that the presses may add to but not replace.
    const QString saved = text(window, "lblResult");
    for (int press = 0; press < 2; ++press) child<QPushButton>(window, "btnOpenFolder")->click();
    const QString shown = text(window, "lblResult");
    if (handler) {
      // Two presses give two requests for the same folder, with no message added to the window.
      EXPECT_EQ(opener.opened, QList<QUrl>(2, QUrl::fromLocalFile(home.path())));
      EXPECT_EQ(shown, saved);
    } else {
      EXPECT_TRUE(shown.startsWith(saved)) << shown.toStdString();
      // The saved file's path also contains the folder, but there a separator follows it. The
      // folder with a full stop occurs only in the message, so a count of one after two presses
      // shows that it was not added twice.
      EXPECT_EQ(shown.count(folder + u'.'), 1) << shown.toStdString();
      EXPECT_TRUE(shown.contains(QStringLiteral("no program that opens folders"))) << shown.toStdString();
    }
    // The handler is registered for the whole process while opener dies at the end of this pass,
    // so it must be withdrawn here.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    window->close();
  }
}

TEST_F(UpdateWindows, AnInstallerSentInChunksShowsWhatArrivedThenItsWholeSize) {
  Clock::setScale(0.01);  // status ticks every millisecond
  const QByteArray body = installerBytes(3000);
  const QByteArray head = httpReply("HTTP/1.1 200 OK", {"Transfer-Encoding: chunked"});
  // Chunk sizes are hexadecimal: 800 is 2048 bytes, which the window shows as 2.00 KB.
  const QByteArray first = "800\r\n" + body.left(2048) + "\r\n";
  // No closing chunk follows and the answer is left hanging, so the window can be inspected
  // halfway through.
  server.script("/held", {{head + first}, false});
  // The second chunk holds the remaining 3000 - 2048 = 952 bytes, 3b8 in hexadecimal, and the
  // chunk of size 0 ends the body.
  server.script("/whole", {{head + first, "3b8\r\n" + body.mid(2048) + "\r\n0\r\n\r\n"}});
  const QString path = QDir(home.path()).filePath(QStringLiteral("tavemo_install.exe"));

  auto *d = new ChatDownloader;
  d->setInstallerPath(path);
  d->show();
  d->StartUpdate(server.url(QStringLiteral("/held")));
  ASSERT_TRUE(waitUntil([&] { return text(d, "lblRecieve") == QStringLiteral("2.00 KB"); }));
  EXPECT_EQ(status(d), QStringLiteral("File Download Status: Connected!"));
  // A chunked answer announces no length, so the size stays unknown until the end, when the
  // received total takes its place.
  EXPECT_EQ(text(d, "lblSize"), QStringLiteral("??"));

  // Started while the held download is still running: the same window must drop that one and save
  // the new body whole.
  d->StartUpdate(server.url(QStringLiteral("/whole")));
  ASSERT_TRUE(waitUntil([&] { return d->download().state() == InstallerDownload::State::Complete; }));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), body);
  EXPECT_EQ(status(d), QStringLiteral("File Download Status: Download Complete"));
  EXPECT_EQ(text(d, "lblSize"), QStringLiteral("2.93 KB"));
  EXPECT_EQ(text(d, "lblRecieve"), QStringLiteral("2.93 KB"));
  EXPECT_EQ(d->windowTitle(), UpdaterCaption(100));
  d->close();
}

TEST_F(UpdateWindows, ProgressTextsFollowTheClock) {
  Clock::setScale(0.01);  // status ticks every few milliseconds
  QDateTime now(QDate(2024, 5, 1), QTime(12, 0, 0));
  // Captured by reference, so assigning to now moves the program's clock.
  Clock::setNowSource([&] { return now; });
  const QByteArray body = installerBytes(8192);
  server.script("/half", {{httpReply("HTTP/1.1 200 OK", {"Content-Length: 8192"}) + body.left(4096)}, false});

  auto *d = new ChatDownloader;
  QPointer<ChatDownloader> guard(d);
  // The server stops at half the body; a long timeout keeps that stall from ending the download
  // while the texts are checked.
  d->download().setTimeout(600000);
  d->setInstallerPath(QDir(home.path()).filePath(QStringLiteral("tavemo_install.exe")));
  d->show();
  EXPECT_EQ(d->windowTitle(), UpdaterCaption(0));
  d->StartUpdate(server.url(QStringLiteral("/half")));
  // All 4096 bytes must be in before the clock moves, or the speed would be worked out from fewer.
  ASSERT_TRUE(waitUntil([&] { return d->download().received() == 4096; }));

  now = now.addSecs(4);  // 4096 bytes in 4 s: 1.02 thousand bytes per second
  ASSERT_TRUE(waitUntil([&] { return text(d, "lblElapsed") == QStringLiteral("00:00:04"); }));
  ASSERT_TRUE(waitUntil([&] { return d->windowTitle() == UpdaterCaption(50); }));
  EXPECT_EQ(status(d), QStringLiteral("File Download Status: Connected!"));
  EXPECT_EQ(text(d, "lblSize"), QStringLiteral("8.00 KB"));
  EXPECT_EQ(text(d, "lblRecieve"), QStringLiteral("4.00 KB"));
  EXPECT_EQ(text(d, "lblSpeed"), SpeedText(1.02));
  // 4.00 KB left divided by 1.02 is 3.92, which has 3 whole seconds.
  EXPECT_EQ(text(d, "lblRemaining"), QStringLiteral("00:00:03"));
  // 4096 of 8192 bytes is 50 percent.
  EXPECT_EQ(child<QProgressBar>(d, "ProgressBar1")->value(), 50);

  // Closing the window cancels: nothing is left in the folder.
  d->close();
  ASSERT_TRUE(waitUntil([&] { return guard.isNull(); }));
  EXPECT_TRUE(
      QDir(home.path()).entryList({QStringLiteral("tavemo_install*")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(UpdateWindows, FailuresShowTheErrorStateAndKeepNoFile) {
  server.script("/missing",
                {{httpReply("HTTP/1.1 404 Not Found", {"Content-Length: 0", "Connection: close"})}});
  auto *d = new ChatDownloader;
  d->setInstallerPath(QDir(home.path()).filePath(QStringLiteral("tavemo_install.exe")));
  d->StartUpdate(server.url(QStringLiteral("/missing")));
  ASSERT_TRUE(waitUntil([&] { return !d->download().isRunning(); }));
  EXPECT_EQ(status(d), QStringLiteral("File Download Status: Error!"));
  EXPECT_TRUE(text(d, "lblResult").contains(QStringLiteral("404")));
  // This window is never shown, so isVisible would be false for any child; isVisibleTo asks
  // whether the button would appear if the window did.
  EXPECT_FALSE(child<QPushButton>(d, "btnOpenFolder")->isVisibleTo(d));
  EXPECT_EQ(text(d, "lblSize"), QStringLiteral("??"));

  d->StartUpdate(QStringLiteral("ftp://127.0.0.1/setup.exe"));
  // Read without running the event loop: an address of this scheme must have failed by the time
  // StartUpdate returns.
  EXPECT_EQ(status(d), QStringLiteral("File Download Status: Error!"));
  EXPECT_TRUE(
      QDir(home.path()).entryList({QStringLiteral("tavemo_install*")}, QDir::Files | QDir::Hidden).isEmpty());
  d->close();
}

#include "updatewindows_uitest.moc"
