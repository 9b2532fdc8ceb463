/*
 * Checks the main chat window: its menus, toolbar, status bars, ads pane, tray icon and layout. A
 * fixture gives a test its own home folder and session and has the tray replaced by a fake; most
 * tests then build a ChatMain on that session and drive it through menu actions, clicks or
 * messages from a scripted server. Results are read back from widgets, stored settings, signal
 * spies and recorders of sent messages and opened links. Some effects arrive through the event
 * loop, and those are waited for with waitUntil before they are checked.
 */
#include "mainwindow/windows/chatabout.h"
#include "connection/savedaccounts.h"
#include "foundation/clock.h"
#include "foundation/session.h"
#include "foundation/settingsstore.h"
#include "mainwindow/windows/adspane.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/maintoolbar.h"
#include "foundation/windows/safebrowser.h"
#include "mainwindow/windows/webpagewindow.h"
#include "support/pageserver.h"
#include "support/ui/linkrecorder.h"
#include "support/clientrig.h"
#include "support/scriptedserver.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The program's other windows, as far as a test hands them to the main window.
struct FakePeers : PeerWindows {
  QHash<ToolWindow, QWidget *> windows;
  // A kind that was not inserted comes back as null. The second argument is ignored, so a test
  // creates and inserts the window itself.
  QWidget *toolWindow(ToolWindow kind, bool) override { return windows.value(kind); }
  QWidget *visibleRegistration() override { return nullptr; }
  QWidget *loginWindow() override { return nullptr; }
};

// The environment variable is set before a test body can build a ChatMain and removed after the
// windows local to that body are gone. Home and session belong to one test, since googletest makes
// a new fixture object for each.
class MainShell : public ::testing::Test {
 protected:
  MainShell() { qputenv("NOTIBAR_TRAY", "fake"); }
  ~MainShell() override { qunsetenv("NOTIBAR_TRAY"); }

  QAction *item(ChatMain &main, const char *name) { return main.item(QLatin1String(name)); }

  TempHome home;
  Session session;
};

// Goes down the whole object tree below the window, so items of submenus are counted too. Dropping
// duplicates and sorting lets two snapshots be compared as plain lists.
QStringList enabledItems(ChatMain &main) {
  QStringList names;
  for (QAction *a : main.findChildren<QAction *>())
    if (!a->objectName().isEmpty() && !a->isSeparator() && a->isEnabled()) names << a->objectName();
  names.removeDuplicates();
  names.sort();
  return names;
}

}  // namespace

TEST_F(MainShell, SetOnlineMenusSwitchesExactlyTheSevenOnlineItems) {
  ChatMain main(&session);
  const QStringList seven = {"awaymessage", "changepassword", "console", "editbuddys",
                             "editprofile", "formatnickname", "loginoff"};
  main.SetOnlineMenus(true);
  const QStringList online = enabledItems(main);
  main.SetOnlineMenus(false);
  QStringList offline = enabledItems(main);
  // What remains after removing the offline names is what SetOnlineMenus(true) added, still in
  // sorted order. An item wrongly switched along with the others would appear here as an eighth
  // name.
  QStringList difference = online;
  for (const QString &name : offline) difference.removeAll(name);
  EXPECT_EQ(difference, seven);
  for (const QString &name : seven) EXPECT_TRUE(main.item(name)->isVisible()) << name.toStdString();
  // The rest stays usable offline, the card game included.
  for (const char *name : {"tavemonews", "config", "membersearch", "findchat", "texasholdem", "exittavemo"})
    EXPECT_TRUE(offline.contains(QLatin1String(name))) << name;
}

TEST_F(MainShell, MenusCarryTheirCaptionsAndShortcuts) {
  ChatMain main(&session);
  QStringList top;
  for (QAction *a : main.menuBar()->actions()) top << a->text();
  EXPECT_EQ(top, (QStringList{"&Tavemo", "&Chat", "&Games"}));
  struct Case {
    const char *name;
    const char *caption;
    const char *shortcut;
  };
  const Case cases[] = {
      {"tavemonews", "&News..", ""},
      {"config", "&Configuration..", "Ctrl+C"},
      {"exittavemo", "&Exit Tavemo..", "Ctrl+E"},
      {"loginoff", "&Sign Offline..", ""},
      {"readmessages", "&Read Messages (0)..", ""},
      {"jointable", "&Join Existing Table by Name..", ""},
      {"mnusetupb", "&Setup Buddylist..", ""},
      {"currentnick", "Current nick", ""},
  };
  for (const Case &c : cases) {
    QAction *a = item(main, c.name);
    ASSERT_NE(a, nullptr) << c.name;
    EXPECT_EQ(a->text(), QLatin1String(c.caption)) << c.name;
    EXPECT_EQ(a->shortcut().toString(), QLatin1String(c.shortcut)) << c.name;
  }
  // With the window context Ctrl+C works wherever the focus is in this window, unless the focused
  // widget takes the key itself, as the ads pane does for copying.
  EXPECT_EQ(item(main, "config")->shortcutContext(), Qt::WindowShortcut);
  // The buddy popups are menus of their own, never in the menu bar.
  EXPECT_FALSE(top.contains(QStringLiteral("BudClk")));
  EXPECT_NE(main.findChild<QMenu *>(QStringLiteral("Buddyclick")), nullptr);
}

TEST_F(MainShell, SwitchUserListsTheOtherSavedAccounts) {
  session.MyNick = QStringLiteral("Alice");
  ChatMain main(&session);
  QSignalSpy chosen(&main, &ChatMain::switchUserRequested);
  // A saved account is written here as its name followed by characters 2 and 3. Three accounts are
  // three such runs put end to end.
  const QChar f(2), r(3);
  SettingsStore::write(QStringLiteral("Users"), SavedAccountList::storeKey(),
                       QStringLiteral("aLiCe") + f + r);
  main.FillSwitchUserMenu();
  // The one saved name differs from MyNick by case alone, so it counts as the current user. Nobody
  // is left to switch to, and the entry is disabled.
  EXPECT_FALSE(item(main, "switchusers")->isEnabled());
  EXPECT_EQ(item(main, "currentnick")->text(), QStringLiteral("Current nick"));

  SettingsStore::write(
      QStringLiteral("Users"), SavedAccountList::storeKey(),
      QStringLiteral("Bob") + f + r + QStringLiteral("ALICE") + f + r + QStringLiteral("Carol") + f + r);
  main.FillSwitchUserMenu();
  EXPECT_TRUE(item(main, "switchusers")->isEnabled());
  QStringList captions;
  for (QAction *a : main.findChild<QMenu *>(QStringLiteral("switchusers"))->actions())
    captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(captions, (QStringList{"Current: Alice", "-", "Switch to: Bob", "Switch to: Carol"}));
  EXPECT_FALSE(item(main, "currentnick")->isEnabled());
  main.findChild<QMenu *>(QStringLiteral("switchusers"))->actions().last()->trigger();
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("Carol"));

  // Rebuilt with fewer accounts: the extra item goes.
  SettingsStore::write(QStringLiteral("Users"), SavedAccountList::storeKey(), QStringLiteral("Bob") + f + r);
  main.FillSwitchUserMenu();
  // The current user, the separator and Bob make three; the four entries of the earlier fill must
  // not pile up.
  EXPECT_EQ(main.findChild<QMenu *>(QStringLiteral("switchusers"))->actions().size(), 3);
}

TEST_F(MainShell, ShowAdsAndShowToolsPersistAndGiveTheTreeTheSpace) {
  ChatMain main(&session);
  main.resize(300, 500);
  main.show();
  // The first argument is the ads setting, the second the toolbar setting. Both start on, so the
  // two triggers below turn them off.
  main.ApplyMenuSettings(true, true);
  main.ApplyAdsState();
  main.ResizeIT();
  QWidget *surface = main.centralWidget();
  // Layout sums are done in units of 1/15 pixel and divided once at the end. For a surface 400
  // pixels high sh is 6000, and the tree gets (6000 - 1000 - 1305 - 330) / 15 = 224 pixels, the
  // fraction dropped.
  const int sh = surface->height() * 15;
  auto *tree = main.buddyTree();
  auto *label1 = main.findChild<QLabel *>(QStringLiteral("Label1"));
  auto *label4 = main.findChild<QLabel *>(QStringLiteral("Label4"));
  EXPECT_TRUE(main.adsPane()->isVisible());
  EXPECT_EQ(tree->height(), (sh - 1000 - 1305 - 330) / 15);

  for (const char *name : {"showads", "mnuToolbar"}) item(main, name)->trigger();
  EXPECT_EQ(SettingsStore::read(QStringLiteral("General"), QStringLiteral("ShowAds")),
            QStringLiteral("False"));
  EXPECT_EQ(SettingsStore::read(QStringLiteral("General"), QStringLiteral("ShowTools")),
            QStringLiteral("False"));
  EXPECT_FALSE(main.adsPane()->isVisible());
  EXPECT_TRUE(main.findChild<QToolBar *>(QStringLiteral("Toolbar1"))->isHidden());
  EXPECT_EQ(tree->y(), 285 / 15);
  // Hiding the ads pane gives back 1305 units and hiding the toolbar 330. The 1000 that stay
  // reserved are 285 above the tree and 715 below it. At sh 6000 the tree is now 333 pixels high.
  EXPECT_EQ(tree->height(), (sh - 1000) / 15);
  EXPECT_EQ(label1->y(), (sh - 685) / 15);
  EXPECT_EQ(label4->y(), (sh - 515) / 15);

  item(main, "mnuToolbar")->trigger();
  EXPECT_EQ(SettingsStore::read(QStringLiteral("General"), QStringLiteral("ShowTools")),
            QStringLiteral("True"));
  EXPECT_FALSE(main.findChild<QToolBar *>(QStringLiteral("Toolbar1"))->isHidden());
  EXPECT_EQ(tree->height(), (sh - 1000 - 330) / 15);

  // Without the right to hide ads, the next login forces them on.
  item(main, "showads")->trigger();
  main.EnableAdsMenu(false);
  main.ApplyAdsState();
  EXPECT_TRUE(item(main, "showads")->isChecked());
  EXPECT_TRUE(main.adsPane()->isVisible());
}

// The ads pane shows only once logged in: it is made then, in its place
// under the toolbar, and not while ads are switched off.
TEST_F(MainShell, TheAdsPaneIsMadeWhenFirstShownUnderTheToolbar) {
  ChatMain main(&session);
  main.show();
  // findChild is used because adsPane() gives a pane even on a fresh window, as another test here
  // relies on, and so could not show that there is none yet.
  EXPECT_EQ(main.findChild<AdsPane *>(), nullptr);
  main.EnableAdsMenu(true);
  main.ApplyMenuSettings(false, true);
  main.ApplyAdsState();
  EXPECT_EQ(main.findChild<AdsPane *>(), nullptr);

  item(main, "showads")->trigger();
  auto *pane = main.findChild<AdsPane *>();
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(pane->isVisible());
  const QObjectList siblings = pane->parentWidget()->children();
  // Child order is stacking order in Qt, the later sibling on top. A new child is appended at the
  // end, so a pane made late has to be moved below the toolbar or it would lie over it.
  EXPECT_LT(siblings.indexOf(pane), siblings.indexOf(main.findChild<MainToolbar *>()));
  const QWidget *surface = main.centralWidget();
  EXPECT_EQ(main.buddyTree()->height(), (surface->height() * 15 - 1000 - 1305 - 330) / 15);
}

TEST_F(MainShell, StatusBarsAndClockFollowTheServer) {
  Clock::setScale(0.01);
  ScriptedServer server;
  ClientRig rig;
  ChatMain main(&rig.session);
  main.registerWith(rig.dispatcher);
  QObject::connect(&rig.keepAlive, &KeepAlive::onlineClockText, &main, &ChatMain::SetClockText);
  EXPECT_EQ(main.onlinePanel(), QStringLiteral("Online: 0"));
  EXPECT_EQ(main.inboxPanel(), QStringLiteral("Inbox: 0"));
  EXPECT_EQ(main.scorePanel(), QStringLiteral("Tavemo Score: 0"));
  EXPECT_EQ(main.clockText(), QStringLiteral("00:00:00:00"));

  rig.connectTo(server.port());
  ASSERT_TRUE(server.waitForClient());
  server.send(1, 3, "57");
  server.send(1, 13, "120");
  // The score is sent after the online count on the same connection, so once it is shown the count
  // has been handled too and needs no wait of its own.
  EXPECT_TRUE(waitUntil([&] { return main.scorePanel() == QStringLiteral("Tavemo Score: 120"); }));
  EXPECT_EQ(main.onlinePanel(), QStringLiteral("Online: 57"));
  // One second is 10 ms here.
  EXPECT_TRUE(waitUntil([&] { return main.clockText() >= QStringLiteral("00:00:00:03"); }));
  main.SetInboxPanel(4);
  EXPECT_EQ(main.inboxPanel(), QStringLiteral("Inbox: 4"));
  rig.keepAlive.StopOnlineClock();
  EXPECT_EQ(main.clockText(), QStringLiteral("00:00:00:00"));
  // The scale is static and outlives the test, so it is put back for the tests that follow.
  Clock::setScale(1);
}

TEST_F(MainShell, InboxPanelClickOpensComposeOrInbox) {
  ChatMain main(&session);
  QSignalSpy pages(&main, &ChatMain::mailPageRequested);
  auto *bar = main.findChild<QWidget *>(QStringLiteral("StatusBar2"));
  // In one round the bar is clicked with no mail, giving page 1, and with two mails, giving page
  // 0. The count goes back to 0 so that both buttons start from the same state.
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
    QTest::mouseRelease(bar, button);
    main.ShowMailCount(2);
    QTest::mouseRelease(bar, button);
    main.ShowMailCount(0);
  }
  ASSERT_EQ(pages.count(), 4);
  EXPECT_EQ(pages.at(0).at(0).toInt(), 1);
  EXPECT_EQ(pages.at(1).at(0).toInt(), 0);
  EXPECT_EQ(pages.at(2).at(0).toInt(), 1);
  EXPECT_EQ(pages.at(3).at(0).toInt(), 0);
}

TEST_F(MainShell, TrayClicksHideShowAndRaiseTheMainWindow) {
  session.LoggedIn = true;
  ChatMain main(&session);
  // tray() loads the library on first use here, as LoadTray() is not called; the fixture's
  // variable makes it the fake one.
  ASSERT_TRUE(main.tray().isLoaded()) << main.tray().errorString().toStdString();
  QObject *fake = main.tray().control()->findChild<QObject *>(QStringLiteral("NotibarFakeTray"));
  ASSERT_NE(fake, nullptr);
  // The call goes by method name, so the fake's type need not be known. In the same thread such a
  // call is direct, which lets the results be checked at once.
  const auto leftClick = [fake] { QMetaObject::invokeMethod(fake, "activate", Q_ARG(int, 3)); };

  main.show();
  main.activateWindow();
  // A click hides the window when it is the active one and raises it otherwise, so the activation,
  // which the window system reports later, must have arrived first.
  ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &main; }));
  leftClick();
  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(main.trayImage(), 3);
  leftClick();
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(main.trayImage(), 4);

  // Covered by another window: the click only brings it to the front.
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &other; }));
  leftClick();
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(main.trayImage(), 4);
}

// The tray library comes after the first window is on screen; what was
// asked of the icon before then shows once it is there.
TEST_F(MainShell, ATrayLoadedLateShowsThePictureAndTextAskedForBefore) {
  for (bool deleted : {false, true}) {
    ChatMain main(&session);
    main.ShowTrayImage(3);
    main.SetTrayText(QStringLiteral("late tip"));
    if (deleted) main.DeleteIcon();
    // trayLoaded() asks without loading. Going through tray() here would bring the library in and
    // spoil the late case.
    EXPECT_FALSE(main.trayLoaded());
    main.LoadTray();
    ASSERT_TRUE(main.trayLoaded()) << main.tray().errorString().toStdString();
    QObject *fake = main.tray().control()->findChild<QObject *>(QStringLiteral("NotibarFakeTray"));
    ASSERT_NE(fake, nullptr);
    const QStringList log = fake->property("log").toStringList();
    // DeleteIcon() cancels the earlier requests, so loading must leave the icon untouched. The
    // checks further down need a log entry, hence the early continue.
    if (deleted) {
      EXPECT_TRUE(log.isEmpty()) << log.join(u'|').toStdString();
      continue;
    }
    ASSERT_FALSE(log.isEmpty());
    // Copies of one QIcon share a cache key, so this matches when statusIcon(3) gives the same
    // icon again. The last log entry must show picture and text together.
    EXPECT_TRUE(log.last().contains(QStringLiteral("icon=%1").arg(main.tray().statusIcon(3).cacheKey())))
        << log.last().toStdString();
    EXPECT_TRUE(log.last().endsWith(QStringLiteral("tip=late tip"))) << log.last().toStdString();
  }
}

TEST_F(MainShell, MinimisingHidesToTheTrayWithThePictureOfTheLoginState) {
  for (bool loggedIn : {false, true}) {
    session.LoggedIn = loggedIn;
    ChatMain main(&session);
    main.show();
    main.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(waitUntil([&] { return !main.isVisible(); }));
    EXPECT_EQ(main.trayImage(), loggedIn ? 3 : 1);
    // Back from the tray in its normal state.
    main.show();
    EXPECT_FALSE(main.isMinimized());
  }
}

TEST_F(MainShell, ToolbarButtonsSendAndFollowTheirState) {
  RecordingSender sender;
  const QList<OutMessage> &sent = sender.sent;
  ChatMain main(&session);
  main.setSender(&sender);
  auto *toolbar = main.findChild<MainToolbar *>();
  toolbar->button(4)->click();
  // With the away state shown, the same button sends /back instead of the away text.
  main.ShowAwayState(true);
  toolbar->button(4)->click();
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[0].payload,
            QByteArray("/away I'm away from the computer right now, be back in a little bit.."));
  EXPECT_EQ(sent[1].payload, QByteArray("/back"));
  QStringList keys;
  for (QAction *a : toolbar->awayDropDown()->actions()) keys << a->objectName();
  EXPECT_EQ(keys, (QStringList{"bak", "spc2", "edt"}));

  main.ShowMailCount(3);
  EXPECT_EQ(toolbar->buttonPicture(1), QStringLiteral("mailfull"));
  EXPECT_EQ(item(main, "readmessages")->text(), QStringLiteral("&Read Messages (3).."));

  // The room list button is pressed while its window is open.
  QWidget rooms;
  FakePeers peers;
  peers.windows.insert(ToolWindow::RoomList, &rooms);
  main.setPeers(&peers);
  toolbar->button(3)->click();
  EXPECT_TRUE(rooms.isVisible());
  EXPECT_EQ(toolbar->buttonValue(3), 1);
  EXPECT_TRUE(item(main, "findchat")->isChecked());
  EXPECT_EQ(sent.last().type, 2);
  EXPECT_EQ(sent.last().subtype, 2);
  rooms.hide();  // the window's own close releases the button
  EXPECT_EQ(toolbar->buttonValue(3), 0);
  EXPECT_FALSE(item(main, "findchat")->isChecked());
}

TEST_F(MainShell, AdsPaneOpensNewLinksOutsideAndShowsOthersInside) {
  LinkRecorder links;
  PageServer web;
  web.setPage(QStringLiteral("/inside"), "<p>Inside page</p><img src='/picture.png'>");
  // The first link carries the id new and the second does not, which decides between outside and
  // inside. The two-argument arg() fills both places in one pass, so a percent sign in the first
  // address is not taken for a place marker.
  session.AdHtml = QStringLiteral("<a id='new' href='%1'>out</a> <a href='%2'><img src='x.gif'></a>")
                       .arg(web.url(QStringLiteral("/outside")), web.url(QStringLiteral("/inside")));
  ChatMain main(&session);
  AdsPane *pane = main.adsPane();
  EXPECT_TRUE(pane->toPlainText().contains(QStringLiteral("Loading..")));
  EXPECT_EQ(pane->contextMenuPolicy(), Qt::NoContextMenu);
  main.ShowAdsOnce();
  ASSERT_TRUE(waitUntil([&] { return pane->links().size() == 2; }));

  // The number after tavad: is the index into links(), here 0 for the outside link and 1 for the
  // inside one.
  pane->followLink(QUrl(QStringLiteral("tavad:0")));
  ASSERT_EQ(links.opened.size(), 1);
  EXPECT_EQ(links.opened[0], QUrl(web.url(QStringLiteral("/outside"))));
  EXPECT_TRUE(web.requests().isEmpty());

  pane->followLink(QUrl(QStringLiteral("tavad:1")));
  EXPECT_TRUE(waitUntil([&] { return pane->toPlainText().contains(QStringLiteral("Inside page")); }));
  // The page names /picture.png too, but the pane asked for the page alone.
  EXPECT_EQ(web.requests(), QStringList{"/inside"});
  EXPECT_EQ(links.opened.size(), 1);
}

TEST_F(MainShell, CtrlCCopiesInTheAdsPaneAndOpensTheSettingsElsewhere) {
  ChatMain main(&session);
  QSignalSpy config(&main, &ChatMain::configRequested);
  main.ApplyAdsState();
  main.show();
  main.activateWindow();
  ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &main; }));
  AdsPane *pane = main.adsPane();
  pane->setPlainText(QStringLiteral("copy me"));
  pane->selectAll();
  pane->setFocus();
  QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("copy me"));
  EXPECT_EQ(config.count(), 0);
  // With the focus on the tree the same keys reach the menu shortcut, which the copying above left
  // at a count of 0.
  main.buddyTree()->setFocus();
  QTest::keyClick(main.buddyTree(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(config.count(), 1);
}


TEST(ChatAbout, VersionLineHasTwoSpacesBeforeTheBuild) {
  // The first two numbers appear twice, after the v and again in the three-part build.
  EXPECT_EQ(ChatAbout::VersionLine(6, 1, 0), QStringLiteral("Tavemo Chat v6.1  Build: 6.1.0"));
  EXPECT_EQ(ChatAbout::VersionLine(7, 12, 305), QStringLiteral("Tavemo Chat v7.12  Build: 7.12.305"));
}
