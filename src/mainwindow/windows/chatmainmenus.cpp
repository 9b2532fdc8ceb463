// What the main window's menu items and toolbar buttons do.
#include "connection/outpoker.h"
#include "connection/outrooms.h"
#include "connection/outsession.h"
#include "foundation/chatsettings.h"
#include "foundation/session.h"
#include "foundation/settingsstore.h"
#include "foundation/windows/windows.h"
#include "mainwindow/windows/adspane.h"
#include "mainwindow/windows/chatabout.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/mainmenus.h"
#include "mainwindow/windows/maintoolbar.h"
#include "mainwindow/menumodel.h"
#include "mainwindow/windows/webpagewindow.h"

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// A menu item that opens and closes one tool window.
struct Toggle {
  const char *item;
  const char *windowClass;
  bool destroyed;    // closing destroys the window; otherwise it is only hidden
  bool restore;      // a minimised window is set back to normal when shown
  const char *mark;  // the item whose check mark follows the window
};

const Toggle kToggles[] = {
    {"tavemonews", "ChatNews", true, true, "tavemonews"},
    {"helptopics", "ChatHelp", true, false, "helptopics"},
    {"abouttavemo", "ChatAbout", true, false, "abouttavemo"},
    {"changepassword", "ChatChangePW", true, true, "changepassword"},
    {"formatnickname", "ChatFormatNick", true, true, "formatnickname"},
    {"membersearch", "ChatSearch", true, true, "membersearch"},
    {"startchat", "ChatCreate", true, true, "startchat"},
    {"mnucreatetable", "GameCreateTable", true, true, "mnucreatetable"},
    {"config", "ChatConfig", false, true, "config"},
    {"console", "ChatDB", false, true, "console"},
    {"editprofile", "ChatUpdateProfile", false, true, "editprofile"},
    {"editbuddys", "ChatBuddy", false, true, "editbuddys"},
    {"mnusetupb", "ChatBuddy", false, true, "editbuddys"},
    {"findchat", "ChatJoin", false, true, "findchat"},
    {"mnufindtable", "gameList", false, true, "mnufindtable"},
    {"readmessages", "ChatMail", false, true, "readmessages"},
};

const Toggle *toggleFor(const QString &item) {
  for (const Toggle &t : kToggles)
    if (item == QLatin1String(t.item)) return &t;
  return nullptr;
}

const QString kAwayText = QStringLiteral("I'm away from the computer right now, be back in a little bit..");

}  // namespace

void ChatMain::connectMenus() {
  for (const Toggle &t : kToggles) {
    QAction *action = item(QLatin1String(t.item));
    action->setCheckable(true);
    connect(action, &QAction::triggered, this,
            [this, name = QString::fromLatin1(t.item)] { toggleToolWindow(name); });
  }
  item(QStringLiteral("mnueditemail"))->setCheckable(true);
  connect(item(QStringLiteral("mnueditemail")), &QAction::triggered, this, &ChatMain::onEditInformation);
  connect(item(QStringLiteral("showads")), &QAction::triggered, this, &ChatMain::onShowAds);
  connect(item(QStringLiteral("mnuToolbar")), &QAction::triggered, this, &ChatMain::onShowToolbar);
  connect(item(QStringLiteral("playsounds")), &QAction::triggered, this, &ChatMain::onPlaySounds);
  connect(item(QStringLiteral("joinroom")), &QAction::triggered, this, &ChatMain::onJoinRoom);
  connect(item(QStringLiteral("jointable")), &QAction::triggered, this, &ChatMain::onJoinTable);
  connect(item(QStringLiteral("writemessage")), &QAction::triggered, this,
          [this] { Q_EMIT mailPageRequested(1, false); });
  connect(item(QStringLiteral("Editawaym")), &QAction::triggered, this,
          [this] { Q_EMIT configPageRequested(7); });
  connect(item(QStringLiteral("exittavemo")), &QAction::triggered, this, &ChatMain::exitRequested);

  m_factories.insert(QStringLiteral("tavemonews"), [this] { return new ChatNews(m_settings); });
  m_factories.insert(QStringLiteral("helptopics"), [this] { return new ChatHelp(m_settings); });
  m_factories.insert(QStringLiteral("abouttavemo"), [this] { return new ChatAbout(m_settings); });
}

void ChatMain::connectToolbar() {
  connect(m_toolbar, &MainToolbar::buttonClicked, this, &ChatMain::onToolbarButton);
  connect(m_toolbar, &MainToolbar::itemClicked, this, &ChatMain::onToolbarItem);
}

QWidget *ChatMain::toolWindow(const QString &itemName, bool create) {
  const Toggle *t = toggleFor(itemName);
  if (!t) return nullptr;
  const QString key = QLatin1String(t->windowClass);
  if (QWidget *tracked = m_toolWindows.value(key)) return tracked;
  QWidget *window = Windows::loadedNamed(t->windowClass).value(0);
  if (!window && create) {
    const auto factory = m_factories.value(itemName, m_factories.value(QLatin1String(t->mark)));
    if (factory) {
      window = factory();
      if (window) m_createdWindows.append(window);
    }
  }
  if (window) watchToolWindow(window, QLatin1String(t->mark));
  return window;
}

void ChatMain::watchToolWindow(QWidget *window, const QString &itemName) {
  const QString key = QLatin1String(window->metaObject()->className());
  if (m_toolWindows.value(key) == window) return;
  m_toolWindows.insert(key, window);
  window->setProperty("tavemoMenuItem", itemName);
  window->installEventFilter(this);
  connect(window, &QObject::destroyed, this, [this, itemName] { toolWindowClosed(itemName); });
}

void ChatMain::toolWindowClosed(const QString &itemName) {
  if (QAction *mark = item(itemName)) mark->setChecked(false);
  // The room list and the buddy editor release their toolbar buttons.
  if (itemName == QLatin1String("findchat")) m_toolbar->setButtonValue(3, 0);
  if (itemName == QLatin1String("editbuddys")) m_toolbar->setButtonValue(2, 0);
}

void ChatMain::toggleToolWindow(const QString &itemName) {
  const Toggle *t = toggleFor(itemName);
  QAction *mark = item(QLatin1String(t->mark));
  if (itemName == QLatin1String("config") && !toolWindow(itemName, true)) Q_EMIT configRequested();
  QWidget *window = toolWindow(itemName, true);
  if (!window) {
    // Its window does not exist in this build yet.
    mark->setChecked(false);
    return;
  }
  if (window->isVisible()) {
    if (t->destroyed) {
      window->close();
      if (!window->testAttribute(Qt::WA_DeleteOnClose)) window->deleteLater();
    } else {
      window->hide();
    }
    mark->setChecked(false);
    return;
  }
  if (itemName == QLatin1String("findchat")) send(out::RoomGetList());
  if (itemName == QLatin1String("mnufindtable")) send(out::TableGetList());
  window->show();
  if (itemName == QLatin1String("mnucreatetable"))
    if (auto *name = window->findChild<QLineEdit *>(QStringLiteral("ChanName")))
      name->setText(myNick() + QStringLiteral("'s Table"));
  if (t->restore && window->isMinimized())
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  if (itemName == QLatin1String("readmessages")) {
    Q_EMIT mailPageRequested(0, false);
    window->activateWindow();
  }
  mark->setChecked(true);
  if (QLatin1String(t->mark) == QLatin1String("editbuddys"))
    if (auto *tree = window->findChild<QTreeWidget *>(QStringLiteral("TreeView2")))
      if (QTreeWidgetItem *root = tree->topLevelItem(0)) root->setExpanded(true);
  if (itemName == QLatin1String("findchat")) m_toolbar->setButtonValue(3, 1);
}

void ChatMain::onEditInformation() {
  QAction *mark = item(QStringLiteral("mnueditemail"));
  QWidget *dialog = Windows::loadedNamed("ChatChangeEmail").value(0);
  if (dialog && dialog->isVisible()) {
    dialog->close();
    if (!dialog->testAttribute(Qt::WA_DeleteOnClose)) dialog->deleteLater();
    mark->setChecked(false);
    return;
  }
  // The server's reply shows the window.
  send(out::AccountGetDetails());
  mark->setChecked(true);
}

void ChatMain::saveShowSetting(const char *key, bool on) {
  SettingsStore::write(QStringLiteral("General"), QLatin1String(key),
                       on ? QStringLiteral("True") : QStringLiteral("False"));
}

void ChatMain::onShowAds() {
  // The item has already flipped its own mark.
  const bool show = item(QStringLiteral("showads"))->isChecked();
  m_ads->setVisible(show);
  if (show) m_ads->navigate(m_session ? m_session->AdHtml : QString());
  saveShowSetting("ShowAds", show);
  ResizeIT();
}

void ChatMain::onShowToolbar() {
  const bool show = item(QStringLiteral("mnuToolbar"))->isChecked();
  m_toolbar->setVisible(show);
  saveShowSetting("ShowTools", show);
  ResizeIT();
}

void ChatMain::onPlaySounds() {
  if (!m_settings) return;
  const int state = m_settings->Play == 0 ? 1 : 0;
  m_settings->setCheck(&ChatSettings::Play, state);
  SetPlaySoundsMark(state == 1);
}

void ChatMain::onJoinRoom() {
  auto *box = new QInputDialog(this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setObjectName(QStringLiteral("joinroomBox"));
  box->setWindowTitle(QStringLiteral("Join Channel"));
  box->setLabelText(QStringLiteral("Enter Channel Name"));
  box->setTextValue(QStringLiteral("Tavemo General Chat"));
  connect(box, &QInputDialog::textValueSelected, this, [this](const QString &room) {
    if (!room.isEmpty()) send(out::RoomJoin(room));
  });
  box->open();
}

void ChatMain::onJoinTable() {
  auto *box = new QInputDialog(this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setObjectName(QStringLiteral("jointableBox"));
  box->setWindowTitle(QStringLiteral("Join Table"));
  box->setLabelText(QStringLiteral("Enter Table Name"));
  box->setTextValue(QStringLiteral("Texas Hold'em Table"));
  connect(box, &QInputDialog::textValueSelected, this, [this](const QString &table) {
    if (!table.isEmpty()) send(out::TableJoin(table));
  });
  box->open();
}

void ChatMain::openMailPage() {
  // The inbox text decides, even when it is a count left from before a log-off.
  Q_EMIT mailPageRequested(menus::InboxOpensCompose(inboxPanel()) ? 1 : 0, true);
}

void ChatMain::onToolbarButton(int position) {
  switch (position) {
    case 1:
      openMailPage();
      break;
    case 2: {
      QWidget *editor = toolWindow(QStringLiteral("editbuddys"), true);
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
      QWidget *rooms = toolWindow(QStringLiteral("findchat"), true);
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

void ChatMain::onToolbarItem(QAction *action) {
  const QString key = action->objectName().left(3);
  if (key == QLatin1String("awy")) {
    send(out::SessionCommand(QStringLiteral("/away ") + action->data().toString()));
  } else if (key == QLatin1String("bak")) {
    send(out::SessionCommand(QStringLiteral("/back")));
  } else if (key == QLatin1String("edt")) {
    Q_EMIT configPageRequested(7);
  } else if (key == QLatin1String("new")) {
    const QWidget *newAway = Windows::loadedNamed("ChatNewAway").value(0);
    if (!newAway || !newAway->isVisible()) Q_EMIT newAwayRequested();
  } else if (key == QLatin1String("nwm")) {
    Q_EMIT mailPageRequested(1, false);
  } else if (key == QLatin1String("red")) {
    toggleToolWindow(QStringLiteral("readmessages"));
  }
}
