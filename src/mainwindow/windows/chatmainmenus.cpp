// What the main window's menu items and toolbar buttons do.
#include "connection/outpoker.h"
#include "connection/outrooms.h"
#include "connection/outsession.h"
#include "foundation/chatsettings.h"
#include "foundation/session.h"
#include "foundation/windows/keyboardhandover.h"
#include "foundation/windows/notices.h"
#include "mainwindow/awayrules.h"
#include "mainwindow/menumodel.h"
#include "mainwindow/windows/adspane.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/mainmenus.h"
#include "mainwindow/windows/maintoolbar.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <memory>

namespace {

// A menu item that opens and closes one tool window.
struct Toggle {
  // Must be the object name the menu model gives the action: connectMenus() looks the action up by
  // it, and toggleFor() compares clicked names with it.
  const char *item;
  ToolWindow kind;
  bool destroyed;    // closing destroys the window; otherwise it is only hidden
  bool restore;      // a minimised window is set back to normal when shown
  const char *mark;  // the item whose check mark follows the window
};

// Item names must not repeat, because toggleFor() stops at the first match. "editbuddys" and
// "mnusetupb" both open the buddy editor and name the same mark, so markOf() gives one answer
// whichever of the two rows it meets first.
const Toggle kToggles[] = {
    {"tavemonews", ToolWindow::News, true, true, "tavemonews"},
    {"helptopics", ToolWindow::Help, true, false, "helptopics"},
    {"abouttavemo", ToolWindow::About, true, false, "abouttavemo"},
    {"changepassword", ToolWindow::ChangePassword, true, true, "changepassword"},
    {"formatnickname", ToolWindow::FormatNick, true, true, "formatnickname"},
    {"membersearch", ToolWindow::MemberSearch, true, true, "membersearch"},
    {"startchat", ToolWindow::CreateRoom, true, true, "startchat"},
    {"mnucreatetable", ToolWindow::CreateTable, true, true, "mnucreatetable"},
    {"config", ToolWindow::Config, false, true, "config"},
    {"console", ToolWindow::Console, false, true, "console"},
    {"editprofile", ToolWindow::EditProfile, false, true, "editprofile"},
    {"editbuddys", ToolWindow::BuddyEditor, false, true, "editbuddys"},
    {"mnusetupb", ToolWindow::BuddyEditor, false, true, "editbuddys"},
    {"findchat", ToolWindow::RoomList, false, true, "findchat"},
    {"mnufindtable", ToolWindow::TableList, false, true, "mnufindtable"},
    {"readmessages", ToolWindow::Mail, false, true, "readmessages"},
};

// Gives null for a name outside the table. toggleToolWindow() uses the result untested, so it must
// be called with a name from kToggles.
const Toggle *toggleFor(const QString &item) {
  for (const Toggle &t : kToggles)
    if (item == QLatin1String(t.item)) return &t;
  return nullptr;
}

// The item whose check mark shows the window of `kind`.
QString markOf(ToolWindow kind) {
  // The details window has no row in the table, because its item sends a request instead of
  // toggling a window. Its mark is therefore named here by hand.
  if (kind == ToolWindow::AccountDetails) return QStringLiteral("mnueditemail");
  for (const Toggle &t : kToggles)
    if (t.kind == kind) return QLatin1String(t.mark);
  // A kind without a row, such as ToolWindow::NewAway, has no mark. SetToolWindowMark() tests the
  // action it looks up for that reason.
  return {};
}

const QString kAwayText = QStringLiteral("I'm away from the computer right now, be back in a little bit..");

}  // namespace

// The menus must be built before this runs: the actions that item() finds are used without a null
// test.
void ChatMain::connectMenus() {
  for (const Toggle &t : kToggles) {
    QAction *action = item(QLatin1String(t.item));
    // An item that marks another item's check mark has none of its own.
    action->setCheckable(qstrcmp(t.item, t.mark) == 0);
    // Qt flips a checkable action's mark before it emits triggered(), so toggleToolWindow() can't
    // trust the mark. It looks at the window and then sets the mark outright.
    connect(action, &QAction::triggered, this,
            [this, name = QString::fromLatin1(t.item)] { toggleToolWindow(name); });
  }
  item(QStringLiteral("mnueditemail"))->setCheckable(true);
  // The mark then follows the details window, which the server's answer opens.
  connect(item(QStringLiteral("mnueditemail")), &QAction::triggered, this,
          &ChatMain::editInformationRequested);
  connect(item(QStringLiteral("loginoff")), &QAction::triggered, this, &ChatMain::logOffRequested);
  connect(item(QStringLiteral("currentnick")), &QAction::triggered, this, &ChatMain::reloginRequested);
  connect(item(QStringLiteral("showads")), &QAction::triggered, this, &ChatMain::onShowAds);
  connect(item(QStringLiteral("mnuToolbar")), &QAction::triggered, this, &ChatMain::onShowToolbar);
  connect(item(QStringLiteral("playsounds")), &QAction::triggered, this, &ChatMain::onPlaySounds);
  connect(item(QStringLiteral("joinroom")), &QAction::triggered, this, &ChatMain::onJoinRoom);
  connect(item(QStringLiteral("jointable")), &QAction::triggered, this, &ChatMain::onJoinTable);
  // Page 1 is the one openMailPage() picks when the inbox text calls for composing; page 0 is the
  // other.
  connect(item(QStringLiteral("writemessage")), &QAction::triggered, this,
          [this] { Q_EMIT mailPageRequested(1, false); });
  connect(item(QStringLiteral("Editawaym")), &QAction::triggered, this,
          [this] { Q_EMIT configPageRequested(7); });
  connect(item(QStringLiteral("exittavemo")), &QAction::triggered, this, &ChatMain::exitRequested);
  // One connection to the whole menu also serves away items added to it later. onAwayItem() tells
  // them apart by object name and data.
  connect(m_menus->menu(QStringLiteral("awaymessage")), &QMenu::triggered, this, &ChatMain::onAwayItem);
}

// Buttons report their position and drop-down entries report their action, so the two kinds of
// click have separate handlers.
void ChatMain::connectToolbar() {
  connect(m_toolbar, &MainToolbar::buttonClicked, this, &ChatMain::onToolbarButton);
  connect(m_toolbar, &MainToolbar::itemClicked, this, &ChatMain::onToolbarItem);
}

// Asks m_peers only when no window of this kind is tracked yet, and starts tracking whatever it
// gets. The result can be null even with `create` set, so callers have to test it.
QWidget *ChatMain::toolWindow(ToolWindow kind, bool create) {
  if (QWidget *tracked = m_toolWindows.value(kind)) return tracked;
  QWidget *window = m_peers ? m_peers->toolWindow(kind, create) : nullptr;
  if (window) watchToolWindow(window, kind);
  return window;
}

void ChatMain::watchToolWindow(QWidget *window, ToolWindow kind) {
  // Watching the same window twice would connect destroyed() twice, and toolWindowClosed() would
  // then run twice for one closing.
  if (m_toolWindows.value(kind) == window) return;
  m_toolWindows.insert(kind, window);
  window->installEventFilter(this);
  // Captures the kind and not the window, which is already being torn down when destroyed() is
  // emitted.
  connect(window, &QObject::destroyed, this, [this, kind] { toolWindowClosed(kind); });
}

// Runs when a tracked window is destroyed, whichever way that came about, so the mark doesn't stay
// set for a window that is gone.
void ChatMain::toolWindowClosed(ToolWindow kind) {
  SetToolWindowMark(kind, false);
  // The room list and the buddy editor release their toolbar buttons.
  if (kind == ToolWindow::RoomList) m_toolbar->setButtonValue(3, 0);
  if (kind == ToolWindow::BuddyEditor) m_toolbar->setButtonValue(2, 0);
}

// setChecked() doesn't emit triggered(), so setting a mark from code never starts
// toggleToolWindow() again.
void ChatMain::SetToolWindowMark(ToolWindow kind, bool checked) {
  if (QAction *mark = item(markOf(kind))) mark->setChecked(checked);
}

// For a window that was opened by some other route than its menu item. Passing false means nothing
// is created; if the window exists, toolWindow() begins tracking it as a side effect.
void ChatMain::WatchToolWindow(ToolWindow kind) {
  if (!toolWindow(kind, false)) return;
  SetToolWindowMark(kind, true);
}

void ChatMain::toggleToolWindow(const QString &itemName) {
  const Toggle *t = toggleFor(itemName);
  QAction *mark = item(QLatin1String(t->mark));
  QWidget *window = toolWindow(t->kind, true);
  if (!window) {
    // Nothing to show for this item in this build.
    if (t->kind == ToolWindow::Config) Q_EMIT configRequested();
    // The click has already ticked a checkable item, so the tick is taken back when no window came
    // up.
    mark->setChecked(false);
    return;
  }
  if (window->isVisible()) {
    if (t->destroyed) {
      window->close();
      // Without WA_DeleteOnClose, close() merely hides the window, so its destruction is requested
      // here. deleteLater() waits for the event loop, which keeps the pointer valid until this
      // handler is done.
      if (!window->testAttribute(Qt::WA_DeleteOnClose)) window->deleteLater();
    } else {
      window->hide();
    }
    mark->setChecked(false);
    return;
  }
  // A hidden list window is reused, so a fresh list is requested on each opening, not just when
  // the window is first made.
  if (itemName == QLatin1String("findchat")) send(out::RoomGetList());
  if (itemName == QLatin1String("mnufindtable")) send(out::TableGetList());
  window->show();
  // show() leaves a minimised window minimised. Only that one bit is cleared: a window that is
  // both minimised and maximised comes back maximised.
  if (t->restore && window->isMinimized())
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  if (itemName == QLatin1String("readmessages")) {
    Q_EMIT mailPageRequested(0, false);
    window->activateWindow();
  }
  mark->setChecked(true);
  // The toolbar's room button has to follow when the list is opened from the menu;
  // onToolbarButton() sets the same value on its own path.
  if (itemName == QLatin1String("findchat")) m_toolbar->setButtonValue(3, 1);
  // The menu items open the editor with its first group expanded.
  if (t->kind == ToolWindow::BuddyEditor)
    m_buddies.editList([](BuddyList &list) { return list.setExpanded(buddy::defaultGroup(), true); });
}

void ChatMain::onShowAds() {
  // The item has already flipped its own mark.
  const bool show = item(QStringLiteral("showads"))->isChecked();
  if (show) {
    // adsPane() has to come first, because the next line uses m_ads directly. Hiding tests m_ads
    // instead, so switching ads off never creates a pane just to hide it.
    adsPane()->show();
    m_ads->navigate(m_session ? m_session->AdHtml : QString());
  } else if (m_ads) {
    m_ads->hide();
  }
  ChatSettings::setShowAds(show);
  ResizeIT();
}

void ChatMain::onShowToolbar() {
  const bool show = item(QStringLiteral("mnuToolbar"))->isChecked();
  m_toolbar->setVisible(show);
  ChatSettings::setShowTools(show);
  ResizeIT();
}

// The new state comes from the stored setting, not from the item's mark. Play at 0 becomes 1 and
// sets the mark; any other value becomes 0 and clears it.
void ChatMain::onPlaySounds() {
  if (!m_settings) return;
  const int state = m_settings->Play == 0 ? 1 : 0;
  m_settings->setCheck(&ChatSettings::Play, state);
  SetPlaySoundsMark(state == 1);
}

void ChatMain::onJoinRoom() {
  openJoinPrompt(QStringLiteral("Join Channel"), QStringLiteral("Enter Channel Name"),
                 QStringLiteral("joinroomBox"), QStringLiteral("Tavemo General Chat"),
                 [this](const QString &room, QWidget *from) {
                   // m_peers hears of the request before it is sent, so it already knows which
                   // prompt asked when the server's answer arrives.
                   if (m_peers) m_peers->joinAsked(room, from);
                   send(out::RoomJoin(room));
                 });
}

void ChatMain::onJoinTable() {
  openJoinPrompt(QStringLiteral("Join Table"), QStringLiteral("Enter Table Name"),
                 QStringLiteral("jointableBox"), QStringLiteral("Texas Hold'em Table"),
                 [this](const QString &table, QWidget *from) {
                   // A refused name returns before m_peers is told, so no join is noted that was
                   // never sent.
                   if (!CheckWireText(QStringLiteral("Table Name"), table, from)) return;
                   if (m_peers) m_peers->tableJoinAsked(table, from);
                   send(out::TableJoin(table));
                 });
}

void ChatMain::openJoinPrompt(const QString &title, const QString &label, const QString &name,
                              const QString &first, std::function<void(const QString &, QWidget *)> join) {
  // Enter asks for the place, and the prompt stays, typing for it, until
  // the place's window has the keyboard: the member's keys have a window.
  auto prompt = std::make_shared<QPointer<QInputDialog>>();
  // The callback is built before the box exists, so it holds a shared slot that is filled right
  // after NewPrompt() returns. The QPointer in the slot turns null once the box is destroyed, and
  // `join` is then not called.
  QInputDialog *box = NewPrompt(title, label, this, [prompt, join = std::move(join)](const QString &typed) {
    if (!typed.isEmpty() && *prompt) {
      join(typed, *prompt);
      CloseOnceKeyboardMoves(*prompt);
    }
    return false;
  });
  *prompt = box;
  box->setObjectName(name);
  box->setTextValue(first);
  // open() returns at once, so the callback outlives this function. That is why it owns `join` and
  // the slot instead of referring to locals.
  box->open();
}

void ChatMain::ClosePrompts() {
  // The join prompts are made with this window as their parent, so searching direct children finds
  // them and leaves dialogs belonging to other windows alone.
  for (QInputDialog *prompt : findChildren<QInputDialog *>(Qt::FindDirectChildrenOnly)) prompt->close();
}

void ChatMain::openMailPage() {
  // The inbox text decides, even when it is a count left from before a log-off.
  Q_EMIT mailPageRequested(menus::InboxOpensCompose(inboxPanel()) ? 1 : 0, true);
}

// Positions 2 and 3 do by hand what toggleToolWindow() does for the same windows. Window, menu
// mark and button value must change together, or the button and the menu will disagree. Unlike the
// menu items, button 2 doesn't expand the editor's first group.
void ChatMain::onToolbarButton(int position) {
  switch (position) {
    case 1:
      openMailPage();
      break;
    case 2: {
      QWidget *editor = toolWindow(ToolWindow::BuddyEditor, true);
      if (!editor) return;
      if (editor->isVisible()) {
        editor->hide();
        item(QStringLiteral("editbuddys"))->setChecked(false);
        m_toolbar->setButtonValue(2, 0);
      } else {
        editor->show();
        if (editor->isMinimized()) editor->setWindowState(editor->windowState() & ~Qt::WindowMinimized);
        item(QStringLiteral("editbuddys"))->setChecked(true);
        m_toolbar->setButtonValue(2, 1);
      }
      break;
    }
    case 3: {
      QWidget *rooms = toolWindow(ToolWindow::RoomList, true);
      if (!rooms) return;
      if (!rooms->isVisible()) {
        send(out::RoomGetList());
        rooms->show();
        if (rooms->isMinimized()) rooms->setWindowState(rooms->windowState() & ~Qt::WindowMinimized);
        item(QStringLiteral("findchat"))->setChecked(true);
        m_toolbar->setButtonValue(3, 1);
      } else {
        item(QStringLiteral("findchat"))->setChecked(false);
        rooms->hide();
        m_toolbar->setButtonValue(3, 0);
      }
      break;
    }
    // The picture serves as the current state: "away" sends /back and "active" sends /away with
    // the standard text. A second click before the server confirms repeats the same command, and
    // any other picture sends nothing.
    case 4: {
      // The picture changes only when the server confirms the new state.
      const QString picture = m_toolbar->buttonPicture(4);
      if (picture == QLatin1String("away"))
        send(out::SessionCommand(QStringLiteral("/back")));
      else if (picture == QLatin1String("active"))
        send(out::SessionCommand(QStringLiteral("/away ") + kAwayText));
      break;
    }
    default:
      break;
  }
}

// The away items send their command; the menus change when the server confirms.
void ChatMain::onAwayItem(QAction *action) {
  if (action->objectName() == QLatin1String("awaydat")) {
    send(out::SessionCommand(away::Command(action->data().toString())));
  } else if (action->objectName() == QLatin1String("newaway")) {
    // One item serves both to go away and to come back, and its text is the only thing that tells
    // which. The comparison includes the "&", so it must match the label exactly.
    if (action->text() == QLatin1String("Set Yourself &Back..")) {
      send(out::SessionCommand(away::BackCommand()));
      return;
    }
    // Passing false only looks for the window. One that is already visible is not requested again,
    // which leaves a half-typed message alone.
    const QWidget *newAway = toolWindow(ToolWindow::NewAway, false);
    if (!newAway || !newAway->isVisible()) Q_EMIT newAwayRequested();
  }
}

void ChatMain::onToolbarItem(QAction *action) {
  // Only the first three letters choose the action, so entries may carry a suffix: "awy2" is
  // handled as "awy", with its message text taken from data().
  const QString key = action->objectName().left(3);
  if (key == QLatin1String("awy")) {
    send(out::SessionCommand(QStringLiteral("/away ") + action->data().toString()));
  } else if (key == QLatin1String("bak")) {
    send(out::SessionCommand(QStringLiteral("/back")));
  } else if (key == QLatin1String("edt")) {
    Q_EMIT configPageRequested(7);
  } else if (key == QLatin1String("new")) {
    const QWidget *newAway = toolWindow(ToolWindow::NewAway, false);
    if (!newAway || !newAway->isVisible()) Q_EMIT newAwayRequested();
  } else if (key == QLatin1String("nwm")) {
    Q_EMIT mailPageRequested(1, false);
  } else if (key == QLatin1String("red")) {
    // Takes the same path as the menu item, so choosing this while the mail window is visible
    // hides it.
    toggleToolWindow(QStringLiteral("readmessages"));
  }
}
