/*
 * Builds the main window's menus once, in the constructor, and afterwards changes only their state
 * and two lists of variable length. Lookups go by object name among the owner's descendants, so
 * later calls depend on the names given while building. Element 0 of the nickname list and of the
 * away list is made with the menus and stays; further elements are added and deleted behind it.
 * Choosing a nickname emits switchUserChosen with the account name kept in the action's data.
 * After SetAwayMode(true) it takes SetAwayItems to make away element 0 visible again.
 */
#include "mainwindow/windows/mainmenus.h"

#include "mainwindow/menumodel.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

// The bar has to sit below `owner`, because item() and menu() search the owner's descendants and
// the last step here already uses item().
MainMenus::MainMenus(QMenuBar *bar, QWidget *owner) : QObject(owner), m_owner(owner) {
  QMenu *tavemo = bar->addMenu(QStringLiteral("&Tavemo"));
  tavemo->setObjectName(QStringLiteral("Tavemo"));
  tavemo->menuAction()->setObjectName(QStringLiteral("Tavemo"));
  add(tavemo, "tavemonews", QStringLiteral("&News.."));
  separator(tavemo, "ddd5");
  QMenu *settings = addMenu(tavemo, "mnusettings", QStringLiteral("Settings.."));
  add(settings, "playsounds", QStringLiteral("&Enable Sounds.."))->setCheckable(true);
  separator(settings, "asdf345");
  QAction *showads = add(settings, "showads", QStringLiteral("&Show Ads.."));
  showads->setCheckable(true);
  showads->setChecked(true);
  QAction *toolbar = add(settings, "mnuToolbar", QStringLiteral("Show &Toolbar.."));
  toolbar->setCheckable(true);
  toolbar->setChecked(true);
  separator(settings, "asdfa33");
  add(settings, "editprofile", QStringLiteral("&Edit Profile.."));
  add(settings, "changepassword", QStringLiteral("Change &Password.."));
  add(settings, "formatnickname", QStringLiteral("Format &Nickname.."));
  add(settings, "mnueditemail", QStringLiteral("Edit &Information.."));
  add(settings, "editbuddys", QStringLiteral("&Buddylist Setup.."));
  separator(settings, "dsfg33");
  add(settings, "console", QStringLiteral("&Tavemo Console.."));
  QAction *config = add(settings, "config", QStringLiteral("&Configuration.."));
  config->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  // Only while the main window is active, so Ctrl+C still copies elsewhere.
  config->setShortcutContext(Qt::WindowShortcut);
  separator(tavemo, "dfasdf33");
  add(tavemo, "membersearch", QStringLiteral("&Member Search.."));
  QMenu *away = addMenu(tavemo, "awaymessage", QStringLiteral("&Away Message.."));
  add(away, "newaway", QStringLiteral("&New Away Message.."));
  // SetAwayMode finds this separator by its name to hide it while the user is away.
  separator(away, "spacer");
  QAction *brb = add(away, "awaydat", QStringLiteral("Be Right Back.."));
  brb->setData(QStringLiteral("Be Right Back.."));
  m_awaydat.append(brb);
  // awayElement inserts in front of this separator, found by name; if it were renamed, new
  // elements would land at the end of the menu, after the edit item.
  separator(away, "dfasdf354");
  add(away, "Editawaym", QStringLiteral("&Edit Away Messages.."));
  QMenu *message = addMenu(tavemo, "message", QStringLiteral("&Offline Messages"));
  add(message, "readmessages", QStringLiteral("&Read Messages (0).."));
  add(message, "writemessage", QStringLiteral("&Write New Message.."));
  separator(tavemo, "sadfasdf33");
  QMenu *help = addMenu(tavemo, "helpmenu", QStringLiteral("&Help.."));
  add(help, "helptopics", QStringLiteral("&Help Topics.."));
  separator(help, "sep2");
  add(help, "abouttavemo", QStringLiteral("&About Tavemo.."));
  separator(tavemo, "asdf");
  QMenu *switchusers = addMenu(tavemo, "switchusers", QStringLiteral("S&witch User.."));
  add(switchusers, "currentnick", QStringLiteral("Current nick"));
  separator(switchusers, "nickspacer");
  QAction *first = add(switchusers, "nickswitch", QStringLiteral("nickswitch"));
  // The account is read from data() at the moment of the click, so FillSwitchUser can give this
  // element another account without connecting it again.
  connect(first, &QAction::triggered, this,
          [this, first] { Q_EMIT switchUserChosen(first->data().toString()); });
  m_nickswitch.append(first);
  add(tavemo, "loginoff", QStringLiteral("&Sign Offline.."));
  add(tavemo, "exittavemo", QStringLiteral("&Exit Tavemo.."))
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));

  QMenu *chat = bar->addMenu(QStringLiteral("&Chat"));
  chat->setObjectName(QStringLiteral("chat"));
  add(chat, "findchat", QStringLiteral("&Find a Channel.."));
  separator(chat, "sep3");
  add(chat, "startchat", QStringLiteral("&Create a Channel.."));
  add(chat, "joinroom", QStringLiteral("&Join a Channel.."));

  QMenu *game = bar->addMenu(QStringLiteral("&Games"));
  game->setObjectName(QStringLiteral("mnuGame"));
  QMenu *holdem = addMenu(game, "texasholdem", QStringLiteral("&Texas Hold'em"));
  add(holdem, "mnufindtable", QStringLiteral("&Find An Existing Table.."));
  separator(holdem, "sdf343");
  add(holdem, "mnucreatetable", QStringLiteral("&Create A New Table.."));
  add(holdem, "jointable", QStringLiteral("&Join Existing Table by Name.."));

  // The buddy popups never show in the menu bar.
  auto *buddyclick = new QMenu(QStringLiteral("BudClk"), owner);
  // As children of the owner, both popups are found by menu() like the rest and are deleted with
  // the owner.
  buddyclick->setObjectName(QStringLiteral("Buddyclick"));
  add(buddyclick, "viewprofile", QStringLiteral("&View Users Profile.."));
  separator(buddyclick, "fasdf324");
  add(buddyclick, "sendmsg", QStringLiteral("&Send Private Message..."));
  separator(buddyclick, "dfasfd343");
  add(buddyclick, "locateuser", QStringLiteral("Locate User.."));
  add(buddyclick, "mnu_gameinvite", QStringLiteral("&Send Game Invitation.."));
  add(buddyclick, "inviteuser", QStringLiteral("&Send Chat Invitation.."));
  auto *mnubuddy = new QMenu(QStringLiteral("mnubuddy"), owner);
  mnubuddy->setObjectName(QStringLiteral("mnubuddy"));
  add(mnubuddy, "mnuaddbuddy", QStringLiteral("&Add New Buddy.."));
  separator(mnubuddy, "asdfa343");
  add(mnubuddy, "mnusetupb", QStringLiteral("&Setup Buddylist.."));

  // The online items in the order SetOnlineMenus sets them.
  for (const char *name : menus::kOnlineItems) m_online.append(item(QLatin1String(name)));
}

QMenu *MainMenus::addMenu(QMenu *parent, const char *name, const QString &caption) {
  QMenu *sub = parent->addMenu(caption);
  sub->setObjectName(QLatin1String(name));
  // Both objects carry the name: menu() finds the submenu, item() finds the entry that opens it,
  // which is the one to enable or disable.
  sub->menuAction()->setObjectName(QLatin1String(name));
  return sub;
}

// Names need not be unique: the elements of a control array share one, and item() then gives only
// the first it finds.
QAction *MainMenus::add(QMenu *menu, const char *name, const QString &caption) {
  QAction *action = menu->addAction(caption);
  action->setObjectName(QLatin1String(name));
  return action;
}

QAction *MainMenus::separator(QMenu *menu, const char *name) {
  QAction *action = menu->addSeparator();
  action->setObjectName(QLatin1String(name));
  return action;
}

// Gives null when no item has the name. Separators are skipped, so code that needs one has to look
// it up with findChild.
QAction *MainMenus::item(const QString &name) const {
  // Menus and their items share names; the item is the menu's own action.
  for (QAction *action : m_owner->findChildren<QAction *>(name))
    if (!action->isSeparator()) return action;
  return nullptr;
}

QMenu *MainMenus::menu(const QString &name) const {
  return m_owner->findChild<QMenu *>(name);
}

// The pointers were gathered once, at the end of the constructor. They stay valid because the
// elements deleted later are ones added after that. Each name in kOnlineItems must belong to an
// item, since a null entry would be dereferenced here.
void MainMenus::SetOnlineMenus(bool online) {
  for (QAction *action : m_online) action->setEnabled(online);
}

// With no names the submenu is only greyed out and its entries stay as they were. Otherwise the
// list is cut back to element 0 and grown again: for three names, element 0 is reused and two are
// added, so list index and name index agree.
void MainMenus::FillSwitchUser(const QStringList &names, const QString &myNick) {
  QAction *switchusers = item(QStringLiteral("switchusers"));
  if (names.isEmpty()) {
    switchusers->setEnabled(false);
    return;
  }
  switchusers->setEnabled(true);
  while (m_nickswitch.size() > 1) delete m_nickswitch.takeLast();
  QMenu *sub = menu(QStringLiteral("switchusers"));
  for (int i = 0; i < names.size(); ++i) {
    if (i > 0) {
      QAction *element = add(sub, "nickswitch", QString());
      connect(element, &QAction::triggered, this,
              [this, element] { Q_EMIT switchUserChosen(element->data().toString()); });
      m_nickswitch.append(element);
    }
    QAction *element = m_nickswitch.at(i);
    QString caption = QStringLiteral("Switch to: ") + names.at(i);
    // Only the caption is escaped, so that "&" does not become a shortcut mark. The name "A&B"
    // shows as "Switch to: A&&B" in the text, while data() keeps "A&B" for the signal.
    element->setText(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
    element->setData(names.at(i));
    element->setVisible(true);
  }
  QAction *current = item(QStringLiteral("currentnick"));
  QString caption = QStringLiteral("Current: ") + myNick;
  current->setText(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
  current->setEnabled(false);
}

// Grows the list until `index` exists: with only element 0 present, index 2 makes two elements.
// New ones have no text until the caller sets it.
QAction *MainMenus::awayElement(int index) {
  while (m_awaydat.size() <= index) {
    QMenu *away = menu(QStringLiteral("awaymessage"));
    // New elements go after the last one, before the separator and the edit item.
    auto *element = new QAction(away);
    element->setObjectName(QStringLiteral("awaydat"));
    away->insertAction(away->findChild<QAction *>(QStringLiteral("dfasdf354")), element);
    m_awaydat.append(element);
  }
  return m_awaydat.at(index);
}

void MainMenus::SetAwayItems(const QList<AwayMessage> &messages) {
  for (int i = 0; i < messages.size(); ++i) {
    // Element 0 is the fixed "Be Right Back.." entry, so message 0 goes to element 1, message 1 to
    // element 2, and so on.
    QAction *element = awayElement(i + 1);
    QString caption = messages[i].title;
    element->setText(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
    element->setData(messages[i].text);
    element->setVisible(true);
  }
  // SetAwayMode(true) hides this element, and SetAwayMode(false) does not bring it back.
  m_awaydat.first()->setVisible(true);
}

// Going away deletes the message elements and hides element 0. Coming back restores only the first
// item's text and the separator; the caller follows with SetAwayItems to fill the list again.
void MainMenus::SetAwayMode(bool away) {
  item(QStringLiteral("newaway"))
      ->setText(away ? QStringLiteral("Set Yourself &Back..") : QStringLiteral("&New Away Message.."));
  // Looked up directly because item() passes over separators.
  menu(QStringLiteral("awaymessage"))->findChild<QAction *>(QStringLiteral("spacer"))->setVisible(!away);
  if (!away) return;
  while (m_awaydat.size() > 1) delete m_awaydat.takeLast();
  // Hidden rather than deleted, as the list must keep an element 0 for first() and for the
  // numbering in SetAwayItems.
  m_awaydat.first()->setVisible(false);
}
