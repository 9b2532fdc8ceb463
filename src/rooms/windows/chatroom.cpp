#include "rooms/windows/chatroom.h"

#include "connection/floodmeters.h"
#include "connection/inrooms.h"
#include "connection/outrooms.h"
#include "connection/outsession.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/session.h"
#include "foundation/twips.h"
#include "foundation/utilities.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/magnetichook.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/plaintext.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/windows/servicewidgets.h"
#include "rooms/chatline.h"
#include "rooms/joinrequests.h"
#include "rooms/roomhooks.h"
#include "rooms/windows/chatview.h"
#include "rooms/windows/clearpages.h"
#include "rooms/windows/roompictures.h"
#include "rooms/windows/roomusersmodel.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

using servicewidgets::button;
using servicewidgets::label;
using servicewidgets::panel;

namespace {

int px(int twips) {
  return twips::toPixels(twips);
}

// A layout step whose size comes out negative leaves its control as it was.
void place(QWidget *w, int left, int top, int width, int height) {
  if (!w || width < 0 || height < 0) return;
  w->setGeometry(px(left), px(top), px(width), px(height));
}

}  // namespace

ChatRoom::ChatRoom(const Services &services, QWidget *parent) : QWidget(parent, Qt::Window), m_s(services) {
  setObjectName(QStringLiteral("ChatRoom"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Channel View."));
  resize(px(10200), px(7200));
  buildSurface();
  buildViewMenu();
  buildUserMenu();

  // Load: transparency, snapping glued to the main window, the meter's
  // limit, the placement, the theme.
  if (m_s.settings) ApplyTransparency(this, *m_s.settings);
  if (m_s.magnet) m_s.magnet->AddWindow(this, m_s.magnetParent);
  m_meter = new FloodMeter(m_s.session ? m_s.session->FloodLimit : 0, this);
  // A bar with no range would show itself busy: a limit of 0 shows empty.
  connect(m_meter, &FloodMeter::changed, this, [this](int value, int maximum) {
    m_floodBar->setRange(0, std::max(1, maximum));
    m_floodBar->setValue(value);
  });
  m_floodBar->setRange(0, std::max(1, m_meter->maximum()));
  m_floodBar->setValue(0);
  if (m_s.floodMeters) m_s.floodMeters->add(m_meter);
  RestoreFormPosBeside(this, m_s.magnetParent);
  DoSkin();
}

ChatRoom::~ChatRoom() = default;

void ChatRoom::buildSurface() {
  m_strip = new QTabBar(this);
  m_strip->setObjectName(QStringLiteral("TabStrip1"));
  m_strip->setToolTip(QStringLiteral("Select a Channel... (Right click for more options.)"));
  m_strip->setExpanding(false);
  m_strip->setDrawBase(false);
  m_strip->addTab(QString());  // the design tab, until a room takes it over
  m_strip->installEventFilter(this);
  connect(m_strip, &QTabBar::currentChanged, this, [this](int position) {
    if (m_switching || position < 0) return;
    m_tabs.select(position);
    ClickIt();
  });

  m_close = new QToolButton(this);
  m_close->setObjectName(QStringLiteral("Image6"));
  m_close->setIcon(roompictures::close());
  m_close->setAutoRaise(true);
  m_close->setToolTip(QStringLiteral("Leave Channel"));
  connect(m_close, &QToolButton::clicked, this, &ChatRoom::LeaveRoom);

  m_frame = panel(this, "Picture1");
  m_topBand = panel(m_frame, "Picture2");
  m_bottomBand = panel(m_frame, "Picture3");
  m_title = label(m_topBand, "Label7", QStringLiteral("Channel View."));
  QFont heading = m_title->font();
  heading.setBold(true);
  m_title->setFont(heading);
  m_floodBar = new QProgressBar(m_topBand);
  m_floodBar->setObjectName(QStringLiteral("Flooder"));
  m_floodBar->setToolTip(QStringLiteral("Rate Limit.."));
  Skin::meter(m_floodBar);
  m_leave = button(m_topBand, "XPButton2", QStringLiteral("Leave"));
  m_leave->setToolTip(QStringLiteral("Leave Channel"));
  m_clear = button(m_topBand, "XPButton1", QStringLiteral("Clear"));
  m_clear->setToolTip(QStringLiteral("Clear chat window.."));
  m_send = button(m_frame, "XPButton4", QStringLiteral("Send"));
  m_send->setToolTip(QStringLiteral("Click here to send message."));
  m_smiley = new QToolButton(m_frame);
  m_smiley->setObjectName(QStringLiteral("Image5"));
  m_smiley->setIcon(roompictures::smiley());
  m_smiley->setAutoRaise(true);
  m_smiley->setToolTip(QStringLiteral("Smileys"));
  connect(m_leave, &QPushButton::clicked, this, &ChatRoom::LeaveRoom);
  connect(m_clear, &QPushButton::clicked, this, &ChatRoom::ClearView);
  connect(m_send, &QPushButton::clicked, this, &ChatRoom::Send);
  connect(m_smiley, &QToolButton::clicked, this, [this] {
    const RoomTab *tab = m_tabs.selectedTab();
    if (!tab || !tab->isRoom() || !m_s.hooks || !m_s.hooks->openSmileyPicker) return;
    const QPoint at = geometry().topLeft() + m_frame->pos() + m_send->pos() - QPoint(px(5250), px(3405));
    m_s.hooks->openSmileyPicker(tab->caption, tab->index, at);
  });

  m_status = new QStatusBar(this);
  m_status->setObjectName(QStringLiteral("StatusBar1"));
  m_status->setSizeGripEnabled(true);
  m_channelPanel = label(m_status, "Panel1", roomstatus::ChannelPanel(QString()));
  m_usersPanel = label(m_status, "Panel2", roomstatus::UsersPanel(0));
  m_status->addWidget(m_channelPanel, 1);
  m_status->addWidget(m_usersPanel, 1);
  m_status->installEventFilter(this);
  m_channelPanel->installEventFilter(this);
  m_usersPanel->installEventFilter(this);

  servicewidgets::setWindowPicture(this, m_topBand);
}

ChatRoom::RoomPage &ChatRoom::makePage(int roomIndex) {
  RoomPage &page = m_pages[roomIndex];
  auto *view = new ChatView(m_frame);
  view->setObjectName(QStringLiteral("WebBrowser1_%1").arg(roomIndex));
  view->setTrimRule(ChatPage::TrimRule::room());
  view->setBudget(m_s.chatBudget);
  Session *session = m_s.session;
  view->setScrollThreshold([session] { return session ? session->ScrollThreshold : 13; });
  view->setToolTip(QStringLiteral("Chat Window"));
  connect(view, &ChatView::linkClicked, this, &ChatRoom::onViewLink);
  connect(view, &ChatView::linkHovered, view,
          [view](const ViewLink &link) { setPlainToolTip(view, RoomViewToolTip(link)); });
  connect(view, &ChatView::contextMenuRequested, this,
          [this](const ViewLink &, const QPoint &at) { popupViewMenu(at, true); });

  auto *users = new QTreeView(m_frame);
  auto *rows = new RoomUsersModel(users);
  users->setModel(rows);
  users->setObjectName(QStringLiteral("ListView1_%1").arg(roomIndex));
  users->setToolTip(QStringLiteral("Select a User..."));
  users->setRootIsDecorated(false);
  // Every row is one line beside a small picture; a list told so finds a
  // row without measuring the rows above it.
  users->setUniformRowHeights(true);
  users->header()->setSectionsClickable(false);
  users->header()->setStretchLastSection(false);
  users->header()->setSectionResizeMode(1, QHeaderView::Stretch);
  users->setColumnWidth(0, 24);
  users->setColumnWidth(2, 40);
  // The member menu pops up when the right button comes up (see
  // onUserListEvent); Qt's own context menu would come on the press.
  users->setContextMenuPolicy(Qt::PreventContextMenu);
  users->setProperty("roomIndex", roomIndex);
  users->installEventFilter(this);
  users->viewport()->installEventFilter(this);
  connect(users, &QTreeView::doubleClicked, this, [this, rows](const QModelIndex &row) {
    const QString nick = rows->nick(row.row());
    if (!nick.isEmpty() && m_s.hooks && m_s.hooks->openPrivate) m_s.hooks->openPrivate(StripNickMarks(nick));
  });

  auto *input = new QLineEdit(m_frame);
  input->setObjectName(QStringLiteral("RichTextBox2_%1").arg(roomIndex));
  input->setToolTip(QStringLiteral("Text To Send"));
  input->setProperty("roomIndex", roomIndex);
  input->installEventFilter(this);

  page = RoomPage{view, users, input, rows};
  for (QWidget *w :
       {static_cast<QWidget *>(view), static_cast<QWidget *>(users), static_cast<QWidget *>(input)})
    w->hide();
  ClearChatBrowser(*view, Skin::schemeOf(m_s.settings));
  skinPage(page);
  return page;
}

void ChatRoom::dropPage(int roomIndex) {
  const RoomPage page = m_pages.take(roomIndex);
  delete page.view.data();
  delete page.users.data();
  delete page.input.data();
}

const ChatRoom::RoomPage *ChatRoom::selectedPage() const {
  const RoomTab *tab = m_tabs.selectedTab();
  if (!tab) return nullptr;
  const auto it = m_pages.constFind(tab->index);
  return it == m_pages.cend() ? nullptr : &*it;
}

// --- lines ---

std::optional<int> ChatRoom::FindRoomTab(const QString &room) const {
  const std::optional<int> position = m_tabs.find(room);
  if (!position) return std::nullopt;
  return m_tabs.at(*position).index;
}

bool ChatRoom::IsSelectedRoom(int roomIndex) const {
  const RoomTab *tab = m_tabs.selectedTab();
  return tab && tab->index == roomIndex;
}

void ChatRoom::SetRoomTabImage(int roomIndex, int image) {
  if (const std::optional<int> position = m_tabs.positionOf(roomIndex)) {
    m_tabs.setImage(*position, image);
    showTabImage(*position);
  }
}

// Only a changed picture is set (the tab keeps the one it shows as its
// data): the tab switch runs at every join, and setting every tab's picture
// there made a burst of joins cost the square of the tab count.
void ChatRoom::showTabImage(int position) {
  const int image = m_tabs.at(position).image;
  if (m_strip->tabData(position) == QVariant(image)) return;
  m_strip->setTabData(position, image);
  m_strip->setTabIcon(position, roompictures::tab(image));
}

void ChatRoom::AddChat(const QString &html, int roomIndex) {
  const auto it = m_pages.constFind(roomIndex);
  if (it != m_pages.cend() && it->view) it->view->appendLine(html);
}

void ChatRoom::AddRoomLine(const QString &room, const QString &label, const ChatText &text, qint64 nickColour,
                           qint64 textColour, bool bold, int fontSize, bool highlight) {
  const ChatLineSettings settings = m_s.settings ? ChatLineSettings::from(*m_s.settings) : ChatLineSettings{};
  ::AddRoomLine(*this, room, label, text, nickColour, textColour, bold, fontSize, highlight, settings);
}

void ChatRoom::AddLine(const RoomLineParts &line) {
  AddRoomLine(line.room, line.label, ChatText(line.text), line.nickColour, line.textColour, line.bold,
              line.fontSize, line.highlight);
}

// --- the server's messages and the session ---

void ChatRoom::OpenRoomTab(const QString &room, Opening opening) {
  // A window the program opens by itself (a rejoin, an on-join command)
  // would otherwise take the keyboard from the window in use: one the
  // member minimised stays so, and in the room window itself, the tab the
  // member types in stays.
  if (opening == Opening::Forward && isMinimized()) showNormal();
  const bool typingHere = opening == Opening::Quiet && isActiveWindow();
  if (opening == Opening::Quiet)
    ShowWithoutKeyboard(this);
  else
    show();
  const RoomTabs::Opened opened = m_tabs.open(room, !typingHere);
  m_switching = true;
  switch (opened.how) {
    case RoomTabs::Opened::How::Existing:
      break;
    case RoomTabs::Opened::How::TookOverDesignTab:
      m_strip->setTabText(opened.position, servicewidgets::caption(room));
      makePage(opened.index);
      break;
    case RoomTabs::Opened::How::Added:
      m_strip->addTab(servicewidgets::caption(room));
      makePage(opened.index);
      break;
  }
  m_strip->setCurrentIndex(m_tabs.selected());
  m_switching = false;
  m_send->setEnabled(true);
  m_smiley->setEnabled(true);
  ClickIt();
  // Whether the window was closed, open or behind another.
  if (opening == Opening::Forward) {
    raise();
    activateWindow();
  }
}

void ChatRoom::ShowRoomMessage(const in::RoomText &message) {
  const QString myNick = m_s.session ? m_s.session->MyNick : QString();
  const QStringList ignore = m_s.settings ? m_s.settings->IgnoreList : QStringList();
  const RoomMessagePlan plan = PlanRoomMessage(message, myNick, ignore, Skin::schemeOf(m_s.settings));
  if (plan.dropped) return;
  if (plan.soundFirst) play(plan.sound);
  AddLine(plan.line);
  if (!plan.soundFirst && plan.sound) play(plan.sound);
}

int ChatRoom::ShowPMInRooms(const QString &nick, const QString &text) {
  int shown = 0;
  for (int i = 0; i < m_tabs.count(); ++i) {
    if (m_tabs.at(i).caption.isEmpty()) continue;
    AddLine(roomnotice::PmInRoom(m_tabs.at(i).caption, nick, text));
    ++shown;
  }
  return shown;
}

int ChatRoom::SetRoomUsers(const QString &room, const QStringList &names) {
  const std::optional<int> position = m_tabs.find(room);
  if (!position) return 0;
  const int leftOut = m_tabs.setUsers(*position, names);
  showUsers(*position);
  if (*position == m_tabs.selected())
    m_usersPanel->setText(roomstatus::UsersPanel(static_cast<int>(m_tabs.at(*position).users.size())));
  return leftOut;
}

// Only the rows that changed are touched: the server sends the whole list at
// every join and leave, and a large room would spend its time making rows
// again. A new list drops the member's selection and keeps his scroll
// position.
void ChatRoom::showUsers(int position) {
  const RoomTab &tab = m_tabs.at(position);
  const auto page = m_pages.find(tab.index);
  if (page == m_pages.end() || !page->users || !page->rows) return;
  page->users->selectionModel()->clear();
  page->rows->show(tab.users);
}

void ChatRoom::SetRoomOff(const QString &room, const QString &notice) {
  const std::optional<int> position = m_tabs.find(room);
  if (!position) return;
  const RoomTab &tab = m_tabs.at(*position);
  AddLine(roomnotice::RoomOff(tab.caption, notice, Skin::schemeOf(m_s.settings)));
  m_tabs.setOff(*position);
  showUsers(*position);
  // The input line stays usable: the member typing in it keeps the
  // keyboard, and a line entered meanwhile is refused aloud (Send).
  if (QTreeView *list = userList(tab.index)) list->setEnabled(false);
}

void ChatRoom::SetRoomsOffline() {
  m_usersPanel->setText(roomstatus::UsersUnknown);
  m_smiley->setEnabled(false);
  m_send->setEnabled(false);
}

void ChatRoom::ScheduleRejoin() {
  for (const RoomTabs::Rejoin &rejoin : m_tabs.rejoinPlan()) {
    AddLine(roomnotice::Rejoining(rejoin.room, rejoin.seconds));
    auto *timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("Timer2"));
    timer->setSingleShot(true);
    const QString room = rejoin.room;
    connect(timer, &QTimer::timeout, this, [this, timer, room] {
      send(out::RoomJoin(room));
      timer->deleteLater();
    });
    timer->start(Clock::interval(rejoin.seconds * 1000));
    m_rejoins.removeAll(nullptr);
    m_rejoins.append(timer);
  }
}

int ChatRoom::pendingRejoins() const {
  int pending = 0;
  for (const QPointer<QTimer> &t : m_rejoins)
    if (t && t->isActive()) ++pending;
  return pending;
}

void ChatRoom::ClickIt() {
  const RoomTab *selected = m_tabs.selectedTab();
  if (!selected) return;
  for (int i = 0; i < m_tabs.count(); ++i) {
    const RoomTab &tab = m_tabs.at(i);
    showTabImage(i);
    const auto it = m_pages.constFind(tab.index);
    if (it == m_pages.cend()) continue;
    const bool shown = i == m_tabs.selected();
    for (QWidget *w : {static_cast<QWidget *>(it->view.data()), static_cast<QWidget *>(it->users.data()),
                       static_cast<QWidget *>(it->input.data())})
      if (w) w->setVisible(shown);
  }
  setWindowTitle(roomstatus::WindowCaption(m_tabs.count(), selected->caption));
  const bool on = selected->state == RoomState::On;
  const RoomPage *page = selectedPage();
  if (page && page->users) page->users->setEnabled(on);
  m_send->setEnabled(on);
  m_smiley->setEnabled(on);
  m_title->setText(selected->caption);
  m_title->adjustSize();
  m_channelPanel->setText(roomstatus::ChannelPanel(selected->caption));
  m_usersPanel->setText(roomstatus::UsersPanel(static_cast<int>(selected->users.size())));
  layoutRoom();
  if (page && page->view) {
    page->view->flush();
    page->view->scrollToEnd();
  }
  if (page && page->input && isVisible()) page->input->setFocus();
}

void ChatRoom::DoSkin() {
  const ColorScheme scheme = Skin::schemeOf(m_s.settings);
  Skin::apply(m_topBand, Skin::Role::TitleBar, scheme);
  Skin::apply(m_title, Skin::Role::TitleText, scheme);
  Skin::apply(m_frame, Skin::Role::Frame, scheme);
  Skin::apply(m_bottomBand, Skin::Role::Panel, scheme);
  for (const RoomPage &page : std::as_const(m_pages)) {
    if (page.view) RestyleChatBrowser(*page.view, scheme);
    skinPage(page);
  }
}

void ChatRoom::skinPage(const RoomPage &page) {
  const ColorScheme scheme = Skin::schemeOf(m_s.settings);
  if (page.users) Skin::apply(page.users, Skin::Role::DataView, scheme);
  if (page.input) Skin::apply(page.input, Skin::Role::Input, scheme);
}

// --- room operations of other windows ---

bool ChatRoom::IsInRoom(const QString &room) const {
  return m_tabs.IsInRoom(room);
}

QString ChatRoom::ListActiveRooms() const {
  return m_tabs.ListActiveRooms();
}

QStringList ChatRoom::RoomCaptions() const {
  QStringList rooms;
  for (int i = 0; i < m_tabs.count(); ++i)
    if (m_tabs.at(i).isRoom()) rooms << m_tabs.at(i).caption;
  return rooms;
}

void ChatRoom::JoinRoom(const QString &room, RoomDirectory::JoinAsk ask) {
  if (ask == RoomDirectory::JoinAsk::Silent) {
    if (m_tabs.find(room)) return;
  } else if (m_tabs.IsInRoom(room)) {
    alreadyIn(room, *m_tabs.find(room), ask);
    return;
  }
  if (!CheckWireText(QStringLiteral("channel name"), room, this)) return;
  if (ask != RoomDirectory::JoinAsk::Silent && m_s.joins) m_s.joins->asked(room);
  send(out::RoomJoin(room));
}

void ChatRoom::alreadyIn(const QString &room, int position, RoomDirectory::JoinAsk ask) {
  QString text = QStringLiteral("You are already located in channel: ");
  if (ask == RoomDirectory::JoinAsk::Window) {
    if (isMinimized()) showNormal();
    show();
    activateWindow();
    text = QStringLiteral("You are already located in: ");
  }
  // The member addressed this room: its tab comes forward now, with the
  // keyboard in its input line, and the box above takes none of his keys.
  selectTab(position);
  m_box = ShowQuietBox(QMessageBox::NoIcon, QStringLiteral("Error: Already located in channel.."),
                       text + room + u'!', QMessageBox::Ok, this);
}

bool ChatRoom::HasRoomTab(const QString &room) const {
  return m_tabs.find(room).has_value();
}

QStringList ChatRoom::InviteRooms() const {
  return RoomCaptions();
}

void ChatRoom::ShowAlreadyInRoom(const QString &room) {
  if (const std::optional<int> at = m_tabs.find(room)) alreadyIn(room, *at, RoomDirectory::JoinAsk::Window);
}

void ChatRoom::selectTab(int position) {
  if (position < 0 || position >= m_tabs.count()) return;
  m_tabs.select(position);
  m_switching = true;
  m_strip->setCurrentIndex(position);
  m_switching = false;
  ClickIt();
}

// --- leaving and closing ---

void ChatRoom::LeaveRoom() {
  leaveTab(m_tabs.selected());
}

void ChatRoom::leaveTab(int position) {
  if (m_tabs.count() < 2) {
    close();
    return;
  }
  if (position < 0 || position >= m_tabs.count()) return;
  const RoomTab tab = m_tabs.at(position);
  const RoomTab *shown = m_tabs.selectedTab();
  const QString stays = shown && m_tabs.selected() != position ? shown->caption : QString();
  send(out::RoomLeave(tab.caption));
  dropPage(tab.index);
  m_tabs.remove(position);
  if (!stays.isEmpty())
    if (const std::optional<int> at = m_tabs.find(stays)) m_tabs.select(*at);
  m_switching = true;
  m_strip->removeTab(position);
  m_strip->setCurrentIndex(m_tabs.selected());
  m_switching = false;
  ClickIt();
}

void ChatRoom::closeEvent(QCloseEvent *event) {
  if (m_closing) return;
  m_closing = true;
  SaveFormPos(this);
  if (m_s.magnet) m_s.magnet->RemoveWindow(this);
  for (const QPointer<QTimer> &t : std::as_const(m_rejoins))
    if (t) t->stop();
  send(out::RoomLeaveAll());
  event->accept();
  Q_EMIT closed();
}

void ChatRoom::ClearView() {
  if (const RoomPage *page = selectedPage(); page && page->view && m_tabs.selectedTab()->isRoom())
    ClearChatBrowser(*page->view, Skin::schemeOf(m_s.settings));
}

// --- layout ---

void ChatRoom::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  layoutRoom();
}

void ChatRoom::layoutRoom() {
  const RoomTab *selected = m_tabs.selectedTab();
  if (!selected || selected->index == 0) return;
  const int innerW = twips::fromPixels(width());
  const int innerH = twips::fromPixels(height());
  const int stripH = twips::fromPixels(m_strip->sizeHint().height());
  const int statusH = twips::fromPixels(m_status->sizeHint().height());
  place(m_strip, 0, 0, innerW, stripH);
  place(m_status, 0, innerH - statusH, innerW, statusH);
  place(m_frame, 0, stripH, innerW, innerH - statusH - stripH);
  const int W = twips::fromPixels(m_frame->width());
  const int H = twips::fromPixels(m_frame->height());
  place(m_topBand, -15, 0, W + 30, 555);
  place(m_bottomBand, -15, H - 395, W + 30, 390);
  place(m_leave, 30, 30, 795, 315);
  place(m_clear, W - 875, 30, 795, 315);
  // The title and the meter start right of the Leave button, so neither
  // hides under it.
  m_title->move(px(900), px(15));
  place(m_floodBar, 915, 285, std::max(twips::fromPixels(m_title->width()), 1500), 210);
  place(m_send, W - 1150, H - 758, 765, 345);
  place(m_smiley, W - 350, H - 725, 300, 300);
  if (const RoomPage *page = selectedPage()) {
    place(page->view, 25, 600, W - 2240, H - 1400);
    place(page->users, W - 2230, 600, 2185, H - 1400);
    place(page->input, 25, H - 770, W - 1230, 345);
  }
  m_close->setGeometry(px(innerW - 325), (m_strip->height() - 20) / 2, 20, 20);
  m_close->raise();
  m_bottomBand->lower();
  m_topBand->raise();
}

bool ChatRoom::send(const OutMessage &message) {
  return m_s.sender && m_s.sender->SendPacket(message);
}

void ChatRoom::play(int soundEvent) {
  if (m_s.playSound && soundEvent > 0) m_s.playSound(soundEvent);
}

// --- reads ---

QString ChatRoom::selectedRoom() const {
  const RoomTab *tab = m_tabs.selectedTab();
  return tab ? tab->caption : QString();
}

int ChatRoom::selectedRoomIndex() const {
  const RoomTab *tab = m_tabs.selectedTab();
  return tab ? tab->index : 0;
}

ChatView *ChatRoom::view(int roomIndex) const {
  return m_pages.value(roomIndex).view;
}

QTreeView *ChatRoom::userList(int roomIndex) const {
  return m_pages.value(roomIndex).users;
}

QLineEdit *ChatRoom::input(int roomIndex) const {
  return m_pages.value(roomIndex).input;
}

QMessageBox *ChatRoom::lastBox() const {
  return m_box;
}

QString ChatRoom::title() const {
  return m_title->text();
}

QString ChatRoom::statusPanel(int panel) const {
  return panel == 1 ? m_channelPanel->text() : m_usersPanel->text();
}
