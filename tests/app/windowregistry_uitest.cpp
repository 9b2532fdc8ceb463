/*
 * Drives the window registry as the main program would and checks which windows exist, which are
 * visible and which menu items are checked. Most tests ask `windows` for a window, act on it or on
 * its item in the main window's menu, then look it up again without making it. Shared settings
 * feed theme colours and translucency to the windows, while recorded outgoing messages and local
 * page servers stand at the network end. Closed windows are deleted by a later event, so tests
 * hold them in `QPointer` and run the event queue before judging that one is gone.
 */
#include "app/windowregistry.h"
#include "connection/outrooms.h"
#include "rooms/windows/chatcreate.h"
#include "rooms/windows/chatjoin.h"
#include "rooms/windows/chatpassword.h"
#include "rooms/windows/chatsendinvite.h"
#include "rooms/windows/chatsmile.h"

#include "connection/sender.h"
#include "connection/windows/accountwindows.h"
#include "connection/windows/chatchangeemail.h"
#include "connection/windows/chatchangepw.h"
#include "connection/windows/chatformatnick.h"
#include "connection/windows/chatlogin.h"
#include "connection/windows/chatnewuser.h"
#include "connection/windows/chatsrvmsg.h"
#include "foundation/chatsettings.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "foundation/settingsstore.h"
#include "foundation/windows/chatconfig.h"
#include "foundation/windows/chaterror.h"
#include "foundation/windows/chatupdate.h"
#include "foundation/windows/safebrowser.h"
#include "foundation/windows/skinnable.h"
#include "mainwindow/windows/adspane.h"
#include "mainwindow/windows/chatabout.h"
#include "mainwindow/windows/chatbuddy.h"
#include "mainwindow/windows/chatmail.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/chatnewaway.h"
#include "mainwindow/windows/chatsearch.h"
#include "mainwindow/windows/webpagewindow.h"
#include "poker/windows/game.h"
#include "rooms/windows/chatroom.h"
#include "support/edgeserver.h"
#include "support/pageserver.h"
#include "support/scaledclock.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/ui/linkrecorder.h"
#include "support/ui/registryrig.h"
#include "support/ui/viewrows.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

class WindowRegistryTest : public ::testing::Test, public RegistryRig {
 protected:
  // The base classes are built before this body runs and torn down after the destructor body, so
  // the variable is set for the test itself but not while `RegistryRig` is being constructed or
  // destroyed.
  WindowRegistryTest() { qputenv("NOTIBAR_TRAY", "fake"); }
  ~WindowRegistryTest() override { qunsetenv("NOTIBAR_TRAY"); }

  // The tests use the result without a null check, so a name passed here has to be one the main
  // window knows.
  QAction *item(ChatMain &main, const char *name) { return main.item(QLatin1String(name)); }

};

// Every top-level window on screen that follows the theme.
QList<QWidget *> skinnedTopLevels() {
  // Visibility is not tested, so hidden windows are listed as well. The cast goes sideways from
  // `QWidget` to `Skinnable`, which needs the run-time type and yields null for windows that are
  // not skinnable.
  QList<QWidget *> out;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (dynamic_cast<Skinnable *>(w)) out.append(w);
  return out;
}

}  // namespace

// With `false`, `toolWindow` is a pure lookup that answers null for a window not yet made; with
// `true` it makes the window if needed. The test leans on that difference throughout, so a lookup
// that created windows would fail at its first null check.
TEST_F(WindowRegistryTest, AccessorsFindTheWindowTheyMadeAndMakeANewOneAfterItWasDestroyed) {
  ChatMain *main = windows.main();
  EXPECT_EQ(windows.main(), main);
  ChatLogin *login = windows.login();
  EXPECT_EQ(windows.loadedLogin(), login);
  EXPECT_EQ(windows.toolWindow(ToolWindow::About, false), nullptr);
  QPointer<ChatAbout> about = windows.about();
  EXPECT_EQ(windows.toolWindow(ToolWindow::About, false), about.data());
  // Deleted outright, with no event loop in between: the very next lookup has to answer null and
  // not a dangling pointer.
  delete about.data();
  EXPECT_EQ(windows.toolWindow(ToolWindow::About, false), nullptr);
  // Checked for non-null alone, since comparing with the old address would prove nothing: the
  // allocator may place the new window where the old one was.
  EXPECT_NE(windows.about(), nullptr);
  // The member services' and the rooms' windows are found as their accessors made them.
  for (ToolWindow kind : {ToolWindow::Mail, ToolWindow::MemberSearch, ToolWindow::EditProfile,
                          ToolWindow::NewAway, ToolWindow::RoomList, ToolWindow::CreateRoom}) {
    // The order matters: the first lookup shows that nothing made this window earlier in the test,
    // the second call makes it, and the third has to find that same object.
    EXPECT_EQ(windows.toolWindow(kind, false), nullptr);
    QWidget *made = windows.toolWindow(kind, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(windows.toolWindow(kind, false), made);
  }
  EXPECT_EQ(windows.toolWindow(ToolWindow::Mail, false), windows.loadedMail());
  EXPECT_EQ(windows.toolWindow(ToolWindow::NewAway, false), windows.loadedNewAway());
  // The buddy editor is found only once made, and then always the same one.
  EXPECT_EQ(windows.toolWindow(ToolWindow::BuddyEditor, false), nullptr);
  ChatBuddy *editor = windows.buddyEditor();
  EXPECT_EQ(windows.toolWindow(ToolWindow::BuddyEditor, false), editor);
  EXPECT_EQ(windows.toolWindow(ToolWindow::BuddyEditor, true), editor);
  EXPECT_EQ(windows.loadedBuddyEditor(), editor);
}

// A window the member just closed goes at the next turn of the event loop:
// asked for again before then (a menu item picked at once), a window that
// stays is handed out, never the one on its way out.
TEST_F(WindowRegistryTest, AWindowJustClosedIsNotHandedOutAgain) {
  // Each lambda returns its own window type, which `std::function` converts to `QWidget *`, so one
  // loop can run the same steps on all four windows.
  const struct {
    const char *what;
    std::function<QWidget *()> get;
  } rows[] = {
      {"the room list", [&] { return windows.roomList(); }},
      {"the room creation form", [&] { return windows.createRoom(); }},
      {"the room window", [&] { return windows.room(); }},
      {"the password prompt", [&] { return windows.passwordPrompt(); }},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    QWidget *first = row.get();
    ASSERT_NE(first, nullptr);
    first->show();
    first->close();
    // Asked for while the closed window may still be waiting for its deletion. The `QPointer`
    // turns null by itself if the window handed out is destroyed, which is how the check after the
    // event run tells a fresh window from the dying one.
    QPointer<QWidget> again = row.get();
    ASSERT_TRUE(again);
    again->show();
    // `processEvents` called outside a running event loop leaves deferred deletions in the queue,
    // so they are sent explicitly first. Without this line the closed window could outlive the
    // checks and the test would prove nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_TRUE(again) << "the window handed out went with the one closed";
    EXPECT_TRUE(again->isVisible());
    // Once the old window is gone, a further request has to return the survivor and not make a
    // third window.
    EXPECT_EQ(row.get(), again.data());
    again->close();
  }
}

// The buddy popup's game invitation names the first open table, in the
// order the table windows were made.
TEST_F(WindowRegistryTest, TheGameInvitationNamesTheFirstOpenTable) {
  // A null `QString` compares equal to an empty one, so this accepts either form of "no name".
  EXPECT_EQ(windows.openTableName(), QString());
  Game *first = windows.OpenTableWindow();
  Game *second = windows.OpenTableWindow();
  EXPECT_EQ(windows.openTableName(), QString()) << "no table named yet";
  in::TableOpened opened;
  opened.table = QStringLiteral("Second Table");
  // The later window is named first on purpose. A table window without a name is passed over, so
  // "Second Table" is the answer until the earlier window gets its own name and takes precedence.
  second->OpenTable(opened);
  EXPECT_EQ(windows.openTableName(), QStringLiteral("Second Table"));
  opened.table = QStringLiteral("First Table");
  first->OpenTable(opened);
  EXPECT_EQ(windows.openTableName(), QStringLiteral("First Table"));
  // No event runs between this close and the next lookup, so a closed window has to drop out of
  // the search even if its object still exists.
  first->close();
  EXPECT_EQ(windows.openTableName(), QStringLiteral("Second Table"));
}

// Follows one room window through its whole life: queries before it exists, use, closing, and a
// new window on the next join. The history is reached through the registry and must keep its entry
// across the change of windows.
TEST_F(WindowRegistryTest, TheRoomWindowIsMadeOnFirstUseAndAfreshAfterItClosesWhileItsHistoryStays) {
  EXPECT_FALSE(windows.IsInRoom(QStringLiteral("Lobby")));
  // The return value follows the rooms open: 0 here with no room window, 1 further down when the
  // Lobby tab is open.
  EXPECT_EQ(windows.ShowPMInRooms(QStringLiteral("Bob"), QStringLiteral("hi")), 0);
  EXPECT_EQ(windows.loadedRoom(), nullptr) << "asking makes no window";
  QPointer<ChatRoom> room = windows.room();
  EXPECT_FALSE(room->isVisible());
  EXPECT_TRUE(windows.loaded().contains(room.data()));
  room->OpenRoomTab(QStringLiteral("Lobby"));
  room->SetRoomUsers(QStringLiteral("Lobby"), {QStringLiteral("Ann")});
  // Room names match without regard to case, while the list of active rooms keeps the spelling the
  // tab was opened with and ends the name with a semicolon.
  EXPECT_TRUE(windows.IsInRoom(QStringLiteral("LOBBY")));
  EXPECT_EQ(windows.ListActiveRooms(), QStringLiteral("Lobby;"));
  EXPECT_EQ(windows.ShowPMInRooms(QStringLiteral("Bob"), QStringLiteral("hi")), 1);
  windows.roomHistory().DoHistory(QStringLiteral("kept"));

  room->close();
  // Closing does not delete at once, so the loop has to run until the object is gone before the
  // registry is asked again.
  ASSERT_TRUE(waitUntil([&] { return room.isNull(); }));
  EXPECT_EQ(windows.loadedRoom(), nullptr);
  // Guards the next line, because `last()` must not be called on an empty list.
  ASSERT_FALSE(sender.sent.isEmpty());
  EXPECT_EQ(sender.sent.last().payload, QByteArray("leaveall"));
  // The old window had a Lobby tab, yet joining must send the room's name again. That holds only
  // if the new window starts without the old one's tabs.
  windows.JoinRoom(QStringLiteral("Lobby"), RoomDirectory::JoinAsk::RoomLink);
  ASSERT_NE(windows.loadedRoom(), nullptr);
  EXPECT_EQ(sender.sent.last().payload, QByteArray("Lobby")) << "a fresh window knows no room";
  EXPECT_EQ(windows.roomHistory().entries(), QStringList{QStringLiteral("kept")});

  // A room's window command shows the window and checks its item.
  ChatMain *main = windows.main();
  // The command goes through the room hooks instead of the menu, so the item's check mark has to
  // follow the window and not the click.
  windows.roomHooks().showWindow(RoomCommandKind::About);
  ASSERT_NE(windows.toolWindow(ToolWindow::About, false), nullptr);
  EXPECT_TRUE(windows.toolWindow(ToolWindow::About, false)->isVisible());
  EXPECT_TRUE(item(*main, "abouttavemo")->isChecked());
  // "/findchan" asks for the rooms too; the list's close clears the item.
  sender.sent.clear();
  windows.roomHooks().showWindow(RoomCommandKind::FindChannel);
  QPointer<ChatJoin> list = windows.loadedRoomList();
  ASSERT_TRUE(list && list->isVisible());
  // The whole list is compared, so a second request or any other message sent along with it would
  // fail too. The list was cleared just before for this reason.
  EXPECT_EQ(sender.sent, QList<OutMessage>{out::RoomGetList()});
  EXPECT_TRUE(item(*main, "findchat")->isChecked());
  list->close();
  ASSERT_TRUE(waitUntil([&] { return list.isNull(); }));
  EXPECT_FALSE(item(*main, "findchat")->isChecked());
}

TEST_F(WindowRegistryTest, TheRoomListsCreateOpensTheDialogAndLoggingOffClosesBothAndHidesThePicker) {
  ChatMain *main = windows.main();
  // Triggering the item loads and shows the room list. Its Create step then replaces it with the
  // creation form, and the check marks have to move from one item to the other.
  item(*main, "findchat")->trigger();
  QPointer<ChatJoin> list = windows.loadedRoomList();
  ASSERT_TRUE(list && list->isVisible());
  list->Create();
  ASSERT_TRUE(waitUntil([&] { return list.isNull(); }));
  QPointer<ChatCreate> create = windows.loadedCreateRoom();
  ASSERT_TRUE(create && create->isVisible());
  EXPECT_TRUE(item(*main, "startchat")->isChecked());
  EXPECT_FALSE(item(*main, "findchat")->isChecked());

  ChatSmile *picker = windows.smileyPicker();
  // The picker keeps its own opacity of 230/255, about 0.90. The later call asks for 100/255,
  // about 0.39, for all windows, far outside the 0.01 tolerance, so a picker that followed it
  // would be noticed.
  picker->SetSmileTarget({SmileyAim::Owner::Room, 1, QStringLiteral("Lobby")}, QPoint(0, 0));
  EXPECT_NEAR(picker->windowOpacity(), 230 / 255.0, 0.01) << "whatever the settings say";
  windows.setTransparencyAll(true, 100);
  EXPECT_NEAR(picker->windowOpacity(), 230 / 255.0, 0.01);
  windows.roomList();  // loaded by a listing, never shown
  // At this point the creation form is visible and the room list is loaded but hidden; both have
  // to go, so closing cannot depend on a dialog being on screen.
  windows.closeRoomDialogs();
  // Outside an event handler the deletions wait for the loop: run them.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(waitUntil([&] { return create.isNull(); }));
  EXPECT_TRUE(waitUntil([&] { return !windows.loadedRoomList(); }));
  EXPECT_FALSE(item(*main, "startchat")->isChecked());
  // Compares the pointer as well, so a picker destroyed and made anew would have to land on the
  // same address to pass.
  EXPECT_EQ(windows.loadedSmileyPicker(), picker) << "the picker lives on, hidden";
  EXPECT_FALSE(picker->isVisible());
}

// Esc closes each dialog as its Cancel button does, whichever of its
// boxes has the focus, and its item in the main window's menu lets go.
TEST_F(WindowRegistryTest, EscapeClosesEveryDialogAsCancelDoes) {
  // The session is logged in under a nickname before the main window is made, and the same name is
  // used for the room member below.
  session.MyNick = QStringLiteral("Alice");
  session.LoggedIn = true;
  ChatMain *main = windows.main();
  const struct {
    const char *what;
    // Opens the dialog the way a member would reach it and returns the window found afterwards;
    // null means it did not open and fails the loop's first assertion.
    std::function<QWidget *()> open;
    const char *item;  // the menu item checked while it is open, if any
  } dialogs[] = {
      {"Edit My Nickname..",
       [&] {
         item(*main, "formatnickname")->trigger();
         return windows.accounts()->formatNickWindow();
       },
       "formatnickname"},
      {"Change Password",
       [&] {
         item(*main, "changepassword")->trigger();
         return windows.accounts()->changePasswordWindow();
       },
       "changepassword"},
      {"account details",
       [&] {
         windows.accounts()->ShowAccountDetails(QStringLiteral("a@example.org"), QStringLiteral("Alice"),
                                                QString());
         return windows.accounts()->detailsWindow();
       },
       nullptr},
      {"room creation",
       [&] {
         item(*main, "startchat")->trigger();
         return windows.loadedCreateRoom();
       },
       "startchat"},
      {"table creation",
       [&] {
         item(*main, "mnucreatetable")->trigger();
         return windows.toolWindow(ToolWindow::CreateTable, false);
       },
       "mnucreatetable"},
      {"room password",
       [&] {
         windows.passwordPrompt()->AskPassword(QStringLiteral("Den"), false);
         return windows.passwordPrompt();
       },
       nullptr},
      {"invitation chooser",
       [&] {
         // Alice is placed in both rooms before the invitation goes out, and the chooser is then
         // expected to exist.
         for (const QString &room : {QStringLiteral("Lobby"), QStringLiteral("Den")}) {
           windows.room()->OpenRoomTab(room);
           windows.room()->SetRoomUsers(room, {QStringLiteral("Alice")});
         }
         windows.InviteUserToRoom(QStringLiteral("bob"), main);
         return windows.loadedInviteChooser();
       },
       nullptr},
  };
  for (const auto &d : dialogs) {
    SCOPED_TRACE(d.what);
    // Held in a `QPointer` because closing may destroy the dialog or merely hide it; the wait
    // below accepts both.
    QPointer<QWidget> dialog = d.open();
    ASSERT_TRUE(dialog && dialog->isVisible());
    if (d.item) {
      ASSERT_TRUE(item(*main, d.item)->isChecked());
    }
    // The first box or list of the dialog, where the member types or picks.
    QWidget *focus = dialog->findChild<QLineEdit *>();
    // `findChild` searches the whole tree below the dialog. Dialogs without a line edit fall back
    // to their list, and one with neither fails the assertion instead of sending the key to
    // nothing.
    if (!focus) focus = dialog->findChild<QAbstractItemView *>();
    ASSERT_NE(focus, nullptr);
    // The key goes to the inner box and not to the dialog, so Esc has to travel up from a child
    // that might have consumed it.
    QTest::keyClick(focus, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); })) << "still open";
    if (d.item) {
      EXPECT_FALSE(item(*main, d.item)->isChecked());
    }
  }
}

// Gathers windows made in different ways, some by the registry's accessors, others by the login
// window, the account windows or the error log, and then checks that the registry knows them all.
TEST_F(WindowRegistryTest, TheThemeReachesEveryWindowMadeOrAdopted) {
  windows.main();
  windows.config();
  ChatLogin *login = windows.login();
  login->showNewUser();  // made by the login window, handed over
  windows.accounts()->createChangePassword();
  windows.about();
  log.ShowErrorLog(QStringLiteral("boom"));  // the error window comes with the first entry
  ASSERT_NE(windows.loadedErrorWindow(), nullptr);

  // Every window that follows the theme is one the registry knows.
  const QList<QWidget *> known = windows.loaded();
  // The two lists come from independent sources: Qt's own list of top-level widgets and the
  // registry's. A skinnable window that nobody handed over appears in the first alone and is named
  // in the failure.
  for (QWidget *w : skinnedTopLevels())
    EXPECT_TRUE(known.contains(w)) << w->metaObject()->className();

  // The stored colour has red in its low byte: 0x123456 gives red 0x56, green 0x34 and blue 0x12,
  // which is the order `QColor` takes below.
  settings.colors.InputBackColor = 0x123456;
  windows.doAllSkins();
  ChatChangePW *password = windows.accounts()->changePasswordWindow();
  auto *box = password->findChild<QWidget *>(QStringLiteral("Text1"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->palette().color(QPalette::Base), QColor(0x56, 0x34, 0x12));
}

TEST_F(WindowRegistryTest, TransparencyReachesEveryKnownWindow) {
  windows.main();
  windows.login()->showNewUser();
  // 128/255 is about 0.502. Qt keeps the opacity in steps of 1/255, roughly 0.004, so the
  // tolerance of 0.01 absorbs the rounding.
  windows.setTransparencyAll(true, 128);
  for (QWidget *w : windows.loaded()) EXPECT_NEAR(w->windowOpacity(), 128 / 255.0, 0.01) << w->metaObject()->className();
  // When transparency is off the level passed along must be ignored: 128 is given again, yet the
  // windows have to return to exactly 1.0.
  windows.setTransparencyAll(false, 128);
  for (QWidget *w : windows.loaded()) EXPECT_EQ(w->windowOpacity(), 1.0) << w->metaObject()->className();
}

// With transparency on, every window opens at the stored level, whichever
// window made it.
TEST_F(WindowRegistryTest, EveryWindowOpensAtTheStoredTranslucency) {
  settings.Trans = 1;
  // The stored level counts in tens of the 255 scale: 5 becomes 50/255, about 0.196.
  settings.Translevel = 5;
  const double level = 50 / 255.0;
  ChatLogin *login = windows.login();
  login->showNewUser();
  log.ShowErrorLog(QStringLiteral("boom"));
  // The entries are evaluated from top to bottom, so the array itself makes several of the
  // windows. The settings have to be in place before it, and the error window needs the log entry
  // written just above.
  const struct {
    const char *name;
    QWidget *window;
  } opened[] = {
      {"login", login},
      {"add account", login->newUserDialog()},
      {"error log", windows.loadedErrorWindow()},
      {"server notice", windows.serverNotice()},
      {"new version", windows.newVersionNotice()},
      {"main", windows.main()},
      {"settings", windows.config()},
      {"about", windows.about()},
      {"help", windows.help()},
      {"change password", windows.accounts()->createChangePassword()},
  };
  for (const auto &w : opened) {
    ASSERT_NE(w.window, nullptr) << w.name;
    EXPECT_NEAR(w.window->windowOpacity(), level, 0.01) << w.name;
  }
}

TEST_F(WindowRegistryTest, TheSettingsWindowAsksForTheThemeAndTransparencyOfAll) {
  ChatConfig *config = windows.config();
  QPointer<ChatAbout> about = windows.about();
  // Emitting the signal stands in for the member's choice in the settings window. The About
  // window, made separately, has to follow: 51/255 is exactly 0.2.
  Q_EMIT config->transparencyAllRequested(true, 51);
  EXPECT_NEAR(about->windowOpacity(), 51 / 255.0, 0.01);
}

// The settings window is made when first opened; until then a new theme or
// translucency still reaches every window, and afterwards it comes once.
TEST_F(WindowRegistryTest, TheSettingsReachEveryWindowBeforeAndAfterTheSettingsWindowIsMade) {
  QPointer<ChatAbout> about = windows.about();
  windows.main();
  windows.accounts()->createChangePassword();
  // The box is looked up once and read in both passes, so the password window has to stay alive
  // for the whole test.
  auto *box = windows.accounts()->changePasswordWindow()->findChild<QWidget *>(QStringLiteral("Text1"));
  ASSERT_NE(box, nullptr);
  // Counts skin requests from the settings window, which is connected in the second pass alone.
  // The final value of 1 shows that one theme change is passed on once, neither lost nor repeated.
  int skins = 0;
  for (bool made : {false, true}) {
    if (made) {
      ChatConfig *config = windows.config();
      QObject::connect(config, &ChatConfig::allSkinsRequested, [&] { ++skins; });
    }
    EXPECT_EQ(windows.toolWindow(ToolWindow::Config, false) != nullptr, made);
    // The level is written before the check is switched on, so that the broadcast finds the new
    // value. The first pass gives 120/255, about 0.47, the second 200/255, about 0.78; different
    // values keep a leftover from the first pass from satisfying the second.
    settings.Translevel = made ? 20 : 12;
    settings.setCheck(&ChatSettings::Trans, 1);
    for (QWidget *w : windows.loaded())
      EXPECT_NEAR(w->windowOpacity(), settings.Translevel * 10 / 255.0, 0.01)
          << made << w->metaObject()->className();
    settings.setCheck(&ChatSettings::Trans, 0);
    for (QWidget *w : windows.loaded())
      EXPECT_EQ(w->windowOpacity(), 1.0) << made << w->metaObject()->className();

    // The colour changes between passes for the same reason. In the second, 0x654321 reads as red
    // 0x21, green 0x43, blue 0x65.
    settings.colors.InputBackColor = made ? 0x654321 : 0x123456;
    Q_EMIT settings.themeApplyRequested();
    EXPECT_EQ(box->palette().color(QPalette::Base),
              made ? QColor(0x21, 0x43, 0x65) : QColor(0x56, 0x34, 0x12));
  }
  EXPECT_EQ(skins, 1);
}

TEST_F(WindowRegistryTest, HelpAndNewsShowTheirPageFromTheWebHost) {
  LinkRecorder links;
  PageServer web;
  web.setPage(QStringLiteral("/help/"), "<h1>Help page</h1><img src='/logo.png'><a href='topic.html'>t</a>");
  web.setPage(QStringLiteral("/news/"), "<h1>News page</h1>");
  // Points the help and news pages at the local server. This has to be stored before the menu
  // items are triggered, as that is when the pages are asked for.
  SettingsStore::write(QStringLiteral("General"), QStringLiteral("webhost"), web.host());
  ChatMain &main = *windows.main();
  struct Case {
    const char *item;
    ToolWindow kind;
    const char *title;
    const char *text;
    const char *path;
  };
  const Case cases[] = {{"helptopics", ToolWindow::Help, "Tavemo Help Topics.", "Help page", "/help/"},
                        {"tavemonews", ToolWindow::News, "Tavemo News.", "News page", "/news/"}};
  for (const Case &c : cases) {
    item(main, c.item)->trigger();
    // The lookup does not create, so a non-null result proves that the menu item made the window;
    // the cast gives null if the window is of another kind.
    auto *window = qobject_cast<WebPageWindow *>(windows.toolWindow(c.kind, false));
    ASSERT_NE(window, nullptr) << c.item;
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QLatin1String(c.title));
    EXPECT_TRUE(item(main, c.item)->isChecked());
    // The page arrives over a real connection after the window is shown, so its text has to be
    // waited for. The request list is read afterwards, when the fetch is known to have happened.
    EXPECT_TRUE(waitUntil([&] { return window->view()->toPlainText().contains(QLatin1String(c.text)); }))
        << c.item;
    EXPECT_EQ(web.requests().last(), QLatin1String(c.path));
    QPointer<WebPageWindow> guard(window);
    // Leaves by the window's own button rather than the menu item, and the item has to lose its
    // check mark all the same.
    window->findChild<QAbstractButton *>(QStringLiteral("Command1"))->click();
    EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }));
    EXPECT_FALSE(item(main, c.item)->isChecked());
  }
  // The page's picture was never fetched.
  EXPECT_EQ(web.requests(), (QStringList{"/help/", "/news/"}));
}

TEST_F(WindowRegistryTest, AHelpPageThatNeverComesSaysTimedOutWhereThePageWouldShow) {
  EdgeServer web;
  // The server's behaviour and its address have to be set before the help item is triggered, since
  // that starts the request.
  web.setCase(EdgeServer::Case::StallInHead);
  SettingsStore::write(QStringLiteral("General"), QStringLiteral("webhost"),
                       QStringLiteral("%1:%2").arg(web.host()).arg(web.port()));
  // Created before the request so that the wait for the page runs on the scaled clock, and kept
  // until the test ends.
  ScaledClock fast(0.02);  // the 20 seconds of silence in one
  ChatMain &main = *windows.main();
  item(main, "helptopics")->trigger();
  auto *window = qobject_cast<WebPageWindow *>(windows.toolWindow(ToolWindow::Help, false));
  ASSERT_NE(window, nullptr);
  // The full text has to match, so nothing else may stand in the view beside the message. The
  // explicit 30000 is an upper limit; the wait ends as soon as the text appears.
  EXPECT_TRUE(waitUntil(
      [&] { return window->view()->toPlainText() == QStringLiteral("The page could not be loaded: Timed out"); },
      30000))
      << window->view()->toPlainText().toStdString();
  // A timeout must not lead to a second attempt.
  EXPECT_EQ(web.requests().size(), 1);
}

TEST_F(WindowRegistryTest, HelpWindowComesBackWhereItWasClosed) {
  ChatMain &main = *windows.main();
  item(main, "helptopics")->trigger();
  QWidget *help = windows.toolWindow(ToolWindow::Help, false);
  ASSERT_NE(help, nullptr);
  // Size and position are set to chosen values so that a default placement is unlikely to match by
  // chance.
  help->resize(420, 330);
  help->move(60, 45);
  help->close();
  item(main, "helptopics")->trigger();
  // Looked up afresh, because the pointer from before the close may belong to a window on its way
  // to deletion.
  help = windows.toolWindow(ToolWindow::Help, false);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->size(), QSize(420, 330));
  EXPECT_EQ(help->pos(), QPoint(60, 45));
}

TEST_F(WindowRegistryTest, AboutOpensAndClosesFromItsItem) {
  ChatMain &main = *windows.main();
  item(main, "abouttavemo")->trigger();
  QWidget *about = windows.toolWindow(ToolWindow::About, false);
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->isVisible());
  EXPECT_EQ(about->windowTitle(), QStringLiteral("About Tavemo Chat Service."));
  // Only the start of the label is compared, which leaves the version number after it free to
  // change.
  EXPECT_TRUE(about->findChild<QLabel *>(QStringLiteral("Label1"))
                  ->text()
                  .startsWith(QStringLiteral("Tavemo Chat v")));
  EXPECT_TRUE(item(main, "abouttavemo")->isChecked());
  QPointer<QWidget> guard(about);
  // The same item that opened the window closes it when triggered a second time.
  item(main, "abouttavemo")->trigger();
  EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }));
  EXPECT_FALSE(item(main, "abouttavemo")->isChecked());
  // Its own close also clears the mark.
  item(main, "abouttavemo")->trigger();
  // Here the mark is read straight after the close with no wait, so it has to be cleared by the
  // closing itself and not by the later deletion.
  windows.toolWindow(ToolWindow::About, false)->close();
  EXPECT_FALSE(item(main, "abouttavemo")->isChecked());
}


namespace {

// A desktop with no program to open links: no browser variable and nothing
// on the search path, for one test.
class NoBrowser {
 public:
  // The old values are copied in the initialiser list, before the body overwrites them. An unset
  // `BROWSER` comes back as a null array, which the destructor uses to tell it from a variable
  // that was set.
  NoBrowser() : m_path(qgetenv("PATH")), m_browser(qgetenv("BROWSER")) {
    qputenv("PATH", m_empty.path().toUtf8());
    qunsetenv("BROWSER");
  }
  // `PATH` is put back in the body, before the members are destroyed, so it no longer names the
  // temporary directory when that is removed.
  ~NoBrowser() {
    qputenv("PATH", m_path);
    if (!m_browser.isNull()) qputenv("BROWSER", m_browser);
  }

 private:
  // Owns an empty directory that serves as the whole search path, and deletes it when the object
  // goes.
  QTemporaryDir m_empty;
  QByteArray m_path;
  QByteArray m_browser;
};

// Recognises the box by its title and takes visible ones only, so a box already dismissed but not
// yet deleted does not count. Gives null when there is none.
QMessageBox *linkBox() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *box = qobject_cast<QMessageBox *>(w);
        box && box->isVisible() && box->windowTitle() == QLatin1String("Link not opened"))
      return box;
  return nullptr;
}

}  // namespace

// A link the desktop cannot open does not fail silently: the window it was
// clicked in gets a box with the address and the reason.
TEST_F(WindowRegistryTest, ALinkThatCannotBeOpenedGetsABoxSayingWhy) {
  // Lives to the end of the test, so all the cases below run without a browser.
  NoBrowser desktop;
  const QString noBrowser = QStringLiteral("No web browser is set up on this desktop");
  // Used to build the member search reply by hand: `F` stands between fields and `R` closes the
  // row. The row holds the name Ann, an empty field, the web address and then empty fields.
  const char F = '\x01', R = '\x02';
  const struct {
    const char *what;
    // A null return means the link could not be reached, for example when the ad never loaded, and
    // stops the test at the assertion on the window.
    std::function<QWidget *()> click;  // clicks the link; the window it is in
    // Compared as a prefix, so the login window's case can give just "http" and leave the rest of
    // the homepage address open.
    const char *address;
    QString why;
  } cases[] = {
      {"ads pane: Visit the web site",
       [&]() -> QWidget * {
         session.AdHtml = QStringLiteral("<a id='new' href='https://www.tavemo.net/'>Visit the web site</a>");
         ChatMain *main = windows.main();
         main->ShowAdsOnce();
         // The ad's links have to be collected before one can be followed; `tavad:0` then leads to
         // the address of the single link found.
         if (!waitUntil([&] { return main->adsPane()->links().size() == 1; })) return nullptr;
         main->adsPane()->followLink(QUrl(QStringLiteral("tavad:0")));
         return main;
       },
       "https://www.tavemo.net/", noBrowser},
      {"login window: Homepage..",
       [&]() -> QWidget * {
         ChatLogin *login = windows.login();
         login->show();
         login->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
         return login;
       },
       "http", noBrowser},
      {"member search: Launch Users Website..",
       [&]() -> QWidget * {
         ChatSearch *search = windows.search();
         search->show();
         search->ShowSearchResults(in::SearchResultList::parse(QByteArray("Ann") + F + F + "http://ann.example/" +
                                                               F + F + F + F + F + R)
                                       .value->members);
         // The row has to be chosen before the menu is prepared, as the menu acts on the selected
         // member.
         viewrows::choose(search->results(), 0);
         if (!search->prepareRowMenu()) return nullptr;
         search->rowMenu()->findChild<QAction *>(QStringLiteral("mnulaunch"))->trigger();
         return search;
       },
       "http://ann.example/", noBrowser},
      {"help window: a mail link",
       [&]() -> QWidget * {
         ChatHelp *help = windows.help();
         help->show();
         Q_EMIT help->view()->anchorClicked(QUrl(QStringLiteral("mailto:bea@mail.example")));
         return help;
       },
       "mailto:bea@mail.example", QStringLiteral("No mail program is set up on this desktop")},
      {"help window: a file link",
       [&]() -> QWidget * {
         ChatHelp *help = windows.help();
         // Refused for its scheme and not for want of a program, so the reason lists the kinds of
         // address that are opened.
         Q_EMIT help->view()->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
         return help;
       },
       "file:///etc/passwd", QStringLiteral("Only web (http, https), ftp and mail (mailto) addresses are opened.")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QWidget *window = c.click();
    ASSERT_NE(window, nullptr);
    // Looked for without waiting, so the box has to be up when the click returns, and showing it
    // must not block the caller.
    QMessageBox *box = linkBox();
    ASSERT_NE(box, nullptr) << "no box";
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("The address could not be opened:\n") +
                                       QLatin1String(c.address)))
        << box->text().toStdString();
    EXPECT_TRUE(box->text().contains(c.why)) << box->text().toStdString();
    // Plain text makes the address appear character for character, with nothing in it rendered as
    // markup.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    ASSERT_NE(box->parentWidget(), nullptr);
    // The box's parent may be a widget inside the window, so the comparison goes through its
    // top-level window.
    EXPECT_EQ(box->parentWidget()->window(), window);
    box->button(QMessageBox::Ok)->click();
    // The box has to be gone before the next case starts, or `linkBox` could find this one again
    // and judge the wrong text.
    EXPECT_TRUE(waitUntil([] { return linkBox() == nullptr; }));
  }
}
