/*
 * Runs the program's start-up in-process against a temporary data folder and checks what exists at
 * each stage: folders, login window, tray icon, main window, settings and saved lists. Each test
 * makes its TempHome first, seeds files or settings if it needs them, gives Startup a media probe
 * and then calls Main(). Windows are made on demand, so the order of checks matters: loadedMain()
 * only looks, while mainWindow() makes the window once start-up is past its questions. Main()
 * returns with its windows or question box still open, and the tests then click, emit signals or
 * turn the event loop themselves.
 */
#include "app/startup.h"

#include "app/windowregistry.h"
#include "connection/savedaccounts.h"
#include "connection/secretstore.h"
#include "connection/windows/chatlogin.h"
#include "foundation/chatsettings.h"
#include "foundation/settingsstore.h"
#include "foundation/smileyfiles.h"
#include "foundation/windows/chatconfig.h"
#include "foundation/windows/formpos.h"
#include "mainwindow/terminationwatch.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/maintray.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTcpServer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Clicking the real button runs the box's own handlers before this returns, so callers can check
// the outcome on the next line. A failed ASSERT here leaves only this helper, not the calling
// test.
void answer(QMessageBox *box, QMessageBox::StandardButton button) {
  ASSERT_NE(box, nullptr);
  box->button(button)->click();
}

// An in-memory keyring that counts the lookups that reach it.
class CountingSecretStore : public MemorySecretStore {
 public:
  // The count rises inside the submitted job, not at the call, so a lookup that has been asked for
  // but not yet run is not counted.
  void readPassword(const QString &key, ReadDone done) override {
    submit([this] { ++reached; });
    MemorySecretStore::readPassword(key, std::move(done));
  }
  int reached = 0;
};

// Calls `onPaint` at the first paint of the widget `watched()` names.
class FirstPaintSpy : public QObject {
 public:
  // The widget is named by a function because the spy must be in place before Main(), when the
  // login window does not exist yet. Until then the function gives null, which matches no event's
  // receiver.
  FirstPaintSpy(std::function<QWidget *()> watched, std::function<void()> onPaint)
      : m_watched(std::move(watched)), m_onPaint(std::move(onPaint)) {
    // A filter on the application sees the events of all its widgets, so none has to be known
    // here. Qt drops the filter when the spy is destroyed.
    qApp->installEventFilter(this);
  }
  bool eventFilter(QObject *object, QEvent *event) override {
    // The exchange empties m_onPaint before the callback runs, so neither a later paint nor one
    // caused by the callback itself can call it again. The filter runs ahead of delivery, so the
    // callback sees the state just before the widget paints.
    if (m_onPaint && event->type() == QEvent::Paint && object == m_watched()) std::exchange(m_onPaint, {})();
    // False lets the event go on to its widget; true would swallow paints and everything else in
    // the application.
    return false;
  }

 private:
  std::function<QWidget *()> m_watched;
  std::function<void()> m_onPaint;
};

}  // namespace

TEST(Startup, EmptyDataFolderGetsItsFoldersPicturesAndTheLoginWindow) {
  TempHome home;
  Startup startup;
  // The probe answers for the media player check. True lets start-up go on; false leads to the
  // download question tested further down.
  startup.setMediaProbe([] { return true; });
  // Both spies must be connected before Main(), which emits `started` before it returns.
  QSignalSpy started(&startup, &Startup::started);
  QSignalSpy ended(&startup, &Startup::ended);
  startup.Main();

  ASSERT_EQ(started.count(), 1);
  EXPECT_EQ(ended.count(), 0);
  EXPECT_TRUE(QFileInfo(home.path(QStringLiteral("smiles"))).isDir());
  EXPECT_TRUE(QFileInfo(home.path(QStringLiteral("downloaded"))).isDir());
  ASSERT_NE(startup.loginWindow(), nullptr);
  EXPECT_TRUE(startup.loginWindow()->isVisible());
  EXPECT_EQ(startup.loginWindow()->windowTitle(), QStringLiteral("Tavemo Chat Login."));
  // The tray icon comes with the login window; the main window waits until
  // something needs it.
  ASSERT_TRUE(waitUntil([&] { return startup.windows()->tray()->trayLoaded(); }));
  EXPECT_EQ(startup.windows()->tray()->trayImage(), 2);
  // This has to come before the first call to mainWindow(), which would make the window and spoil
  // the check.
  EXPECT_EQ(startup.windows()->loadedMain(), nullptr);
  EXPECT_FALSE(startup.session().LocalAddress.isEmpty());

  // Made, it comes with its smiley pictures, hidden and offline.
  ASSERT_NE(startup.mainWindow(), nullptr);
  // The pictures are counted only now because making the main window is what writes them; the
  // folder alone is there from start-up.
  const QStringList pictures = QDir(home.path(QStringLiteral("smiles"))).entryList({QStringLiteral("*.gif")});
  EXPECT_EQ(pictures.size(), 53);
  for (int id = Smileys::kFirstId; id <= Smileys::kLastId; ++id) {
    const QImage picture(Smileys::path(id));
    EXPECT_FALSE(picture.isNull()) << id;
    EXPECT_LE(picture.width(), 61) << id;
  }
  EXPECT_EQ(QImage(Smileys::path(101)).size(), QSize(15, 15));
  EXPECT_FALSE(startup.mainWindow()->isVisible());
  EXPECT_FALSE(startup.mainWindow()->findChild<QAction *>(QStringLiteral("loginoff"))->isEnabled());
  EXPECT_EQ(startup.mainWindow()->trayImage(), 2);
  // From here on these are the values a run gets with no settings and no list files in its folder.
  EXPECT_EQ(startup.mainWindow()->smileyCount(), 53);
  EXPECT_EQ(startup.session().PacketTag, 20);
  EXPECT_EQ(startup.session().FloodLimit, 5);
  EXPECT_EQ(startup.session().ScrollThreshold, 13);
  EXPECT_EQ(startup.settings()->AwayMessages.size(), 2);
  EXPECT_EQ(startup.settings()->PerformList, QStringList{QStringLiteral("/join tavemo general chat")});
}

// Before the main window is made the tray icon still works: a click makes
// the main window, which then acts on it as it always does.
TEST(Startup, TheFirstTrayClickMakesTheMainWindowAndActs) {
  TempHome home;
  Startup startup;
  startup.setMediaProbe([] { return true; });
  startup.Main();
  MainTray *tray = startup.windows()->tray();
  ChatLogin *login = startup.loginWindow();
  ASSERT_NE(login, nullptr);

  // A left click while offline with the login window hidden shows it again.
  login->hide();
  // Image 1 is set by hand so that finding image 2 after the click shows that the click put it
  // back, not that it never changed.
  tray->ShowTrayImage(1);
  // Hiding the login window and changing the tray image must not have made the main window, or the
  // click below would prove nothing.
  ASSERT_EQ(startup.windows()->loadedMain(), nullptr);
  Q_EMIT tray->leftDown();
  ASSERT_NE(startup.windows()->loadedMain(), nullptr);
  EXPECT_TRUE(login->isVisible());
  EXPECT_EQ(tray->trayImage(), 2);
  // Made is not shown: the click brings back the login window and leaves the new main window
  // hidden.
  EXPECT_FALSE(startup.windows()->loadedMain()->isVisible());

  // A right click opens the main window's first menu as the tray menu.
  Q_EMIT tray->rightUp();
  QMenu *menu = startup.windows()->loadedMain()->tavemoMenu();
  ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
  menu->close();
}

TEST(Startup, AStopSignalBeforeTheMainWindowIsMadeEndsTheProgramWithoutMakingIt) {
  TempHome home;
  Startup startup;
  startup.setMediaProbe([] { return true; });
  QSignalSpy ended(&startup, &Startup::ended);
  startup.Main();

  // The watch's signal is emitted directly, so the stop is handled as a real one would be without
  // signalling the test process.
  Q_EMIT TerminationWatch::instance()->terminationRequested();
  ASSERT_EQ(ended.count(), 1);
  // The first argument of `ended` is the exit code; 0 is a normal end.
  EXPECT_EQ(ended.at(0).at(0).toInt(), 0);
  EXPECT_EQ(startup.windows()->loadedMain(), nullptr);
  // The visible login window's place was stored, the unmade main window's not.
  EXPECT_TRUE(SettingsStore::contains(QStringLiteral("Sizes"), FormName(startup.loginWindow()) + ".WindowState"));
  // The key is spelled out because FormName() needs a window, and asking for the main window would
  // make it.
  EXPECT_FALSE(SettingsStore::contains(QStringLiteral("Sizes"), QStringLiteral("ChatMain.WindowState")));
}

TEST(Startup, ExistingPicturesStayAndAMissingOneKeepsItsPlace) {
  TempHome home;
  // These bytes are no valid GIF, so if start-up wrote its own picture over an existing file the
  // comparison below would show it.
  home.writeFile(QStringLiteral("smiles/101.gif"), QByteArray("not a picture"));
  // A picture that cannot be written: its place in the list stays empty.
  ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("smiles/105.gif")));
  // The directory just made under the name 105.gif blocks the writing of that one picture, while
  // its neighbours can still be written.
  Startup startup;
  startup.setMediaProbe([] { return true; });
  startup.Main();

  EXPECT_EQ(home.readFile(QStringLiteral("smiles/101.gif")), QByteArray("not a picture"));
  ChatMain *main = startup.mainWindow();
  ASSERT_EQ(main->smileyCount(), 53);
  // Positions in the list are picture ids less 100: place 5 belongs to 105.gif and stays null, and
  // place 6 must still hold 106.gif. Had the failed picture been skipped instead, every later one
  // would have moved down by one.
  EXPECT_TRUE(main->smileyImage(5).isNull());
  // QImage equality also compares the pixel format, which the trip through a pixmap can change, so
  // the file's picture is converted to the same format first.
  EXPECT_EQ(main->smileyImage(6).toImage(),
            QImage(Smileys::path(106)).convertToFormat(main->smileyImage(6).toImage().format()));
  // The warning is looked up by title among the top-level windows. It is still open here, so
  // showing it did not hold up the making of the main window.
  QMessageBox *warning = nullptr;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *box = qobject_cast<QMessageBox *>(w); box && box->windowTitle() == QLatin1String("Warning"))
      warning = box;
  ASSERT_NE(warning, nullptr);
  EXPECT_TRUE(warning->text().contains(QStringLiteral(":Error in BuildFileFromResource.  Error Message: ")));
  warning->close();
}

TEST(Startup, ListFilesAndSettingsSurviveARestart) {
  TempHome home;
  // One record a line, opened by an apostrophe, with byte 1 between the away message's name and
  // its text.
  home.writeFile(QStringLiteral("away.dat"), QByteArray("'Lunch\x01Out\r\n"));
  // The second line differs from the first only in case and a trailing space, and the loaded list
  // keeps just "/join Room".
  home.writeFile(QStringLiteral("perform.dat"), QByteArray("'/join Room\r\n'/JOIN room \r\n"));
  // Unlike the perform list, the ignore list keeps a repeated name: two lines give two entries.
  home.writeFile(QStringLiteral("ignore.dat"), QByteArray("'bob\r\n'bob\r\n"));
  {
    // The first run lives in its own block so that it is gone before the second one starts and can
    // only pass its state on through the data folder.
    Startup first;
    first.setMediaProbe([] { return true; });
    QSignalSpy ended(&first, &Startup::ended);
    first.Main();
    EXPECT_EQ(first.settings()->AwayMessages, (QList<AwayMessage>{{"Lunch", "Out"}}));
    EXPECT_EQ(first.settings()->PerformList, QStringList{"/join Room"});
    EXPECT_EQ(first.settings()->IgnoreList, (QStringList{"bob", "bob"}));
    first.settings()->setAutoScroll(10);
    first.settings()->setCheck(&ChatSettings::timestamp, 0);
    first.settings()->PerformList << QStringLiteral("/join Other");
    first.loginWindow()->close();  // saves and ends
    EXPECT_EQ(ended.count(), 1);
  }
  Startup second;
  second.setMediaProbe([] { return true; });
  second.Main();
  ASSERT_NE(second.settings(), nullptr);
  EXPECT_EQ(second.settings()->AutoScroll, 10);
  // The saved AutoScroll of 10 gives the session a threshold of 6, against 13 in an empty folder,
  // so the setting reached the session as well as the settings object.
  EXPECT_EQ(second.session().ScrollThreshold, 6);
  EXPECT_EQ(second.settings()->timestamp, 0);
  EXPECT_EQ(second.settings()->PerformList, (QStringList{"/join Room", "/join Other"}));
}

TEST(Startup, ASecondCopyAsksFirstAndNoEndsIt) {
  TempHome home;
  // Held for the whole test, so both rounds of the loop find a copy already running.
  SingleInstance running;
  ASSERT_TRUE(running.tryAcquire());

  for (const auto button : {QMessageBox::No, QMessageBox::Yes}) {
    Startup startup;
    startup.setMediaProbe([] { return true; });
    QSignalSpy started(&startup, &Startup::started);
    QSignalSpy ended(&startup, &Startup::ended);
    startup.Main();
    // Main() has returned with the question still open; start-up goes on or ends from the button's
    // click.
    QMessageBox *box = startup.pendingQuestion();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Tavemo Client Already running!"));
    EXPECT_EQ(box->text(), QStringLiteral("Tavemo Chat Client is already running...\r\n"
                                          "Would you like to open another Tavemo Chat Client?"));
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(startup.mainWindow(), nullptr);  // nothing is created before the answer
    answer(box, button);
    if (button == QMessageBox::No) {
      EXPECT_EQ(ended.count(), 1);
      EXPECT_EQ(started.count(), 0);
      EXPECT_EQ(startup.mainWindow(), nullptr);
    } else {
      EXPECT_EQ(ended.count(), 0);
      EXPECT_EQ(started.count(), 1);
      ASSERT_NE(startup.loginWindow(), nullptr);
      EXPECT_TRUE(startup.loginWindow()->isVisible());
    }
  }
}

TEST(Startup, WithoutAMediaPlayerItOffersTheDownloadPageAndEnds) {
  TempHome home;
  // Keep the test from opening a browser.
  SettingsStore::write(QStringLiteral("General"), QStringLiteral("mediaplayerpage"),
                       QStringLiteral("about:blank"));
  // Both answers must end the program. The page setting is written once, outside the loop, and
  // serves both rounds.
  for (const auto button : {QMessageBox::No, QMessageBox::Yes}) {
    Startup startup;
    startup.setMediaProbe([] { return false; });
    QSignalSpy ended(&startup, &Startup::ended);
    startup.Main();
    QMessageBox *box = startup.pendingQuestion();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Quillmo Error: 123"));
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    answer(box, button);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(startup.mainWindow(), nullptr);
  }
}

TEST(Startup, TheMainWindowsAwayItemOpensTheSettingsOnTheAwayPage) {
  TempHome home;
  Startup startup;
  startup.setMediaProbe([] { return true; });
  startup.Main();
  ASSERT_NE(startup.configWindow(), nullptr);
  // The signal is emitted in place of choosing the menu item; its argument is the page number the
  // settings window must open on.
  Q_EMIT startup.mainWindow()->configPageRequested(7);
  EXPECT_TRUE(startup.configWindow()->isVisible());
  EXPECT_EQ(startup.configWindow()->currentPage(), 7);
}

// The settings window belongs to start-up; the main window only shows it and
// must not delete it as one of its own.
TEST(Startup, ClosingDownAfterTheSettingsWereOpenedFromTheMenuDeletesThemOnce) {
  TempHome home;
  int destroyed = 0;
  // Windows that were already there are noted first, so that only those of this run count as left
  // behind.
  const QList<QWidget *> before = QApplication::topLevelWidgets();
  {
    Startup startup;
    startup.setMediaProbe([] { return true; });
    startup.Main();
    auto *config = startup.mainWindow()->findChild<QAction *>(QStringLiteral("config"));
    ASSERT_NE(config, nullptr);
    // QAction::trigger() does nothing on a disabled item, so it is enabled by hand first.
    config->setEnabled(true);
    config->trigger();
    ASSERT_TRUE(startup.configWindow()->isVisible());
    // The counter is declared outside the block because these handlers run while `startup` is
    // being destroyed.
    QObject::connect(startup.configWindow(), &QObject::destroyed, [&] { ++destroyed; });
    QObject::connect(startup.mainWindow(), &QObject::destroyed, [&] { ++destroyed; });
  }
  // Each window went exactly once, and no window of the run is left behind.
  EXPECT_EQ(destroyed, 2);
  for (QWidget *w : QApplication::topLevelWidgets())
    EXPECT_TRUE(before.contains(w)) << w->metaObject()->className();
}

// The keyring and the tray library are reached only once the login window is
// on screen; the main window and its smiley pictures wait longer still.
TEST(Startup, TheKeyringTheMainWindowAndTheTrayWaitForTheLoginWindowsFirstPaint) {
  TempHome home;
  // Nothing stands between bytes 2 and 3, where a stored password would be, so Alice's password
  // can only come from the keyring.
  SettingsStore::write(QStringLiteral("Users"), SavedAccountList::storeKey(),
                       QStringLiteral("Alice\x02\x03"));
  // Declared before `startup`, which is given a pointer to it, so the store is destroyed after the
  // program that uses it.
  CountingSecretStore secrets;
  secrets.secrets.insert(SavedAccountList::secretKey(QStringLiteral("Alice")), QStringLiteral("alice-pass"));
  Startup startup;
  startup.setMediaProbe([] { return true; });
  startup.setSecretStore(&secrets);
  // Both starting values are ones the checks below refuse, so a first paint that never came fails
  // the test instead of passing unseen.
  int reachedAtPaint = -1;
  bool mainAtPaint = true;
  FirstPaintSpy spy([&]() -> QWidget * { return startup.loginWindow(); },
                    [&] {
                      reachedAtPaint = secrets.reached;
                      mainAtPaint = startup.windows()->loadedMain() != nullptr;
                    });
  startup.Main();
  // The event loop has not been turned since Main(), so the lookup is still outstanding and the
  // account's password is marked pending.
  EXPECT_EQ(secrets.reached, 0);
  EXPECT_EQ(startup.windows()->loadedMain(), nullptr);
  EXPECT_TRUE(QDir(home.path(QStringLiteral("smiles"))).isEmpty());
  EXPECT_TRUE(startup.loginWindow()->accounts().passwordPending(0));

  ASSERT_TRUE(
      waitUntil([&] { return startup.loginWindow()->accounts().rows()[0].password == "alice-pass"; }));
  EXPECT_EQ(reachedAtPaint, 0);
  EXPECT_FALSE(mainAtPaint);
  // One saved account costs one lookup, even after the wait.
  EXPECT_EQ(secrets.reached, 1);
  EXPECT_TRUE(startup.windows()->tray()->trayLoaded());
  EXPECT_EQ(startup.windows()->loadedMain(), nullptr);  // made when first needed
  // With false, toolWindow() only reports a window that already exists; with true, as in the next
  // test, it makes it.
  EXPECT_EQ(startup.windows()->toolWindow(ToolWindow::Config, false), nullptr);  // made when first opened
}

// Without a desktop keyring the login window says in one line that passwords
// cannot be remembered, the automatic login's prompt says why it asks, and
// the option in the settings says so too; the typed password is stored
// nowhere. With a keyring nothing of this shows.
TEST(Startup, WithoutAKeyringTheLoginAndTheAutoLoginOptionSayPasswordsCannotBeRemembered) {
  const QString noKeyring = QStringLiteral("Passwords cannot be remembered without a keyring (Secret Service).");
  for (const bool keyring : {false, true}) {
    SCOPED_TRACE(keyring ? "keyring" : "no keyring");
    // A fresh folder each round, so nothing the round without a keyring saved can reach the round
    // with one.
    TempHome home;
    SettingsStore::write(QStringLiteral("Users"), SavedAccountList::storeKey(), QStringLiteral("Alice\x02\x03"));
    SettingsStore::write(QStringLiteral("General"), SettingsStore::folderKey(QStringLiteral("nick")),
                         QStringLiteral("Alice"));
    SettingsStore::write(QStringLiteral("General"), QStringLiteral("autologin"), QStringLiteral("1"));
    // The login goes to a port where nothing listens.
    QTcpServer closed;
    // Listening with no port given makes the system pick a free one. Its number is saved and the
    // listener closed, so the login attempt finds nobody there.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    SettingsStore::write(QStringLiteral("General"), QStringLiteral("serverport"), QString::number(closed.serverPort()));
    closed.close();
    MemorySecretStore secrets;
    secrets.available = keyring;
    Startup startup;
    startup.setMediaProbe([] { return true; });
    startup.setSecretStore(&secrets);
    startup.Main();
    ChatLogin *login = startup.loginWindow();
    ASSERT_NE(login, nullptr);
    // No password is known: the automatic login asks for it.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<QInputDialog *>(login->pendingPrompt()) != nullptr; }));
    auto *prompt = qobject_cast<QInputDialog *>(login->pendingPrompt());
    auto *note = login->findChild<QLabel *>(QStringLiteral("LabelKeyring"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->isVisible(), !keyring);
    EXPECT_EQ(note->text(), noKeyring);
    EXPECT_FALSE(note->wordWrap()) << "one line";
    EXPECT_EQ(prompt->labelText(), keyring ? QStringLiteral("Password for Alice:")
                                           : noKeyring + QStringLiteral("\nPassword for Alice:"));

    auto *config = qobject_cast<ChatConfig *>(startup.windows()->toolWindow(ToolWindow::Config, true));
    ASSERT_NE(config, nullptr);
    auto *option = config->findChild<QAbstractButton *>(QStringLiteral("Check4"));
    auto *optionNote = config->findChild<QLabel *>(QStringLiteral("LabelKeyring"));
    ASSERT_NE(option, nullptr);
    ASSERT_NE(optionNote, nullptr);
    EXPECT_TRUE(option->isChecked());
    // The settings window was made but not shown, so isVisible() would be false either way;
    // isVisibleTo() tells whether the note would show along with its window.
    EXPECT_EQ(optionNote->isVisibleTo(config), !keyring);
    EXPECT_TRUE(optionNote->text().contains(QStringLiteral("Passwords cannot be remembered without a keyring")));
    EXPECT_EQ(option->toolTip().contains(QStringLiteral("keyring")), !keyring);

    // The typed password goes to the keyring if there is one, and nowhere else.
    prompt->setTextValue(QStringLiteral("alice-pass"));
    prompt->accept();
    login->accounts().SaveAccountList();
    EXPECT_EQ(SettingsStore::read(QStringLiteral("Users"), SavedAccountList::storeKey()),
              QStringLiteral("Alice\x02\x03"));
    // One turn of the event loop lets work queued for the store run before its contents are looked
    // at.
    QTest::qWait(0);
    // One check covers both rounds: the password is in the store exactly when there is a keyring.
    EXPECT_EQ(secrets.secrets.contains(SavedAccountList::secretKey(QStringLiteral("Alice"))), keyring);
    // The settings file is searched as raw bytes, so the password would be found under whatever
    // section or key it had been written.
    QFile settingsFile(home.path(QStringLiteral("settings.ini")));
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    EXPECT_FALSE(settingsFile.readAll().contains("alice-pass"));
    login->Unload();
  }
}
