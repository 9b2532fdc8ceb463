// The buddy editor as the member uses it: adding, removing, renaming and
// dragging, and "Save".
#include "foundation/chatsettings.h"
#include "foundation/session.h"
#include "mainwindow/windows/buddypictures.h"
#include "mainwindow/windows/chatbuddy.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/maintoolbar.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// gtest builds a new fixture for each test, so edits made by one test never reach the next. Rows
// within a test do share the fixture, which is why the table-driven tests reload the roster at the
// top of each row.
class Editor : public ::testing::Test {
 public:
  // A roster is a run of "group.buddy:" entries; this one gives Buddies two members and work one.
  // The session counts as logged in so that Save goes out to the recording sender.
  Editor() {
    session.LoggedIn = true;
    editor.setSender(&sender);
    model.LoadBuddyList(*in::BuddyRoster::parse("Buddies.ann:Buddies.bob:work.cy:").value);
  }

  // "Buddies*+[ann,bob] work*+[cy]": * bold, + expanded; "!" marks a node
  // whose picture does not match its kind and state.
  std::string treeText() {
    settle();
    QStringList groups;
    QTreeWidget *tree = editor.tree();
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
      QTreeWidgetItem *group = tree->topLevelItem(g);
      QStringList buddies;
      for (int b = 0; b < group->childCount(); ++b) {
        QTreeWidgetItem *item = group->child(b);
        buddies << item->text(0) + (same(item->icon(0), pictures.norm()) ? "" : "!");
      }
      // The folder picture depends on whether the group is open, so one left over from before a
      // collapse shows up as "!".
      const bool open = group->isExpanded();
      groups << group->text(0) + (same(group->icon(0), pictures.folder(open)) ? "" : "!") +
                    (group->font(0).bold() ? "*" : "") + (open ? "+" : "") + "[" + buddies.join(',') + "]";
    }
    return groups.join(' ').toStdString();
  }
  // QIcon has no comparison of its own, so both icons are rendered at 16 by 16 and compared pixel
  // by pixel.
  static bool same(const QIcon &a, const QIcon &b) {
    return a.pixmap(16, 16).toImage() == b.pixmap(16, 16).toImage();
  }
  // Deferred work of the window (a rebuild after an in-place edit) runs.
  static void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // The group flag is needed because a group and a buddy may share a name. A missing node is
  // reported here but null is still returned: ASSERT cannot be used in a function that returns a
  // value.
  QTreeWidgetItem *node(const char *name, bool group) {
    QTreeWidgetItem *item = editor.node(QLatin1String(name), group);
    EXPECT_NE(item, nullptr) << name;
    return item;
  }
  void select(QTreeWidgetItem *item) { editor.tree()->setCurrentItem(item); }
  // The prompt does not block, so a test triggers the menu item first and types afterwards. A
  // failed ASSERT leaves only this helper; the calling test runs on.
  void answer(const QString &text) {
    QInputDialog *prompt = editor.pendingPrompt();
    ASSERT_NE(prompt, nullptr);
    prompt->setTextValue(text);
    prompt->accept();
  }
  QMessageBox *box() {
    for (QMessageBox *b : editor.findChildren<QMessageBox *>())
      if (b->isVisible()) return b;
    return nullptr;
  }
  // The text of the box shown, which is closed; empty without one.
  std::string takeBox() {
    // Closing matters as much as reading: a box left open would be taken for the result of the
    // next row.
    QMessageBox *shown = box();
    if (!shown) return {};
    const std::string text = (shown->windowTitle() + " | " + shown->text()).toStdString();
    shown->close();
    return text;
  }
  QAction *popupItem(const char *name) { return editor.addMenu()->findChild<QAction *>(QLatin1String(name)); }
  QPushButton *button(const char *name) { return editor.findChild<QPushButton *>(QLatin1String(name)); }
  // "button" is the one that changed and "held" the ones down afterwards: a left release passes
  // LeftButton with NoButton held, a move the reverse. The event goes to the viewport, where an
  // item view takes its mouse input, at the middle of the row of "over".
  void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QTreeWidgetItem *over) {
    QTreeWidget *tree = editor.tree();
    const QPoint at = tree->visualItemRect(over).center();
    QMouseEvent event(type, at, tree->viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &event);
  }
  // Sends a release without a press, so the editor has to act on the release for the Delete checks
  // to pass.
  void key(Qt::Key k) {
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
    QApplication::sendEvent(editor.tree(), &release);
  }

  TempHome home;
  Session session;
  ChatSettings settings{&session, nullptr};
  BuddyModel model;
  RecordingSender sender;
  buddypictures::Set pictures;
  // Declared last: members are built from top to bottom and destroyed in reverse, so the objects
  // whose addresses the editor receives exist before it and outlive it.
  ChatBuddy editor{&model, &session, &settings};
};

TEST_F(Editor, ShowsTheWholeListAndFollowsIt) {
  EXPECT_EQ(editor.windowTitle(), QStringLiteral("Tavemo Buddylist"));
  EXPECT_EQ(treeText(), "Buddies*+[ann,bob] work*+[cy]");
  EXPECT_FALSE(node("Buddies", true)->flags() & Qt::ItemIsEditable) << "the default group keeps its name";
  EXPECT_TRUE(node("work", true)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(editor.IsBuddy("CY"));
  EXPECT_FALSE(editor.IsBuddy("work"));
  model.LoadBuddyList(*in::BuddyRoster::parse("x.zed:Buddies.ann:").value);
  EXPECT_EQ(treeText(), "Buddies*+[ann] x*+[zed]");
  // Collapsing in the tree is written back to the list, where x is group 1, after Buddies.
  node("x", true)->setExpanded(false);
  EXPECT_EQ(treeText(), "Buddies*+[ann] x[zed]");
  EXPECT_FALSE(model.list().groups()[1].expanded);
}

// Each row starts from the same list; a row picks a node (or none), opens
// the popup and answers its prompt.
TEST_F(Editor, AddsBuddiesAndFoldersWithTheirChecks) {
  enum Open { AddButton, RightClick };
  const struct {
    const char *what;
    const char *selected;  // null: nothing selected
    bool selectedGroup;
    Open open;
    const char *item;
    // False only for a right click on a buddy: the Add button offers the folder item even while
    // ann is selected.
    bool folderOffered;
    // Spaces in a buddy name become "_" while ".", ";" and ":" are dropped, so "my friend" gives
    // my_friend and "d.a;n:" gives dan. A folder name is trimmed and keeps its inner space: "
    // New. Folder " gives New Folder. A folder name with nothing left, such as " . ", is dropped
    // without a box.
    const char *typed;
    const char *tree;
    // Empty means that no box may appear. Names clash within their own kind and without regard to
    // case: ANN is refused because ann exists in another group, while a buddy called work may sit
    // in the group work.
    const char *box;
  } rows[] = {
      {"buddy in the selected buddy's group", "cy", false, RightClick, "mnuaddbuddy", false, "my friend",
       "Buddies*+[ann,bob] work*+[cy,my_friend]", ""},
      {"buddy in the selected group", "work", true, RightClick, "mnuaddbuddy", true,
       "d.a;n:", "Buddies*+[ann,bob] work*+[cy,dan]", ""},
      {"buddy with nothing selected", nullptr, false, AddButton, "mnuaddbuddy", true, "dan",
       "Buddies*+[ann,bob,dan] work*+[cy]", ""},
      {"a buddy named like a group", "work", true, AddButton, "mnuaddbuddy", true, "work",
       "Buddies*+[ann,bob] work*+[cy,work]", ""},
      {"nothing typed", nullptr, false, AddButton, "mnuaddbuddy", true, "", "Buddies*+[ann,bob] work*+[cy]",
       ""},
      {"Buddies", nullptr, false, AddButton, "mnuaddbuddy", true, "Buddies", "Buddies*+[ann,bob] work*+[cy]",
       "Invalid Buddy Name | Invalid Buddy Name: {buddies}"},
      {"a buddy in another letter case", "work", true, AddButton, "mnuaddbuddy", true, "ANN",
       "Buddies*+[ann,bob] work*+[cy]",
       "User Already Exists. | A buddy with the user name ANN already exists."},
      {"folder", "ann", false, AddButton, "mnuaddfolder", true, "  New. Folder ",
       "Buddies*+[ann,bob] work*+[cy] New Folder*+[]", ""},
      {"folder named like a buddy", nullptr, false, AddButton, "mnuaddfolder", true, "ann",
       "Buddies*+[ann,bob] work*+[cy] ann*+[]", ""},
      {"folder in another letter case", nullptr, false, AddButton, "mnuaddfolder", true, "WORK",
       "Buddies*+[ann,bob] work*+[cy]",
       "Folder Already Exists. | A folder with the name WORK already exists."},
      {"folder of dots", nullptr, false, AddButton, "mnuaddfolder", true, " . ",
       "Buddies*+[ann,bob] work*+[cy]", ""},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    model.LoadBuddyList(*in::BuddyRoster::parse("Buddies.ann:Buddies.bob:work.cy:").value);
    select(r.selected ? node(r.selected, r.selectedGroup) : nullptr);
    if (r.open == AddButton)
      button("Command1")->click();
    else
      mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton,
            editor.tree()->currentItem() ? editor.tree()->currentItem() : node("Buddies", true));
    ASSERT_TRUE(editor.addMenu()->isVisible());
    EXPECT_EQ(popupItem("mnuaddfolder")->isVisible(), r.folderOffered);
    editor.addMenu()->hide();
    popupItem(r.item)->trigger();
    const bool folder = QLatin1String(r.item) == QLatin1String("mnuaddfolder");
    EXPECT_EQ(editor.pendingPrompt()->windowTitle(), folder ? "Add New Folder" : "Add New Buddy");
    EXPECT_EQ(editor.pendingPrompt()->labelText(), folder ? "Enter folder name:" : "Enter user name:");
    answer(QLatin1String(r.typed));
    EXPECT_EQ(takeBox(), r.box);
    EXPECT_EQ(treeText(), r.tree);
  }
  EXPECT_TRUE(sender.sent.isEmpty()) << "the server learns of edits at Save";
}

TEST_F(Editor, RemovesGroupsAfterAQuestionAndBuddiesAtOnce) {
  QPushButton *remove = button("Command2");
  EXPECT_FALSE(remove->isEnabled());
  select(node("Buddies", true));
  EXPECT_FALSE(remove->isEnabled()) << "the default group stays";
  select(node("bob", false));
  ASSERT_TRUE(remove->isEnabled());
  remove->click();
  EXPECT_EQ(treeText(), "Buddies*+[ann] work*+[cy]");
  EXPECT_FALSE(remove->isEnabled());

  select(node("work", true));
  remove->click();
  // The question does not block click(), so the test can examine the box and then answer it; No
  // keeps the group and Yes removes it with its buddies.
  ASSERT_NE(box(), nullptr);
  EXPECT_EQ(box()->windowTitle(), QStringLiteral("Remove Group?"));
  EXPECT_EQ(box()->text(), QStringLiteral("Are you sure you want to remove the entire group of buddies?"));
  box()->button(QMessageBox::No)->click();
  EXPECT_EQ(treeText(), "Buddies*+[ann] work*+[cy]");
  EXPECT_TRUE(remove->isEnabled());
  remove->click();
  box()->button(QMessageBox::Yes)->click();
  EXPECT_EQ(treeText(), "Buddies*+[ann]");
  EXPECT_FALSE(model.IsBuddy("cy"));

  // The Delete key takes a group without asking, never the default group,
  // and never the last node.
  model.editList([](BuddyList &l) {
    // The list is edited without going through the editor; the tree has to follow, or the lookup
    // of x below finds nothing.
    l.addGroup("x");
    return l.addBuddy("x", "zed");
  });
  select(node("x", true));
  key(Qt::Key_Delete);
  EXPECT_EQ(box(), nullptr);
  EXPECT_EQ(treeText(), "Buddies*+[ann]");
  select(node("Buddies", true));
  key(Qt::Key_Delete);
  EXPECT_EQ(treeText(), "Buddies*+[ann]");
  select(node("ann", false));
  key(Qt::Key_Delete);
  EXPECT_EQ(treeText(), "Buddies*+[]");
  select(node("Buddies", true));
  key(Qt::Key_Delete);
  EXPECT_EQ(treeText(), "Buddies*+[]");

  // Collapsing a group switches "Remove" off.
  model.LoadBuddyList(*in::BuddyRoster::parse("work.cy:").value);
  select(node("cy", false));
  ASSERT_TRUE(remove->isEnabled());
  node("work", true)->setExpanded(false);
  EXPECT_FALSE(remove->isEnabled());
}

// An edit in place loses only ";", ":" and "."; spaces stay, and a label
// left blank is refused.
TEST_F(Editor, RenamingInPlaceCleansAndRefusesTakenNames) {
  // A buddy may take its own name in another case, bob to BOB, but not that of another buddy, bob
  // to CY. Labels are cleaned before they are judged: " .: " comes down to two spaces and is
  // refused as blank, without a box.
  const struct {
    const char *node;
    bool group;
    // Unlike in the add prompt, spaces are neither replaced nor trimmed: "a.n;n e" gives "ann e",
    // and " Jo.b " gives " Job " with a space at each end, hence the double space before it in the
    // expected tree.
    const char *typed;
    const char *tree;
    const char *box;
  } rows[] = {
      {"ann", false, "a.n;n e", "Buddies*+[ann e,bob] work*+[cy]", ""},
      {"ann", false, "   ", "Buddies*+[ann,bob] work*+[cy]", ""},
      {"ann", false, " .: ", "Buddies*+[ann,bob] work*+[cy]", ""},
      {"bob", false, "CY", "Buddies*+[ann,bob] work*+[cy]",
       "User Already Exists. | A buddy with the user name CY already exists."},
      {"bob", false, "Buddies", "Buddies*+[ann,bob] work*+[cy]",
       "Invalid Buddy Name | Invalid Buddy Name: {buddies}"},
      {"bob", false, ";.:", "Buddies*+[ann,bob] work*+[cy]", ""},
      {"bob", false, "BOB", "Buddies*+[ann,BOB] work*+[cy]", ""},
      {"work", true, "buddies", "Buddies*+[ann,bob] work*+[cy]",
       "Folder Already Exists. | A folder with the name buddies already exists."},
      {"work", true, " Jo.b ", "Buddies*+[ann,bob]  Job *+[cy]", ""},
      {"work", true, "  ", "Buddies*+[ann,bob] work*+[cy]", ""},
      {"work", true, "cy", "Buddies*+[ann,bob] cy*+[cy]", ""},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.typed);
    model.LoadBuddyList(*in::BuddyRoster::parse("Buddies.ann:Buddies.bob:work.cy:").value);
    // What an edit in place ends with.
    node(r.node, r.group)->setText(0, QLatin1String(r.typed));
    settle();
    EXPECT_EQ(takeBox(), r.box);
    EXPECT_EQ(treeText(), r.tree);
  }
  // The last row renamed work to cy, so the buddy cy now belongs to a group of the same name.
  EXPECT_EQ(model.list().groupOf("cy"), QStringLiteral("cy"));
}

TEST_F(Editor, DraggingMovesBuddiesBetweenGroups) {
  // A drop on a buddy counts as a drop on its group, and the moved buddy goes to the end: ann on
  // bob turns [ann,bob] into [bob,ann]. A drop on itself changes nothing, and neither does
  // dragging a group. An emptied group stays, as work*+[] shows.
  const struct {
    const char *dragged;
    bool draggedGroup;
    const char *target;
    bool targetGroup;
    const char *tree;
  } rows[] = {
      {"ann", false, "work", true, "Buddies*+[bob] work*+[cy,ann]"},
      {"ann", false, "cy", false, "Buddies*+[bob] work*+[cy,ann]"},
      {"ann", false, "bob", false, "Buddies*+[bob,ann] work*+[cy]"},
      {"ann", false, "ann", false, "Buddies*+[ann,bob] work*+[cy]"},
      {"work", true, "Buddies", true, "Buddies*+[ann,bob] work*+[cy]"},
      {"cy", false, "Buddies", true, "Buddies*+[ann,bob,cy] work*+[]"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(std::string(r.dragged) + " on " + r.target);
    model.LoadBuddyList(*in::BuddyRoster::parse("Buddies.ann:Buddies.bob:work.cy:").value);
    editor.DropOn(node(r.dragged, r.draggedGroup), node(r.target, r.targetGroup));
    EXPECT_EQ(treeText(), r.tree);
  }

  // A group named like a buddy is still a group: it does not move, nor does
  // the buddy.
  model.LoadBuddyList(*in::BuddyRoster::parse("Buddies.ann:ann.zed:work.cy:").value);
  editor.DropOn(node("ann", true), node("work", true));
  EXPECT_EQ(treeText(), "Buddies*+[ann] ann*+[zed] work*+[cy]");

  // A collapsed group opens to take the buddy.
  model.LoadBuddyList(*in::BuddyRoster::parse("Buddies.ann:Buddies.bob:work.cy:").value);
  node("work", true)->setExpanded(false);
  editor.DropOn(node("ann", false), node("work", true));
  EXPECT_EQ(treeText(), "Buddies*+[bob] work*+[cy,ann]");

  // The gesture: press on a buddy, move with the button held, release on a
  // group; the selection stays on the dragged buddy meanwhile.
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  QTreeWidgetItem *bob = node("bob", false);
  mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, bob);
  mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, node("cy", false));
  EXPECT_EQ(editor.tree()->currentItem(), bob);
  mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, node("work", true));
  EXPECT_EQ(treeText(), "Buddies*+[] work*+[cy,ann,bob]");
}

TEST_F(Editor, SaveSendsTheListInTheOrderBuddiesWereMade) {
  // Puts ann into the live tree, without which the check that Save empties it would prove nothing.
  model.UpdateBuddyStatus({"+", "Buddies.ann", "False", "False", "False", "1", ""}, true);
  editor.show();
  select(node("work", true));
  button("Command1")->click();
  editor.addMenu()->hide();
  popupItem("mnuaddbuddy")->trigger();
  answer("dan");
  editor.DropOn(node("ann", false), node("work", true));

  button("Command3")->click();
  EXPECT_FALSE(editor.isVisible());
  ASSERT_EQ(sender.sent.size(), 1);
  // On screen ann now stands last in work, but it was made first, and the payload goes by the
  // making: ann, bob, cy, dan, each with its current group. Tree order would give bob, cy, dan,
  // ann.
  EXPECT_EQ(sender.sent[0], (OutMessage{2, 13, "work.ann:Buddies.bob:work.cy:work.dan:"}));
  EXPECT_TRUE(model.groups().empty()) << "the live tree waits for the server's answer";
  EXPECT_TRUE(model.IsBuddy("dan")) << "the list stays until then";

  // Offline nothing goes out and nothing is emptied.
  model.UpdateBuddyStatus({"+", "Buddies.bob", "False", "False", "False", "1", ""}, true);
  session.LoggedIn = false;
  editor.show();
  button("Command3")->click();
  EXPECT_FALSE(editor.isVisible());
  EXPECT_EQ(sender.sent.size(), 1);
  EXPECT_NE(model.findBuddy("bob"), nullptr);

  // An empty list is sent as an empty payload.
  session.LoggedIn = true;
  model.LoadBuddyList(*in::BuddyRoster::parse("").value);
  editor.Save();
  ASSERT_EQ(sender.sent.size(), 2);
  EXPECT_EQ(sender.sent[1], (OutMessage{2, 13, ""}));
}

TEST_F(Editor, TheCloseBoxOnlyHides) {
  // QPointer becomes null when its object is destroyed. The editor is a fixture member, so a
  // window that deleted itself on closing would be destroyed twice.
  QPointer<ChatBuddy> alive(&editor);
  editor.show();
  editor.close();
  EXPECT_FALSE(editor.isVisible());
  // Runs a deleteLater() that closing might have posted, so that the check below cannot pass just
  // because the deletion is still waiting.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive);
  EXPECT_EQ(treeText(), "Buddies*+[ann,bob] work*+[cy]");
  EXPECT_TRUE(sender.sent.isEmpty());
}

// How the main window opens and closes the editor: the menu item expands
// the first group, the toolbar button stays pressed while the editor is
// open, and the editor's own ways of closing clear both.
TEST(EditorFromTheMainWindow, MarksAndButtonFollowTheEditor) {
  // Stands in for the rest of the program: the main window asks it for windows by kind and gets
  // the editor for BuddyEditor, null for other kinds. The pointer is filled in later because the
  // editor is built on the main window's own list.
  struct Peers : PeerWindows {
    ChatBuddy *editor = nullptr;
    QWidget *toolWindow(ToolWindow kind, bool) override {
      return kind == ToolWindow::BuddyEditor ? editor : nullptr;
    }
    QWidget *visibleRegistration() override { return nullptr; }
    QWidget *loginWindow() override { return nullptr; }
  } peers;
  // Set before the main window is built and removed at the end, so that later tests in the same
  // process do not inherit it.
  qputenv("NOTIBAR_TRAY", "fake");
  TempHome home;
  Session session;
  session.LoggedIn = true;
  RecordingSender sender;
  ChatMain main(&session);
  ChatBuddy editor(&main.buddies(), &session);
  editor.setSender(&sender);
  peers.editor = &editor;
  main.setPeers(&peers);
  // The group starts collapsed, so finding it expanded later shows that opening the editor did it.
  main.buddies().editList([](BuddyList &l) { return l.setExpanded("Buddies", false); });
  auto *toolbar = main.findChild<MainToolbar *>();
  QAction *mark = main.item(QStringLiteral("editbuddys"));

  main.item(QStringLiteral("mnusetupb"))->trigger();
  EXPECT_TRUE(editor.isVisible());
  EXPECT_TRUE(mark->isChecked());
  EXPECT_FALSE(main.item(QStringLiteral("mnusetupb"))->isChecked());
  EXPECT_EQ(toolbar->buttonValue(2), 0);
  EXPECT_TRUE(main.buddies().list().groups()[0].expanded);
  EXPECT_TRUE(editor.tree()->topLevelItem(0)->isExpanded());
  editor.close();
  EXPECT_FALSE(mark->isChecked());

  toolbar->button(2)->click();
  EXPECT_TRUE(editor.isVisible());
  EXPECT_EQ(toolbar->buttonValue(2), 1);
  EXPECT_TRUE(mark->isChecked());
  editor.Save();
  EXPECT_EQ(toolbar->buttonValue(2), 0);
  EXPECT_FALSE(mark->isChecked());
  EXPECT_EQ(sender.sent.size(), 1);
  qunsetenv("NOTIBAR_TRAY");
}

}  // namespace
