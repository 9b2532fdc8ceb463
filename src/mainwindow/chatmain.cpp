/*
 * Builds the menus and the toolbar once in the constructor and keeps pointers to what later calls
 * enable, fill or tick. The away messages show in two places that BuildAwayMenus() fills together:
 * the submenu under Options, whose actions are kept and reused, and the away button's drop-down,
 * which is emptied and built again. Smiley pictures and the tray picture number are plain state
 * here; setting the tray number also sends it out as a signal.
 */
#include "mainwindow/chatmain.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace {
// A twip is 1/1440 inch, so 15 of them make one pixel at 96 dots per inch.
constexpr int kTwipsPerPixel = 15;
}

ChatMain::ChatMain(QWidget *parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("ChatMain"));
  setWindowTitle(QStringLiteral("Tavemo Chat Service"));
  // 3600 / 15 by 7200 / 15 gives 240 by 480 pixels.
  resize(3600 / kTwipsPerPixel, 7200 / kTwipsPerPixel);

  QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
  QAction *loginoff = addNamed(file, "loginoff", QStringLiteral("&Log Off"));
  QMenu *options = menuBar()->addMenu(QStringLiteral("&Options"));
  m_awayMenu = options->addMenu(QStringLiteral("&Away Message"));
  m_awayMenu->setObjectName(QStringLiteral("awaymessage"));
  m_awayMenu->menuAction()->setObjectName(QStringLiteral("awaymessage"));
  // The list holds the submenu's action, not the menu itself: disabling that action shuts off the
  // whole submenu.
  m_onlineItems << m_awayMenu->menuAction();
  m_onlineItems << addNamed(options, "changepassword", QStringLiteral("Change &Password.."));
  m_onlineItems << addNamed(options, "formatnickname", QStringLiteral("&Format Nickname.."));
  m_onlineItems << addNamed(options, "console", QStringLiteral("&Console.."));
  m_onlineItems << addNamed(options, "editbuddys", QStringLiteral("Edit &Buddies.."));
  m_onlineItems << addNamed(options, "editprofile", QStringLiteral("Edit P&rofile.."));
  // Made first but added last, so that the list runs in the order of menus::kOnlineItems.
  m_onlineItems << loginoff;

  m_newaway = addNamed(m_awayMenu, "newaway", QStringLiteral("&New Away Message.."));
  m_spacer = m_awayMenu->addSeparator();
  m_spacer->setObjectName(QStringLiteral("spacer"));
  QAction *brb = addNamed(m_awayMenu, "awaydat", QStringLiteral("Be Right Back.."));
  brb->setData(QStringLiteral("Be Right Back.."));
  // Must stay element 0: BuildAwayMenus() puts message i into element i + 1 and calls first()
  // without a check.
  m_awaydat << brb;

  m_showads = addNamed(options, "showads", QStringLiteral("Show &Ads"));
  m_showads->setCheckable(true);
  m_mnuToolbar = addNamed(options, "mnuToolbar", QStringLiteral("Show &Toolbar"));
  m_mnuToolbar->setCheckable(true);
  m_playsounds = addNamed(options, "playsounds", QStringLiteral("Play &Sounds"));
  m_playsounds->setCheckable(true);

  m_toolbar = addToolBar(QStringLiteral("Toolbar1"));
  m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
  m_awayDropDown = new QMenu(this);
  m_awayDropDown->setObjectName(QStringLiteral("awayDropDown"));
  auto *awayButton = new QToolButton(this);
  awayButton->setObjectName(QStringLiteral("awayButton"));
  awayButton->setText(QStringLiteral("Away"));
  awayButton->setMenu(m_awayDropDown);
  awayButton->setPopupMode(QToolButton::MenuButtonPopup);
  m_toolbar->addWidget(awayButton);
}

// The menu owns the new action. The name need not be unique: the submenu's away items are all
// called "awaydat".
QAction *ChatMain::addNamed(QMenu *menu, const char *name, const QString &text) {
  QAction *action = menu->addAction(text);
  action->setObjectName(QLatin1String(name));
  return action;
}

void ChatMain::SetOnlineMenus(bool online) {
  for (QAction *item : m_onlineItems) item->setEnabled(online);
}

void ChatMain::ShowTrayImage(int image) {
  m_trayImage = image;
  Q_EMIT trayImageChanged(image);
}

void ChatMain::AddSmileyImage(const QString &path) {
  m_smileys.append(QPixmap(path));
}

// Image 1 is element 0 of the list; 0, a negative number or one past the end gives a null pixmap.
QPixmap ChatMain::smileyImage(int n) const {
  return n >= 1 && n <= m_smileys.size() ? m_smileys.at(n - 1) : QPixmap();
}

void ChatMain::BuildAwayMenus(const QList<AwayMessage> &messages) {
  m_awayDropDown->clear();
  const auto addItem = [this](const QString &key, const QString &text) {
    QAction *item =
        text == QLatin1String("-") ? m_awayDropDown->addSeparator() : m_awayDropDown->addAction(text);
    item->setObjectName(key);
    return item;
  };
  addItem(QStringLiteral("new"), QStringLiteral("&New Away Message.."));
  addItem(QStringLiteral("spc1"), QStringLiteral("-"));
  for (int i = 0; i < messages.size(); ++i) {
    // With only "Be Right Back.." there, the size is 1 and message 0 needs element 1, so an action
    // is made; a later call finds it and just changes its text.
    if (m_awaydat.size() <= i + 1) {
      QAction *element = addNamed(m_awayMenu, "awaydat", QString());
      m_awaydat << element;
    }
    QAction *element = m_awaydat.at(i + 1);
    element->setText(messages[i].title);
    element->setData(messages[i].text);
    element->setVisible(true);
    // "new" and "spc1" are already in the drop-down, so the first message becomes "awy3" and the
    // second "awy4".
    const int position = m_awayDropDown->actions().size() + 1;
    // The "&" makes the title's first letter its shortcut; it also turns a title of "-" into "&-",
    // which addItem does not take for a separator.
    addItem(QStringLiteral("awy%1").arg(position), QStringLiteral("&") + messages[i].title)
        ->setData(messages[i].text);
  }
  addItem(QStringLiteral("spc2"), QStringLiteral("-"));
  addItem(QStringLiteral("edt"), QStringLiteral("&Edit Away Messages.."));
  m_awaydat.first()->setVisible(true);
}

void ChatMain::ApplyMenuSettings(bool showAds, bool showTools) {
  m_showads->setChecked(showAds);
  m_mnuToolbar->setChecked(showTools);
  m_toolbar->setVisible(m_mnuToolbar->isChecked());
}

// setChecked() emits toggled() but not triggered(), so a handler on triggered() hears the user's
// clicks and not this call.
void ChatMain::SetPlaySoundsMark(bool on) {
  m_playsounds->setChecked(on);
}

void ChatMain::closeEvent(QCloseEvent *event) {
  // Ignoring the event refuses the close, so the window object and its menus live on behind
  // hide().
  event->ignore();
  hide();
}
