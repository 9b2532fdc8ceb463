// The main window's buddy tree as the member sees it: the server's messages
// through the window's own handlers, the refresh, the theme, the popups and
// the tooltip.
#include "connection/dispatcher.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "foundation/windows/themecolor.h"
#include "mainwindow/windows/buddypictures.h"
#include "mainwindow/windows/chatbuddylisttooltip.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/maintoolbar.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/ui/treeclicks.h"

#include <QAction>
#include <QCursor>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Stands in for the other windows the main window reaches through PeerWindows. A tool window kind
// without an entry in the hash yields null, and the registration and login windows are absent. The
// tooltip is a real ChatBuddylistTooltip, so tests can read what it shows. An empty table name
// means that no table is open.
struct FakePeers : PeerWindows {
  QHash<ToolWindow, QWidget *> windows;
  QString table;
  ChatBuddylistTooltip tooltip;
  explicit FakePeers(const ChatSettings *settings = nullptr) : tooltip(settings) {}
  QWidget *toolWindow(ToolWindow kind, bool) override { return windows.value(kind); }
  QWidget *visibleRegistration() override { return nullptr; }
  QWidget *loginWindow() override { return nullptr; }
  ChatBuddylistTooltip *buddyTooltip() override { return &tooltip; }
  QString openTableName() override { return table; }
};

// Drives a real ChatMain from both ends. Server messages enter through the dispatcher with which
// the window registered, and user input arrives as Qt events or triggered actions. Results are
// read back from the tree, the session, the error log, the window's signals and the messages kept
// by the recording sender.
class BuddyTree : public ::testing::Test {
 public:
  BuddyTree() {
    // Set before ChatMain is built, so that anything read from the environment during construction
    // already sees it.
    qputenv("NOTIBAR_TRAY", "fake");
    session.MyNick = QStringLiteral("Me");
    session.LoggedIn = true;
    settings.colors.BodyTextColor = 0x00336699;
    main = std::make_unique<ChatMain>(&session, &settings);
    main->setSender(&sender);
    main->registerWith(dispatcher);
  }
  // The environment belongs to the whole process, so the variable is removed for the tests that
  // follow. This body runs before the members are destroyed, so the window still exists at this
  // point.
  ~BuddyTree() override { qunsetenv("NOTIBAR_TRAY"); }

  // Type 2 carries the buddy messages used here: subtype 12 is the roster, 13 is presence and 15
  // is the answer to an away or back request.
  void server(int subtype, const QByteArray &payload) {
    dispatcher.DispatchServerPacket(2, subtype, payload);
  }

  QString colourName(const QColor &c) const {
    // The fixed status colours are compared before the theme's. When a theme's body text equals
    // the offline colour, the answer is therefore "offline" and not "body", which
    // PresenceNeverDependsOnTheThemeColour counts on.
    if (c == buddypictures::kOnline) return QStringLiteral("online");
    if (c == buddypictures::kAway) return QStringLiteral("away");
    if (c == buddypictures::kOffline) return QStringLiteral("offline");
    if (c == QColor(Qt::black)) return QStringLiteral("black");
    if (c == ThemeColor(settings.colors.BodyTextColor)) return QStringLiteral("body");
    return c.name();
  }
  // Icons have no equality of their own, so both sides are rendered at 16x16 and compared by
  // pixels. The result is 1 to 5 for a presence picture, 7 for the open folder, 6 for the closed
  // one and 0 when nothing matches.
  int pictureOf(const QTreeWidgetItem *item) const {
    const QImage shown = item->icon(0).pixmap(16, 16).toImage();
    for (int i = 1; i <= 5; ++i)
      if (pictures.presence(i).pixmap(16, 16).toImage() == shown) return i;
    if (pictures.folder(true).pixmap(16, 16).toImage() == shown) return 7;
    if (pictures.folder(false).pixmap(16, 16).toImage() == shown) return 6;
    return 0;
  }
  // "Buddies (1/2)*+[ann#1/online]": * bold, + expanded, picture 6 or 7
  // checked for every group.
  QString treeText() const {
    QStringList groups;
    QTreeWidget *tree = main->buddyTree();
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
      QTreeWidgetItem *group = tree->topLevelItem(g);
      QStringList buddies;
      for (int b = 0; b < group->childCount(); ++b) {
        QTreeWidgetItem *item = group->child(b);
        buddies << QStringLiteral("%1#%2/%3")
                       .arg(item->text(0))
                       .arg(pictureOf(item))
                       .arg(colourName(item->foreground(0).color()));
      }
      const int folder = pictureOf(group);
      // A group must agree with its own expansion: open folder and bold when expanded, closed
      // folder and plain when collapsed, with body text colour in both cases. A mismatch puts "!"
      // into the text, so a comparison with an expected tree fails without a separate check.
      const bool consistent = folder == (group->isExpanded() ? 7 : 6) &&
                              group->font(0).bold() == group->isExpanded() &&
                              group->foreground(0).color() == ThemeColor(settings.colors.BodyTextColor);
      // An expanded "work (2/2)" with one away buddy cy gives "work (2/2)+[cy#3/away]", and the
      // same group collapsed loses the "+". A tree without groups gives an empty string.
      groups << group->text(0) + (consistent ? "" : "!") + (group->isExpanded() ? "+" : "") + "[" +
                    buddies.join(',') + "]";
    }
    return groups.join(' ');
  }
  QTreeWidgetItem *select(const QString &name, bool group) {
    QTreeWidgetItem *item = group ? main->groupItem(name) : main->buddyItem(name);
    // This is EXPECT rather than ASSERT because a fatal assertion needs a function returning void.
    // A missing name is reported here, and the null item then clears the tree's current item.
    EXPECT_NE(item, nullptr) << name.toStdString();
    main->buddyTree()->setCurrentItem(item);
    return item;
  }
  // The event goes to the viewport, which is where a tree receives its mouse input and whose
  // coordinates visualItemRect uses. The button state is empty because on release the button is no
  // longer held.
  void rightUp(QTreeWidgetItem *item) {
    QTreeWidget *tree = main->buddyTree();
    const QPoint at = tree->visualItemRect(item).center();
    QMouseEvent release(QEvent::MouseButtonRelease, at, tree->viewport()->mapToGlobal(at), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &release);
  }
  void doubleClick(QTreeWidgetItem *item) { doubleClickItem(main->buddyTree(), item); }
  // Delivers a move event without moving the real cursor, so the result doesn't depend on where
  // the pointer happens to be.
  void moveOver(const QPoint &at) {
    QTreeWidget *tree = main->buddyTree();
    QMouseEvent move(QEvent::MouseMove, at, tree->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
  }
  QMenu *menu(const char *name) { return main->findChild<QMenu *>(QLatin1String(name)); }
  QAction *item(const char *name) { return main->item(QLatin1String(name)); }
  QMessageBox *box() {
    // A closed message box can remain a child of the window, so visibility decides which one
    // counts. Null means that no box is open.
    for (QMessageBox *b : main->findChildren<QMessageBox *>())
      if (b->isVisible()) return b;
    return nullptr;
  }
  void answerPrompt(const QString &text) {
    QInputDialog *prompt = main->pendingPrompt();
    // A failed ASSERT leaves this helper but not the test that called it, so the caller goes on
    // with its own checks.
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->windowTitle(), QStringLiteral("Add New Buddy"));
    EXPECT_EQ(prompt->labelText(), QStringLiteral("Enter user name:"));
    prompt->setTextValue(text);
    prompt->accept();
  }

  // Declared first, so the temporary home exists before the other members are built and outlives
  // them.
  TempHome home;
  Session session;
  ChatSettings settings{&session, nullptr};
  RecordingSender sender;
  ErrorLog log;
  Dispatcher dispatcher{&log};
  buddypictures::Set pictures;
  // Declared last and so destroyed first. The window holds pointers to the session, settings and
  // sender and is registered with the dispatcher, so those must outlive it.
  std::unique_ptr<ChatMain> main;
};

// Each step's tree follows from the steps before it.
TEST_F(BuddyTree, TheTreeFollowsTheServersMessagesAndTheRefresh) {
  // A counter reads present/listed: with ann and bob listed and ann present it is (1/2). Going
  // offline changes ann's picture and colour at once, but her row and the count of 1 stay until
  // the next refresh. A buddy who came online live keeps the online colour through one refresh and
  // turns to body colour at the second. The update for "CY" finds "cy" regardless of case and
  // takes over the new spelling.
  const struct {
    const char *what;
    std::function<void(BuddyTree &)> step;
    const char *tree;
  } steps[] = {
      {"roster", [](BuddyTree &t) { t.server(12, "Buddies.ann:Buddies.bob:work.cy:work.Buddies:"); },
       "Buddies(0/2)+[] work(0/2)+[]"},
      {"a batch",
       [](BuddyTree &t) {
         // Records are separated by ":" and their fields by ";". With the second flag set ann gets
         // picture 2 in body colour; with the first flag set cy gets picture 3 in the away colour.
         t.server(13, "+;Buddies.ann;False;True;False;1;:+;work.cy;True;False;False;1;x:");
       },
       "Buddies (1/2)+[ann#2/body] work (1/2)+[cy#3/away]"},
      {"a buddy named Buddies", [](BuddyTree &t) { t.server(13, "+;work.Buddies;False;False;False;1;"); },
       "Buddies (1/2)+[ann#2/body] work (2/2)+[cy#3/away,Buddies#1/online]"},
      {"offline", [](BuddyTree &t) { t.server(13, "-;ann;False;False;False;1;"); },
       "Buddies (1/2)+[ann#5/offline] work (2/2)+[cy#3/away,Buddies#1/online]"},
      {"not idle", [](BuddyTree &t) { t.server(13, "u;CY;False;False;False;1;"); },
       "Buddies (1/2)+[ann#5/offline] work (2/2)+[CY#1/black,Buddies#1/online]"},
      {"refresh", [](BuddyTree &t) { t.main->buddies().Refresh(); },
       "Buddies (0/2)+[] work (2/2)+[CY#1/black,Buddies#1/online]"},
      {"refresh again", [](BuddyTree &t) { t.main->buddies().Refresh(); },
       "Buddies (0/2)+[] work (2/2)+[CY#1/black,Buddies#1/body]"},
      {"collapse", [](BuddyTree &t) { t.main->groupItem("work")->setExpanded(false); },
       "Buddies (0/2)+[] work (2/2)[CY#1/black,Buddies#1/body]"},
      {"theme", [](BuddyTree &t) { t.main->DoSkin(); },
       "Buddies (0/2)+[] work (2/2)[CY#1/body,Buddies#1/body]"},
      {"log-off", [](BuddyTree &t) { t.main->ClearBuddyList(); }, ""},
      {"roster again", [](BuddyTree &t) { t.server(12, "work.cy:"); }, "work(0/1)+[]"},
      {"ping time-out", [](BuddyTree &t) { t.main->ClearBuddyList(BuddyModel::Clear::Reset); },
       "Buddies (0)+[]"},
  };
  for (const auto &s : steps) {
    // The steps share one window, so a failed step can make later ones fail too. The first
    // mismatch reported is the one to look at.
    s.step(*this);
    EXPECT_EQ(treeText().toStdString(), s.tree) << s.what;
  }
  EXPECT_FALSE(main->buddies().IsBuddy("cy")) << "the ping time-out reset empties the list too";
}

// Presence for more buddies, and lists of more groups, than the tree holds:
// the tree shows what fits, and each message that left some out is one
// error-log entry.
TEST_F(BuddyTree, PresencePastTheTreesBoundsIsLeftOutWithOneEntryPerMessage) {
  // The range excludes its end: online(0, 2) yields records for n0 and n1. Each record ends with
  // ":", so the results can be of any length and still form one message.
  const auto online = [](int from, int to) {
    QByteArray records;
    for (int i = from; i < to; ++i)
      records += "+;Buddies.n" + QByteArray::number(i) + ";False;False;False;1;:";
    return records;
  };
  // Fills the tree to five below its limit, which must not log anything.
  server(13, online(0, BuddyModel::kMostBuddies - 5));
  EXPECT_EQ(log.count(), 0);
  // Ten more records arrive with five places left. The first five fit and the other five are
  // dropped, yet the log gains a single entry that gives the number 5.
  server(13, online(BuddyModel::kMostBuddies - 5, BuddyModel::kMostBuddies + 5));
  ASSERT_NE(main->groupItem(QStringLiteral("Buddies")), nullptr);
  EXPECT_EQ(main->groupItem(QStringLiteral("Buddies"))->childCount(), BuddyModel::kMostBuddies);
  // Numbering starts at n0, so the last buddy that fits is kMostBuddies - 1 and this name is the
  // first one left out.
  EXPECT_EQ(main->buddyItem(QStringLiteral("n%1").arg(BuddyModel::kMostBuddies)), nullptr);
  ASSERT_EQ(log.count(), 1);
  EXPECT_TRUE(log.text().contains(buddy::LeftOutText(5))) << log.text().toStdString();

  QByteArray groups;
  // The roster names as many groups as the tree may hold, but "Buddies" still has live rows and
  // keeps its place. That leaves room for one group fewer than was sent.
  for (int i = 0; i < BuddyModel::kMostGroups; ++i) groups += "g" + QByteArray::number(i) + ".x:";
  server(12, groups);
  EXPECT_EQ(main->buddyTree()->topLevelItemCount(), BuddyModel::kMostGroups);
  ASSERT_EQ(log.count(), 2);
  EXPECT_TRUE(log.text().contains(buddy::GroupsLeftOutText(1))) << "the live group \"Buddies\" holds a place";
}

TEST_F(BuddyTree, PresenceNeverDependsOnTheThemeColour) {
  // A theme whose body text has the offline colour.
  settings.colors.BodyTextColor = ThemeValue(buddypictures::kOffline);
  main->DoSkin();
  server(12, "ann:bob:");
  server(13, "+;ann;False;False;False;1;:+;bob;False;False;False;1;:");
  // dan is not in the roster and comes without a group, so he lands in "Buddies". That makes three
  // present against two listed, hence (3/2).
  server(13, "+;dan;True;False;False;1;brb");
  // In the step table one refresh removes an offline buddy and two settle a new one, so three
  // rounds would expose rows judged by their colour: ann and bob would vanish.
  for (int tick = 0; tick < 3; ++tick) main->buddies().Refresh();
  main->DoSkin();
  EXPECT_EQ(treeText().toStdString(), "Buddies (3/2)+[ann#1/offline,bob#1/offline,dan#3/away]");
  // The colour is the theme's, yet nobody is treated as offline.
  EXPECT_EQ(main->buddies().findBuddy("ann")->tint, BuddyModel::Tint::Body);
}

TEST_F(BuddyTree, TheRefreshRunsOnItsOwnEveryEightSeconds) {
  // The scale holds just while this window is built, which shortens its eight seconds to about
  // eight milliseconds. It is put back at once so that later code runs at normal speed.
  Clock::setScale(0.001);
  ChatMain scaled(&session, &settings);
  Clock::setScale(1);
  // A dispatcher of its own keeps these messages away from the fixture's window, which was built
  // at normal scale.
  Dispatcher d;
  scaled.registerWith(d);
  d.DispatchServerPacket(2, 13, "+;Buddies.ann;False;False;False;1;");
  d.DispatchServerPacket(2, 13, "-;Buddies.ann;False;False;False;1;");
  // The offline row must still be there before events are processed. Otherwise the wait below
  // would succeed without any refresh having run.
  ASSERT_NE(scaled.buddyItem("ann"), nullptr);
  EXPECT_TRUE(waitUntil([&] { return scaled.buddyItem("ann") == nullptr; }));
  // No roster was sent, so nobody is listed. The group's row stays after its last buddy has gone.
  EXPECT_EQ(scaled.buddyTree()->topLevelItem(0)->text(0), QStringLiteral("Buddies (0/0)"));
}

TEST_F(BuddyTree, LiveReportsAskForANoticeLine) {
  QSignalSpy lines(main.get(), &ChatMain::buddyPresenceLine);
  // The closing ":" marks a batch, which reports who is already there and asks for no line. The
  // messages below lack it and count as live. zed isn't in the tree, so his going offline asks for
  // no line either, which leaves two lines from four messages.
  server(13, "+;ann;False;False;False;1;:");
  server(13, "+;bob;False;False;False;1;");
  server(13, "-;bob;False;False;False;1;");
  server(13, "-;zed;False;False;False;1;");
  ASSERT_EQ(lines.count(), 2);
  EXPECT_EQ(lines[0], (QVariantList{"bob", true}));
  EXPECT_EQ(lines[1], (QVariantList{"bob", false}));
}

// The server's answer to "/away" and "/back" moves the flags, button 4 and
// the away menus; anything else changes nothing.
TEST_F(BuddyTree, TheAwayAnswerSwitchesTheMenusAndButtonFour) {
  settings.AwayMessages = {{"Lunch", "Out for lunch"}};
  auto *toolbar = main->findChild<MainToolbar *>();
  // Lists the drop-down's actions by object name in menu order, so one string checks both which
  // entries exist and where they stand.
  auto keys = [toolbar] {
    QStringList k;
    for (QAction *a : toolbar->awayDropDown()->actions()) k << a->objectName();
    return k.join(',');
  };
  auto awayItems = [this] {
    int n = 0;
    for (QAction *a : menu("awaymessage")->actions())
      if (a->objectName() == QLatin1String("awaydat") && a->isVisible()) ++n;
    return n;
  };
  // The rows run in order and each starts from the state the previous one left. The text is split
  // from the flag at the first ";" alone, so "At lunch; back soon" stays whole. The lower-case
  // "true;x" leaves the away state and its text as they were, and "True" without a ";" doesn't
  // switch to away.
  const struct {
    const char *payload;
    bool away;
    const char *text;
    const char *picture;
    const char *newaway;
    const char *keys;
    int items;
  } rows[] = {
      {"True;At lunch; back soon", true, "At lunch; back soon", "away", "Set Yourself &Back..",
       "bak,spc2,edt", 0},
      {"true;x", true, "At lunch; back soon", "away", "Set Yourself &Back..", "bak,spc2,edt", 0},
      {"False", false, "", "active", "&New Away Message..", "new,spc1,awy3,spc2,edt", 2},
      {"True", false, "", "active", "&New Away Message..", "new,spc1,awy3,spc2,edt", 2},
      {"False;", false, "", "active", "&New Away Message..", "new,spc1,awy3,spc2,edt", 2},
  };
  for (const auto &r : rows) {
    server(15, r.payload);
    EXPECT_EQ(session.IsAway, r.away) << r.payload;
    EXPECT_EQ(session.AwayText, QLatin1String(r.text)) << r.payload;
    EXPECT_EQ(toolbar->buttonPicture(4), QLatin1String(r.picture)) << r.payload;
    EXPECT_EQ(item("newaway")->text(), QLatin1String(r.newaway)) << r.payload;
    EXPECT_EQ(keys(), QLatin1String(r.keys)) << r.payload;
    EXPECT_EQ(awayItems(), r.items) << r.payload;
  }
  // While away, button 4 sends "/back".
  server(15, "True;brb");
  toolbar->button(4)->click();
  // Stops the test before last() is called on an empty list.
  ASSERT_FALSE(sender.sent.isEmpty());
  EXPECT_EQ(sender.sent.last().payload, QByteArray("/back"));
}

TEST_F(BuddyTree, TheBuddyPopupActsOnTheSelectedBuddy) {
  FakePeers peers;
  main->setPeers(&peers);
  QSignalSpy pm(main.get(), &ChatMain::privateMessageRequested);
  QSignalSpy invite(main.get(), &ChatMain::chatInviteRequested);
  // "Me" is the session's own nick, listed here so that the refusal to invite oneself can be tried
  // further down.
  server(12, "work.ann:work.Me:");
  server(13, "+;work.ann;False;False;False;1;:+;work.Me;False;False;False;1;:");
  main->show();
  // The clicks below aim at item rectangles, so the window has to be on screen and laid out first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));

  // A double click on a buddy opens the conversation; on a group nothing.
  QTreeWidget *tree = main->buddyTree();

  doubleClick(main->buddyItem("ann"));
  doubleClick(main->groupItem("work"));
  EXPECT_EQ(pm.count(), 1);
  EXPECT_EQ(pm.first().first().toString(), QStringLiteral("ann"));

  rightUp(select("ann", false));
  EXPECT_TRUE(menu("Buddyclick")->isVisible());
  EXPECT_FALSE(item("mnu_gameinvite")->isEnabled()) << "no table open";
  // The popup's opening is what sets the state of its items. After that it can be hidden and the
  // actions triggered directly.
  menu("Buddyclick")->hide();
  item("viewprofile")->trigger();
  item("locateuser")->trigger();
  item("sendmsg")->trigger();
  item("inviteuser")->trigger();
  ASSERT_EQ(sender.sent.size(), 2);
  EXPECT_EQ(sender.sent[0], (OutMessage{2, 11, "ann"}));
  EXPECT_EQ(sender.sent[1], (OutMessage{2, 9, "ann"}));
  // One request comes from the double click above and one from "sendmsg".
  EXPECT_EQ(pm.count(), 2);
  EXPECT_EQ(invite.count(), 1);

  // With a table open the invitation names it.
  peers.table = QStringLiteral("Fun Table");
  // The popup is opened again because the table's name is picked up at that moment. Changing it in
  // the peers alone wouldn't reach the item.
  rightUp(select("ann", false));
  menu("Buddyclick")->hide();
  EXPECT_TRUE(item("mnu_gameinvite")->isEnabled());
  item("mnu_gameinvite")->trigger();
  EXPECT_EQ(sender.sent.last(), (OutMessage{7, 9, "ann;Fun Table"}));
  ASSERT_NE(box(), nullptr);
  EXPECT_EQ(box()->windowTitle(), QStringLiteral("Invite Success!"));
  EXPECT_EQ(box()->text(), QStringLiteral("You have invited user ann to Fun Table"));
  box()->close();

  // Not oneself.
  rightUp(select("me", false));
  menu("Buddyclick")->hide();
  const qsizetype before = sender.sent.size();
  item("mnu_gameinvite")->trigger();
  ASSERT_NE(box(), nullptr);
  EXPECT_EQ(box()->text(), QStringLiteral("You cannot invite yourself.."));
  EXPECT_EQ(box()->windowTitle(), QStringLiteral("Error: Lazyness.."));
  EXPECT_EQ(sender.sent.size(), before);
  box()->close();

  // With the table closed the item is off, and keeps the name it had.
  peers.table.clear();
  rightUp(select("ann", false));
  menu("Buddyclick")->hide();
  EXPECT_FALSE(item("mnu_gameinvite")->isEnabled());
  EXPECT_EQ(item("mnu_gameinvite")->data().toString(), QStringLiteral("Fun Table"));

  // Nothing selected: nothing happens.
  tree->setCurrentItem(nullptr);
  item("viewprofile")->trigger();
  EXPECT_EQ(sender.sent.size(), before);
}

TEST_F(BuddyTree, AddNewBuddyAddsToTheGroupAndUploadsAtOnce) {
  server(12, "Buddies.ann:work.bob:");
  // Refusals send nothing; a new buddy goes last.
  const struct {
    const char *typed;
    const char *boxTitle;
    const char *boxText;
    const char *sent;  // null: nothing sent
  } rows[] = {
      {"", nullptr, nullptr, nullptr},
      {" ;.: ", nullptr, nullptr, "Buddies.ann:work.bob:work.__:"},
      {"Buddies", "Invalid Buddy Name", "Invalid Buddy Name: {buddies}", nullptr},
      {"ANN", "User Already Exists.", "A buddy with the user name ANN already exists.", nullptr},
      {"my friend", nullptr, nullptr, "Buddies.ann:work.bob:work.__:work.my_friend:"},
      {"buddies", nullptr, nullptr, "Buddies.ann:work.bob:work.__:work.my_friend:work.buddies:"},
      {"work", nullptr, nullptr, "Buddies.ann:work.bob:work.__:work.my_friend:work.buddies:work.work:"},
  };
  for (const auto &r : rows) {
    // Cleared for each row, so that the count of one below refers to this row's upload.
    sender.sent.clear();
    rightUp(select("work", true));
    EXPECT_TRUE(menu("mnubuddy")->isVisible()) << r.typed;
    menu("mnubuddy")->hide();
    item("mnuaddbuddy")->trigger();
    answerPrompt(QLatin1String(r.typed));
    QMessageBox *shown = box();
    EXPECT_EQ(shown != nullptr, r.boxTitle != nullptr) << r.typed;
    if (shown && r.boxTitle) {
      EXPECT_EQ(shown->windowTitle(), QLatin1String(r.boxTitle));
      EXPECT_EQ(shown->text(), QLatin1String(r.boxText));
      shown->close();
    }
    if (!r.sent) {
      EXPECT_TRUE(sender.sent.isEmpty()) << r.typed;
      continue;
    }
    ASSERT_EQ(sender.sent.size(), 1) << r.typed;
    EXPECT_EQ(sender.sent[0], (OutMessage{2, 13, r.sent})) << r.typed;
  }
  // The list and the tree are separate: an added buddy is in the list at once but gets its row
  // only with a presence message.
  EXPECT_TRUE(main->buddies().IsBuddy("my_friend"));
  EXPECT_EQ(main->buddies().list().groupOf("work"), QStringLiteral("work"));
  EXPECT_EQ(main->buddyItem("my_friend"), nullptr) << "buddies appear when their presence comes";
}

TEST_F(BuddyTree, TheTooltipFollowsThePointerOverBuddies) {
  FakePeers peers(&settings);
  main->setPeers(&peers);
  // Moves the window away from the screen's corner, so that the tooltip's position is checked
  // against a real offset.
  main->move(100, 100);
  main->show();
  server(12, "work.ann:");
  server(13, "+;work.ann;True;False;False;1.0;lunch");
  QTreeWidget *tree = main->buddyTree();
  const QRect annRect = tree->visualItemRect(main->buddyItem("ann"));
  const QPoint overAnn = annRect.center();

  moveOver(overAnn);
  ASSERT_TRUE(peers.tooltip.isVisible());
  EXPECT_EQ(peers.tooltip.tipText(), main->buddies().findBuddy("ann")->tooltip);
  // The displayed text starts its unindented lines with a non-breaking space, which the literal
  // has to build from its code point.
  const QString nb(QChar(0x00A0));
  EXPECT_EQ(peers.tooltip.shownText(),
            nb + "User: ann \n" + nb + "Away:\n  lunch\n" + nb + "Version: (1.0) ");
  const QPoint inTree = tree->viewport()->mapTo(tree, overAnn);
  // The tooltip sits 20 pixels right of and 40 below the pointer's place in the tree, counted from
  // the corner of the window's frame.
  EXPECT_EQ(peers.tooltip.pos(), main->frameGeometry().topLeft() + inTree + QPoint(20, 40));
  auto *label = peers.tooltip.findChild<QLabel *>(QStringLiteral("LabelTooltip"));
  EXPECT_EQ(label->size() + QSize(10, 10), peers.tooltip.size()) << "the window fits the label";

  moveOver(tree->visualItemRect(main->groupItem("work")).center());
  EXPECT_FALSE(peers.tooltip.isVisible()) << "a group has no tooltip";
  moveOver(overAnn);
  ASSERT_TRUE(peers.tooltip.isVisible());
  // Three pixels above the viewport's lower edge, well below the two rows this tree has.
  moveOver(QPoint(5, tree->viewport()->height() - 3));
  EXPECT_FALSE(peers.tooltip.isVisible()) << "an empty place";
  moveOver(overAnn);
  // Sent straight to the label, since a pointer that reaches the tooltip no longer produces moves
  // in the tree.
  QMouseEvent onLabel(QEvent::MouseMove, QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(label, &onLabel);
  EXPECT_FALSE(peers.tooltip.isVisible()) << "the pointer on the tooltip itself";

  // Leaving the tree hides it, onto another part of the window or off the
  // window altogether.
  auto leave = [&](const QPoint &cursor) {
    moveOver(overAnn);
    QCursor::setPos(cursor);
    QEvent left(QEvent::Leave);
    QApplication::sendEvent(tree->viewport(), &left);
    return peers.tooltip.isVisible();
  };
  // The first point lies just inside the frame's lower left corner, the second 100 pixels to the
  // right of the window.
  EXPECT_FALSE(leave(main->frameGeometry().bottomLeft() + QPoint(5, -5)));
  EXPECT_FALSE(leave(main->frameGeometry().topRight() + QPoint(100, 0)));

  // Nor does a tooltip stay for a buddy the refresh removed.
  moveOver(overAnn);
  server(13, "-;work.ann;False;False;False;1;");
  // Going offline leaves the row in place, so the tooltip may stay. It has to go when the refresh
  // removes the row.
  EXPECT_TRUE(peers.tooltip.isVisible());
  main->buddies().Refresh();
  EXPECT_FALSE(peers.tooltip.isVisible());

  // The theme: chat background and body text.
  settings.colors.ChatBackColor = 0x00112233;
  settings.colors.BodyTextColor = 0x00445566;
  // The tooltip was built with a pointer to these settings, so DoSkin is enough to make it pick up
  // the two new colours.
  peers.tooltip.DoSkin();
  EXPECT_EQ(label->palette().color(QPalette::WindowText), ThemeColor(0x00445566));
  EXPECT_EQ(label->palette().color(QPalette::Window), ThemeColor(0x00112233));
}

}  // namespace
