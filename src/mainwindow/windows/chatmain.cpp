/*
 * Runs the main window: the buddy tree between two status bars, the session clock, the toolbar,
 * the ads pane, the menus and the answers to tray clicks. registerWith ties server messages to the
 * panels and to the buddy model m_buddies, whose groups and buddies match tree nodes through
 * m_items. The widgets on the surface have no layout object; ResizeIT places them by sums. An
 * event filter on them, on the tree and on tool windows takes the buddy tooltip down and notices
 * tool windows closing. The window outlives its close box: closing hides it to the tray or
 * minimises it.
 */
#include "mainwindow/windows/chatmain.h"

#include "connection/dispatcher.h"
#include "connection/inbuddies.h"
#include "connection/insession.h"
#include "connection/savedaccounts.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/magnetichook.h"
#include "foundation/session.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/windows/adspane.h"
#include "mainwindow/windows/chatbuddylisttooltip.h"
#include "mainwindow/windows/mainmenus.h"
#include "mainwindow/windows/maintoolbar.h"
#include "mainwindow/menumodel.h"
#include "foundation/windows/themecolor.h"
#include "mainwindow/windows/statuspanels.h"
#include "mainwindow/traydecision.h"
#include "foundation/twips.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>

namespace {

// These sizes are in twips. ResizeIT adds and subtracts in twips and converts with px() only when
// it sets a geometry, so rounding errors do not add up.
constexpr int kTreeTop = 285;
constexpr int kBarHeight = 270;
constexpr int kToolbarHeight = 330;
constexpr int kAdsHeight = 1305;
constexpr int kLabelHeight = 195;

constexpr int px(int value) {
  return twips::toPixels(value);
}

}  // namespace

ChatMain::ChatMain(Session *session, ChatSettings *settings, MainTray *tray, QWidget *parent)
    : QMainWindow(parent), m_session(session), m_settings(settings), m_tray(tray) {
  setObjectName(QStringLiteral("ChatMain"));
  setWindowTitle(QStringLiteral("Tavemo Client."));
  setWindowIcon(QIcon(QStringLiteral(":/tray/state4.png")));
  setMinimumSize(150, 175);
  resize(px(3900), px(7200));

  // Only a tray made here is owned and connected here. One passed in stays the caller's, who also
  // has to bring its clicks to TrayLeftDown and TrayRightUp.
  if (!m_tray) {
    m_ownTray = std::make_unique<MainTray>();
    m_tray = m_ownTray.get();
    connect(m_tray, &MainTray::leftDown, this, &ChatMain::TrayLeftDown);
    connect(m_tray, &MainTray::rightUp, this, &ChatMain::TrayRightUp);
  }

  m_menus = new MainMenus(menuBar(), this);
  connect(m_menus, &MainMenus::switchUserChosen, this, &ChatMain::switchUserRequested);
  // The surface and the tree have to exist before the connect calls and before DoSkin, which use
  // their widgets without checking them.
  buildSurface();
  buildBuddyTree();
  connectMenus();
  connectBuddyMenus();
  connectToolbar();

  if (m_settings) ApplyTransparency(this, *m_settings);
  // The main window is a parent in the snapping, glued to no other window.
  Magnet()->AddWindow(this);
  DoSkin();
  RestoreFormPos(this, false);
}

ChatMain::~ChatMain() {
  // Members are destroyed only after this body, so the hook is still there to be told; it must not
  // keep a window that is going away.
  if (m_magnet) m_magnet->RemoveWindow(this);
}

void ChatMain::buildSurface() {
  m_surface = new QWidget(this);
  m_surface->setObjectName(QStringLiteral("surface"));
  m_surface->setAutoFillBackground(true);
  setCentralWidget(m_surface);

  // Panels count from 1 in the order given here, so ShowOnlineCount writes panel 1 and
  // SetInboxPanel panel 2.
  m_topBar = new StatusPanels({QStringLiteral("Online: 0"), QStringLiteral("Inbox: 0")}, m_surface);
  m_topBar->setObjectName(QStringLiteral("StatusBar2"));
  connect(m_topBar, &StatusPanels::released, this, [this] { openMailPage(); });
  m_bottomBar = new StatusPanels({QStringLiteral("Tavemo Score: 0")}, m_surface);
  m_bottomBar->setObjectName(QStringLiteral("StatusBar1"));
  m_bottomBar->panel(1)->setToolTip(QStringLiteral("Whats This?"));

  m_tree = new QTreeWidget(m_surface);
  m_tree->setObjectName(QStringLiteral("TreeView1"));
  m_tree->setHeaderHidden(true);
  m_tree->setRootIsDecorated(true);

  QFont verdana(QStringLiteral("Verdana"));
  verdana.setPointSize(8);
  QFont bold = verdana;
  bold.setBold(true);
  m_clockCaption = new QLabel(QStringLiteral("Session Duration:"), m_surface);
  m_clockCaption->setObjectName(QStringLiteral("Label1"));
  m_clockCaption->setFont(bold);
  m_clockCaption->setAlignment(Qt::AlignCenter);
  m_clock = new QLabel(QStringLiteral("00:00:00:00"), m_surface);
  m_clock->setObjectName(QStringLiteral("Label4"));
  m_clock->setFont(verdana);
  m_clock->setAlignment(Qt::AlignCenter);

  // The ads pane is made when it is first shown or loaded (adsPane()).
  m_adTimer.setSingleShot(true);
  // The advert is read from the session when the timer fires, not when it is started, so text that
  // arrives in between is used.
  connect(&m_adTimer, &QTimer::timeout, this,
          [this] { adsPane()->navigate(m_session ? m_session->AdHtml : QString()); });

  m_toolbar = new MainToolbar(m_surface);

  for (QWidget *w : {static_cast<QWidget *>(m_surface), static_cast<QWidget *>(m_topBar),
                     static_cast<QWidget *>(m_bottomBar), static_cast<QWidget *>(m_clockCaption),
                     static_cast<QWidget *>(m_clock), static_cast<QWidget *>(m_toolbar)}) {
    // Without tracking, moves come only with a button held. The filter needs the plain ones to
    // hide the tooltip when the pointer is over these widgets.
    w->setMouseTracking(true);
    w->installEventFilter(this);
  }
}

MagneticHook *ChatMain::Magnet() {
  if (!m_magnet) m_magnet = std::make_unique<MagneticHook>();
  return m_magnet.get();
}

// No session counts as logged out, and myNick() is then empty, so callers need no check of their
// own.
bool ChatMain::loggedIn() const {
  return m_session && m_session->LoggedIn;
}

QString ChatMain::myNick() const {
  return m_session ? m_session->MyNick : QString();
}

bool ChatMain::send(const OutMessage &message) {
  // False means either that no sender is set or that the sender did not take the message; callers
  // cannot tell the two apart.
  return m_sender && m_sender->SendPacket(message);
}

// The handlers capture this window, so it has to live as long as the dispatcher may call them. The
// roster and status handlers also return what Failure::keptOut makes of the model's result, which
// reports entries left out.
void ChatMain::registerWith(Dispatcher &dispatcher) {
  dispatcher.on<in::SessionOnlineCount>([this](const in::SessionOnlineCount &m) { ShowOnlineCount(m.text); });
  dispatcher.on<in::AccountScore>([this](const in::AccountScore &m) { ShowScore(m.text); });
  dispatcher.on<in::BuddyRoster>([this](const in::BuddyRoster &m) {
    return Failure::keptOut(m_buddies.LoadBuddyList(m), buddy::GroupsLeftOutText);
  });
  dispatcher.on<in::BuddyStatusChanged>([this](const in::BuddyStatusChanged &m) {
    return Failure::keptOut(m_buddies.ApplyStatus(m), buddy::LeftOutText);
  });
  dispatcher.on<in::AwayChanged>([this](const in::AwayChanged &m) { AwayChanged(m); });
}

// --- window ---

void ChatMain::SetMainTitle() {
  // "[*]" in a title is the modified mark; a nick shows it as typed.
  setWindowTitle(QString(myNick()).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")) +
                 QStringLiteral("'s Buddylist"));
}

// Stacks the widgets from the bottom up: status bar, toolbar, ads, clock, caption, and the tree in
// what remains. `t` is the height the toolbar takes and `b` that of toolbar and ads together; a
// hidden one counts as 0.
void ChatMain::ResizeIT() {
  hideBuddyTooltip();
  const int sw = twips::fromPixels(m_surface->width());
  const int sh = twips::fromPixels(m_surface->height());
  // Docked bars follow the window by themselves.
  m_topBar->setGeometry(0, 0, m_surface->width(), px(kBarHeight));
  m_bottomBar->setGeometry(0, px(sh - kBarHeight), m_surface->width(), px(kBarHeight));

  // isHidden() tells the toolbar's own state. isVisible() would be false for every child while the
  // main window itself is not shown.
  const bool toolbarShown = !m_toolbar->isHidden();
  const int t = toolbarShown ? kToolbarHeight : 0;
  if (toolbarShown)
    m_toolbar->setGeometry(0, px(sh - kToolbarHeight - kBarHeight - 7), px(sw + 10), px(kToolbarHeight));
  int b = t;
  if (m_ads && !m_ads->isHidden()) {
    // With both shown b is 1305 + 330 = 1635, and everything above the ads moves up by that much.
    b = kAdsHeight + t;
    m_ads->setGeometry(0, px(sh - 1575 - t), m_surface->width(), px(kAdsHeight));
  }
  // A height the window is too small for is skipped; the control stays.
  const int treeHeight = sh - 1000 - b;
  // On a surface 7200 twips high with b at 1635 the tree gets 7200 - 1000 - 1635 = 4565. It then
  // ends at 285 + 4565 = 4850, just above the caption at 7200 - 685 - 1635 = 4880.
  if (treeHeight >= 0) m_tree->setGeometry(1, px(kTreeTop), m_surface->width() - 1, px(treeHeight));
  if (sh - 685 - b >= 0)
    m_clockCaption->setGeometry(0, px(sh - 685 - b), m_surface->width(), px(kLabelHeight));
  if (sh - 515 - b >= 0) m_clock->setGeometry(0, px(sh - 515 - b), m_surface->width(), px(kLabelHeight));
}

void ChatMain::resizeEvent(QResizeEvent *event) {
  QMainWindow::resizeEvent(event);
  ResizeIT();
}

void ChatMain::DoSkin() {
  const ColorScheme scheme = m_settings ? m_settings->colors : ColorScheme();
  const QColor back = ThemeColor(scheme.ChatBackColor);
  // Starting from the widget's own palette changes this one colour and keeps the others.
  QPalette treePalette = m_tree->palette();
  treePalette.setColor(QPalette::Base, back);
  m_tree->setPalette(treePalette);
  QPalette surfacePalette = m_surface->palette();
  surfacePalette.setColor(QPalette::Window, ThemeColor(scheme.PanelColor));
  m_surface->setPalette(surfacePalette);
  for (QLabel *label : {m_clockCaption, m_clock}) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, ThemeColor(scheme.TitleTextColor));
    label->setPalette(p);
  }
  // Buddies reported not idle settle; every node takes the colour of its
  // tint, so a presence keeps its colour and the rest follow the theme.
  m_buddies.ApplyTheme();
  for (const auto &group : m_buddies.groups()) {
    // An id without a node gives null and is passed over, so the model may hold entries the tree
    // does not show.
    if (QTreeWidgetItem *item = m_items.value(group->id))
      item->setForeground(0, tintColour(BuddyModel::Tint::Body));
    for (const auto &buddy : group->children)
      if (QTreeWidgetItem *item = m_items.value(buddy->id)) item->setForeground(0, tintColour(buddy->tint));
  }
}

void ChatMain::hideBuddyTooltip() {
  if (m_buddyTooltip) m_buddyTooltip->hide();
}

bool ChatMain::eventFilter(QObject *watched, QEvent *event) {
  // Moves over the tree go to onTreeMouseMove, and the early return keeps them from the hiding
  // below, which is for moves over the other widgets.
  if (watched == m_tree->viewport()) {
    if (event->type() == QEvent::MouseMove)
      onTreeMouseMove(static_cast<QMouseEvent *>(event)->position().toPoint());
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
      onTreeRightUp();
    // Out of the tree, onto another part of the window or off it altogether:
    // a tooltip left behind would float over other windows.
    if (event->type() == QEvent::Leave) hideBuddyTooltip();
    return QMainWindow::eventFilter(watched, event);
  }
  if (event->type() == QEvent::MouseMove && watched->isWidgetType()) hideBuddyTooltip();
  // Minimising a tool window can send it a Hide event as well; such a window is still open and
  // must not be reported as closed.
  const bool minimised = watched->isWidgetType() && static_cast<QWidget *>(watched)->isMinimized();
  if ((event->type() == QEvent::Hide && !minimised) || event->type() == QEvent::Close) {
    // The windows are stored under their names, so the name is found by searching for the window.
    // One closing can bring both Close and Hide, so toolWindowClosed has to bear being called
    // twice.
    for (auto it = m_toolWindows.cbegin(); it != m_toolWindows.cend(); ++it)
      if (it.value() == watched) toolWindowClosed(it.key());
  }
  return QMainWindow::eventFilter(watched, event);
}

void ChatMain::hideToTray(int picture) {
  m_trayHiding.hideMinimised();
  ShowTrayImage(picture);
}

// show(), hide() and showMinimized() all end here, so the tray state and the tooltip follow
// whichever way the window appears or goes.
void ChatMain::setVisible(bool visible) {
  if (visible) m_trayHiding.showing();
  if (!visible) hideBuddyTooltip();
  QMainWindow::setVisible(visible);
}

void ChatMain::closeEvent(QCloseEvent *event) {
  // The main window is never unloaded during the run.
  event->ignore();
  // An event is spontaneous when it comes from the window system, as with the close box; close()
  // called in code gives one that is not.
  if (!event->spontaneous()) {
    // Closed by the program itself: keep the placement; the window goes out of sight.
    SaveFormPos(this);
    hide();
    return;
  }
  SaveFormPos(this);
  if (tray().trayAvailable())
    hideToTray(3);
  else
    showMinimized();  // with no tray to come back from, hiding would lose the window
}

void ChatMain::changeEvent(QEvent *event) {
  QMainWindow::changeEvent(event);
  // The tooltip belongs to the window the member is working in.
  if ((event->type() == QEvent::ActivationChange && !isActiveWindow()) ||
      (event->type() == QEvent::WindowStateChange && isMinimized()))
    hideBuddyTooltip();
  // With no tray a minimised window simply stays minimised, where the member can reach it.
  if (event->type() != QEvent::WindowStateChange || !isMinimized() || !tray().trayAvailable()) return;
  // Minimising hides to the tray; the window comes back in its normal state.
  QTimer::singleShot(0, this, [this] {
    // This runs from the event loop, once the state change is over. The window may have been
    // restored by then, so its state is asked again.
    if (isMinimized()) hideToTray(loggedIn() ? 3 : 1);
  });
}

// --- tray ---

void ChatMain::TrayLeftDown() {
  QWidget *registration = m_peers ? m_peers->visibleRegistration() : nullptr;
  QWidget *login = nullptr;
  if (!loggedIn() && m_peers) login = m_peers->loginWindow();
  // The click concerns this window once logged in and the login window before that. It is null
  // when there is no login window to be had.
  QWidget *target = loggedIn() ? static_cast<QWidget *>(this) : login;

  // The facts are gathered here and tray::DecideLeftClick chooses; the rest of the method only
  // carries the choice out.
  tray::ClickState state;
  state.registerVisible = registration != nullptr;
  state.loggedIn = loggedIn();
  state.targetVisible = target && target->isVisible();
  // winId() creates the native window if the target has none yet, so a handle exists even before
  // the first showing.
  state.targetHandle = target ? QString::number(target->winId()) : QString();
  state.lastActive = m_tray->lastActive();
  const tray::ClickAction action = tray::DecideLeftClick(state);

  QWidget *window = action.target == tray::Target::Register ? registration : target;
  if (!window) return;
  switch (action.step) {
    case tray::Step::Activate:
      window->raise();
      window->activateWindow();
      break;
    case tray::Step::Hide:
      window->activateWindow();
      window->hide();
      break;
    case tray::Step::Show:
      window->show();
      window->raise();
      window->activateWindow();
      break;
  }
  // Picture 0 means the tray icon stays as it is.
  if (action.picture) ShowTrayImage(action.picture);
}

void ChatMain::TrayRightUp() {
  // popup() returns at once, so the tray's signal is not held up while the menu is open.
  tavemoMenu()->popup(QCursor::pos());
}

// --- menus ---

QMenu *ChatMain::tavemoMenu() const {
  return m_menus->tavemo();
}

QAction *ChatMain::item(const QString &name) const {
  // Callers in this class use the result unchecked, so each name they pass has to be one that
  // MainMenus knows.
  return m_menus->item(name);
}

void ChatMain::SetOnlineMenus(bool online) {
  m_menus->SetOnlineMenus(online);
}

void ChatMain::FillSwitchUserMenu() {
  const QString stored = SavedAccountList::storedText();
  m_menus->FillSwitchUser(menus::SwitchUserNames(stored, myNick()), myNick());
}

void ChatMain::EnableGameMenu() {
  item(QStringLiteral("texasholdem"))->setEnabled(true);
}

void ChatMain::ApplyMenuSettings(bool showAds, bool showTools) {
  item(QStringLiteral("showads"))->setChecked(showAds);
  item(QStringLiteral("mnuToolbar"))->setChecked(showTools);
  m_toolbar->setVisible(showTools);
  // Whether the toolbar is shown enters the sums of ResizeIT, so the widgets are placed again.
  ResizeIT();
}

void ChatMain::SetPlaySoundsMark(bool on) {
  item(QStringLiteral("playsounds"))->setChecked(on);
}

void ChatMain::BuildAwayMenus(const QList<AwayMessage> &messages) {
  QMenu *dropDown = m_toolbar->awayDropDown();
  // The drop-down is filled from nothing each time, which also clears away the "back" entry of the
  // away state.
  dropDown->clear();
  MainToolbar::addItem(dropDown, QStringLiteral("new"), QStringLiteral("&New Away Message.."));
  MainToolbar::addItem(dropDown, QStringLiteral("spc1"), QStringLiteral("-"));
  for (const AwayMessage &message : messages) {
    // Names follow the position counted from 1. "new" and the separator come first, so the first
    // message is "awy3".
    const int position = static_cast<int>(dropDown->actions().size()) + 1;
    // The leading "&" is ours; the member's own "&" must show, not underline.
    QString caption =
        QStringLiteral("&") + QString(message.title).replace(QLatin1Char('&'), QStringLiteral("&&"));
    // A title "R&D" becomes the caption "&R&&D", shown as R&D with the R as its access key. The
    // message text travels in the action's data, so choosing the entry needs no lookup by title.
    MainToolbar::addItem(dropDown, QStringLiteral("awy%1").arg(position), caption)->setData(message.text);
  }
  MainToolbar::addItem(dropDown, QStringLiteral("spc2"), QStringLiteral("-"));
  MainToolbar::addItem(dropDown, QStringLiteral("edt"), QStringLiteral("&Edit Away Messages.."));
  m_menus->SetAwayItems(messages);
}

void ChatMain::ShowAwayState(bool away) {
  const QList<AwayMessage> messages = m_settings ? m_settings->AwayMessages : QList<AwayMessage>();
  if (away) {
    // While away the drop-down offers the way back instead of the messages. BuildAwayMenus puts
    // them back when the member returns.
    m_menus->SetAwayMode(true);
    QMenu *dropDown = m_toolbar->awayDropDown();
    dropDown->clear();
    MainToolbar::addItem(dropDown, QStringLiteral("bak"), QStringLiteral("Set Yourself &Back.."));
    MainToolbar::addItem(dropDown, QStringLiteral("spc2"), QStringLiteral("-"));
    MainToolbar::addItem(dropDown, QStringLiteral("edt"), QStringLiteral("&Edit Away Messages.."));
    m_toolbar->setButtonPicture(4, QStringLiteral("away"));
    return;
  }
  m_menus->SetAwayMode(false);
  BuildAwayMenus(messages);
  m_toolbar->setButtonPicture(4, QStringLiteral("active"));
}

void ChatMain::RestoreAwayMenus() {
  // Touches the menus only; the toolbar's drop-down and button picture are left to ShowAwayState.
  m_menus->SetAwayMode(false);
  m_menus->SetAwayItems(m_settings ? m_settings->AwayMessages : QList<AwayMessage>());
}

// --- ads pane ---

AdsPane *ChatMain::adsPane() {
  if (!m_ads) {
    m_ads = new AdsPane(m_surface);
    // In ResizeIT the ads end at sh - 600 and the toolbar starts at sh - 607, so they overlap a
    // little; the toolbar has to lie on top.
    m_ads->stackUnder(m_toolbar);
    connect(m_ads, &QTextBrowser::highlighted, this, [this] { hideBuddyTooltip(); });
    m_ads->navigate(ads::kLoadingText);
    // Hidden explicitly, because a child not hidden this way would appear together with the
    // surface when that is first shown.
    m_ads->hide();
  }
  return m_ads;
}

void ChatMain::ApplyAdsState() {
  QAction *showads = item(QStringLiteral("showads"));
  // A disabled item leaves the member no choice, so the ads are marked as shown whatever the mark
  // was.
  if (!showads->isEnabled()) showads->setChecked(true);
  // Showing creates the pane if need be; hiding looks at m_ads directly, so no pane is made just
  // to be hidden.
  if (showads->isChecked())
    adsPane()->show();
  else if (m_ads)
    m_ads->hide();
}

void ChatMain::EnableAdsMenu(bool allowed) {
  item(QStringLiteral("showads"))->setEnabled(allowed);
}

void ChatMain::ShowAdsOnce() {
  // Starting a running timer begins the wait anew, so several calls in a row load the advert once.
  m_adTimer.start(Clock::interval(1));
}

// --- status bars and clock ---

void ChatMain::ShowOnlineCount(const QString &text) {
  m_topBar->setPanelText(1, menus::OnlineText(text));
}

void ChatMain::ShowScore(const QString &text) {
  m_bottomBar->setPanelText(1, menus::ScoreText(text));
}

void ChatMain::SetInboxPanel(int count) {
  m_topBar->setPanelText(2, menus::InboxText(count));
}

QString ChatMain::onlinePanel() const {
  return m_topBar->panelText(1);
}

QString ChatMain::inboxPanel() const {
  return m_topBar->panelText(2);
}

QString ChatMain::scorePanel() const {
  return m_bottomBar->panelText(1);
}

void ChatMain::SetClockText(const QString &text) {
  m_clock->setText(text);
}

void ChatMain::StopOnlineClock() {
  // Resets the shown time only; the counting is done by whoever calls SetClockText.
  m_clock->setText(QStringLiteral("00:00:00:00"));
}

QString ChatMain::clockText() const {
  return m_clock->text();
}

void ChatMain::ShowMailCount(int count) {
  const QString read = QStringLiteral("&Read Messages (%1)..").arg(count);
  item(QStringLiteral("readmessages"))->setText(read);
  SetInboxPanel(count);
  // The entry is looked up by object name each time and skipped when the drop-down has none.
  if (QAction *red = m_toolbar->mailDropDown()->findChild<QAction *>(QStringLiteral("red")))
    red->setText(read);
  m_toolbar->setButtonPicture(1, count > 0 ? QStringLiteral("mailfull") : QStringLiteral("mailempty"));
}

// --- smileys ---

void ChatMain::AddSmileyImage(const QString &path) {
  // The file is read now and made a picture when first shown: the list is
  // filled before the login window, the pictures show only in rooms.
  QFile file(path);
  // A file that cannot be read still takes its place with no bytes, so the numbers of the smileys
  // after it do not shift.
  m_smileys.append({path.isEmpty() || !file.open(QIODevice::ReadOnly) ? QByteArray() : file.readAll(), {}});
}

QPixmap ChatMain::smileyImage(int n) const {
  // Smileys count from 1: n = 1 is m_smileys[0]. A number outside the list gives a null pixmap.
  if (n < 1 || n > m_smileys.size()) return {};
  Smiley &smiley = m_smileys[n - 1];
  // Each file is decoded once, at first use, and its bytes are then dropped. Bytes that make no
  // picture leave a null pixmap, which is kept as well, so they are not tried again.
  if (!smiley.picture) {
    QPixmap picture;
    picture.loadFromData(smiley.file);
    smiley.picture = picture;
    smiley.file.clear();
  }
  return *smiley.picture;
}
