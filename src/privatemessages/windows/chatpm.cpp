/*
 * Runs the private-message window. The strip, header, toolbar, button bar and status bar are
 * shared by the conversations, while each has its own view, input box and PmSlot, kept in m_slots
 * under its slot number. PmTabs owns the order and the selection; the strip follows it with its
 * signals blocked, and a click on the strip comes back through selectTab(). A new conversation
 * goes into PmTabs first, then gets its widgets, then is selected, because TabSwitch() finds the
 * widgets by slot. Closing a tab goes the other way round, and closing the last one closes the
 * window.
 */
#include "privatemessages/windows/chatpm.h"

#include "directconnect/directconnection.h"
#include "foundation/chatsettings.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "foundation/twips.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/magnetichook.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/plaintext.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/windows/servicewidgets.h"
#include "privatemessages/pmslot.h"
#include "privatemessages/windows/conversationview.h"
#include "privatemessages/windows/linktoolbar.h"
#include "privatemessages/windows/pmpictures.h"
#include "rooms/windows/clearpages.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPluginLoader>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using servicewidgets::button;
using servicewidgets::label;
using servicewidgets::panel;

namespace {

constexpr int kMinWidth = 4700;   // twips
constexpr int kMinHeight = 4000;  // twips
const QString kHeaderText = QStringLiteral("Private Message: ");

}  // namespace

ChatPM::ChatPM(const Services &services, QWidget *parent) : QWidget(parent, Qt::Window), m_s(services) {
  setObjectName(QStringLiteral("ChatPM"));
  // Closing destroys the window, so it must be made with new, and a pointer to it must not be used
  // after it has closed.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Private Messages: (0)"));
  // A partner's message or link offer may open the window while the member
  // types elsewhere; the member's own ways in activate it.
  MakeQuiet(this);
  setMinimumSize(twips::toPixels(kMinWidth), twips::toPixels(kMinHeight));
  resize(twips::toPixels(6810), twips::toPixels(6600));
  // The widgets must exist before DoSkin() at the end, which styles them through their member
  // pointers.
  buildWindow();
  buildMenus();

  // Loading: translucency, snapping, the meter's limit, the stored
  // placement, the theme.
  if (m_s.settings) ApplyTransparency(this, *m_s.settings);
  if (m_s.magnet) m_s.magnet->AddWindow(this, m_s.magnetParent);
  // Without a session the meter starts with a limit of 0.
  m_flood.setRange(m_s.session ? m_s.session->FloodLimit : 0, 0);
  RestoreFormPos(this, false);
  DoSkin();
}

// closeEvent() empties m_slots, so this loop finds something only when the window is deleted
// without having been closed.
ChatPM::~ChatPM() {
  // Links end without telling anyone, as the program's end does.
  for (auto &[slot, w] : m_slots)
    if (w.state) w.state->close(false);
}

void ChatPM::buildWindow() {
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 2, 0, 0);
  outer->setSpacing(0);

  m_tabBar = new QTabBar(this);
  m_tabBar->setObjectName(QStringLiteral("TabStrip1"));
  m_tabBar->setToolTip(QStringLiteral("Select a User... (Right click for more options.)"));
  m_tabBar->setExpanding(false);
  m_tabBar->setDrawBase(false);
  m_tabBar->setContextMenuPolicy(Qt::CustomContextMenu);
  // The blank tab stands for the placeholder PmTabs starts with, so that positions in the strip
  // and in PmTabs agree from the start.
  m_tabBar->addTab(QString());
  outer->addWidget(m_tabBar);

  m_frame = panel(this, "Picture1");
  outer->addWidget(m_frame, 1);
  auto *frame = new QVBoxLayout(m_frame);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);

  // The header: the window's picture, whom the conversation is with, the
  // partner's typing and the close icon.
  m_headerStrip = panel(m_frame, "Picture2");
  m_headerStrip->installEventFilter(this);
  auto *head = new QHBoxLayout(m_headerStrip);
  head->setContentsMargins(4, 3, 4, 3);
  m_icon = label(m_headerStrip, "Image1");
  auto *texts = new QVBoxLayout;
  texts->setSpacing(0);
  m_header = label(m_headerStrip, "Label7", QStringLiteral("Message From: Username"));
  QFont bold = m_header->font();
  bold.setBold(true);
  m_header->setFont(bold);
  m_peerTyping = label(m_headerStrip, "Label1", QString::fromLatin1(PmSlot::kPeerUnknown));
  texts->addWidget(m_header);
  texts->addWidget(m_peerTyping);
  m_closeIcon = new QToolButton(m_headerStrip);
  m_closeIcon->setObjectName(QStringLiteral("Image6"));
  m_closeIcon->setAutoRaise(true);
  m_closeIcon->setIcon(QIcon(pmpictures::closePicture()));
  m_closeIcon->setToolTip(QStringLiteral("Close PM"));
  m_closeIcon->setCursor(Qt::PointingHandCursor);
  head->addWidget(m_icon);
  head->addLayout(texts, 1);
  head->addWidget(m_closeIcon, 0, Qt::AlignTop);
  servicewidgets::setWindowPicture(this, m_headerStrip);
  m_icon->setPixmap(windowIcon().pixmap(32, 32));
  frame->addWidget(m_headerStrip);

  // Both stacks start empty; makeSlot() adds one page to each for a conversation, and TabSwitch()
  // turns the two together.
  m_views = new QStackedWidget(m_frame);
  frame->addWidget(m_views, 1);
  m_toolbar = new LinkToolbar(m_frame);
  m_toolbar->setAutoFillBackground(true);
  frame->addWidget(m_toolbar);
  m_inputs = new QStackedWidget(m_frame);
  m_inputs->setFixedHeight(twips::toPixels(1065));
  frame->addWidget(m_inputs);

  m_buttonBar = panel(m_frame, "Picture4");
  auto *buttons = new QHBoxLayout(m_buttonBar);
  buttons->setContentsMargins(2, 2, 2, 2);
  buttons->setSpacing(2);
  m_closeButton = button(m_buttonBar, "XPButton2", QStringLiteral("X"));
  m_closeButton->setToolTip(QStringLiteral("Close PM"));
  m_blockButton = button(m_buttonBar, "XPButton3", QStringLiteral("Block"));
  m_blockButton->setToolTip(QStringLiteral("Ignore this user.."));
  m_ownTyping = label(m_buttonBar, "Label2", ownTypingText(OwnTyping::Unknown));
  m_sendButton = button(m_buttonBar, "XPButton4", QStringLiteral("Send"));
  m_sendButton->setToolTip(QStringLiteral("Send Message.."));
  m_clearButton = button(m_buttonBar, "XPButton1", QStringLiteral("Clear"));
  m_clearButton->setToolTip(QStringLiteral("Clear Current PM"));
  m_profileButton = button(m_buttonBar, "XPButton5", QStringLiteral("?"));
  m_profileButton->setToolTip(QStringLiteral("View Users Profile.."));
  for (QPushButton *b : {m_closeButton, m_profileButton}) b->setMaximumWidth(twips::toPixels(360) + 4);
  // Buttons as wide as their words, so that the member's own typing state
  // beside them shows whole at the window's first width.
  for (QPushButton *b : {m_blockButton, m_sendButton, m_clearButton})
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 24);
  // The label is made wide enough for the longest of the five states, so the buttons beside it do
  // not move as the state changes.
  int widest = 0;
  for (OwnTyping state : {OwnTyping::Unknown, OwnTyping::Typing, OwnTyping::BackSpacing, OwnTyping::Nothing,
                          OwnTyping::Entered})
    widest = std::max(widest, m_ownTyping->fontMetrics().horizontalAdvance(ownTypingText(state)));
  m_ownTyping->setMinimumWidth(widest);
  buttons->addWidget(m_closeButton);
  buttons->addWidget(m_blockButton);
  buttons->addWidget(m_ownTyping, 1);
  buttons->addWidget(m_sendButton);
  buttons->addWidget(m_clearButton);
  buttons->addWidget(m_profileButton);
  frame->addWidget(m_buttonBar);

  auto *status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("StatusBar1"));
  m_clock = label(status, "Panel1");
  m_status = label(status, "Panel2", QStringLiteral("Status: Connection Closed"));
  m_flooder = new QProgressBar(status);
  m_flooder->setObjectName(QStringLiteral("Flooder"));
  m_flooder->setToolTip(QStringLiteral("Rate Limit.."));
  Skin::meter(m_flooder);
  m_flooder->setFixedSize(twips::toPixels(1350), twips::toPixels(180));
  status->addWidget(m_clock);
  status->addWidget(m_status, 1);
  status->addPermanentWidget(m_flooder);
  outer->addWidget(status);
  auto *tick = new QTimer(this);
  const auto showTime = [this] {
    m_clock->setText(QTime::currentTime().toString(QStringLiteral("h:mm AP")));
  };
  connect(tick, &QTimer::timeout, this, showTime);
  tick->start(1000);
  // Called once by hand, or the clock would stay blank until the timer's first tick a second
  // later.
  showTime();

  connect(&m_flood, &FloodMeter::changed, this, [this](int value, int maximum) {
    // The maximum is kept at 1 or more, because a progress bar with the range 0 to 0 shows Qt's
    // endless busy animation instead of an empty meter.
    m_flooder->setRange(0, std::max(maximum, 1));
    m_flooder->setValue(value);
  });

  connect(m_tabBar, &QTabBar::currentChanged, this, [this](int position) {
    // A position of -1 means the strip has no current tab. A position PmTabs already has selected
    // needs no second switch.
    if (position >= 0 && position != m_tabs.selected()) selectTab(position);
  });
  connect(m_tabBar, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &pos) { ShowTabMenu(m_tabBar->mapToGlobal(pos)); });
  connect(m_closeButton, &QPushButton::clicked, this, &ChatPM::CloseCurrentTab);
  connect(m_closeIcon, &QToolButton::clicked, this, &ChatPM::CloseCurrentTab);
  connect(m_blockButton, &QPushButton::clicked, this, &ChatPM::Block);
  connect(m_sendButton, &QPushButton::clicked, this, &ChatPM::Send);
  connect(m_clearButton, &QPushButton::clicked, this, &ChatPM::ClearCurrent);
  connect(m_profileButton, &QPushButton::clicked, this, [this] { viewProfile(true); });

  // The toolbar serves whichever conversation is selected, so the link is looked up at the click
  // and not bound when the window is built.
  connect(m_toolbar, &LinkToolbar::linkClicked, this, [this] {
    if (DirectConnection *l = link(selectedSlot())) l->LinkClick();
  });
  connect(m_toolbar, &LinkToolbar::sendClicked, this, &ChatPM::sendFileClick);
  connect(m_toolbar, &LinkToolbar::captureRequested, this, &ChatPM::startCapture);
  connect(m_toolbar, &LinkToolbar::smileyClicked, this, [this] {
    const int slot = selectedSlot();
    // Slot 0 is the placeholder or no tab at all, and has no input a smiley could go to.
    if (slot > 0 && m_s.openSmileys)
      m_s.openSmileys(slot, m_toolbar->smileyButton()->mapToGlobal(QPoint(0, 0)));
  });
}

// --- tabs and slots ---

int ChatPM::selectedSlot() const {
  const PmTabs::Tab *t = m_tabs.selectedTab();
  // Slot 0 has no entry in m_slots, so the lookups below answer null for it and callers need only
  // test the pointer.
  return t ? t->slot : 0;
}

// The result points into m_slots and must not be kept across dropSlot(), which erases the entry.
const ChatPM::SlotWidgets *ChatPM::widgetsOf(int slot) const {
  const auto it = m_slots.find(slot);
  return it == m_slots.end() ? nullptr : &it->second;
}

ConversationView *ChatPM::view(int slot) const {
  const SlotWidgets *w = widgetsOf(slot);
  return w ? w->view : nullptr;
}

QPlainTextEdit *ChatPM::input(int slot) const {
  const SlotWidgets *w = widgetsOf(slot);
  return w ? w->input : nullptr;
}

PmSlot *ChatPM::slotState(int slot) const {
  const SlotWidgets *w = widgetsOf(slot);
  return w ? w->state.get() : nullptr;
}

DirectConnection *ChatPM::link(int slot) const {
  PmSlot *s = slotState(slot);
  return s ? &s->link() : nullptr;
}

int ChatPM::slotOf(const QString &nick) const {
  const int position = m_tabs.find(nick);
  // 0 means no conversation with this nick, as slots given to partners start at 1.
  return position < 0 ? 0 : m_tabs.at(position).slot;
}

void ChatPM::makeSlot(int slot, const QString &partner) {
  // An existing slot keeps its widgets and its link; `partner` is not looked at in that case.
  if (m_slots.contains(slot)) return;
  SlotWidgets &w = m_slots[slot];
  w.view = new ConversationView(&m_written, m_views);
  w.view->setObjectName(QStringLiteral("WebBrowser1"));
  w.view->setTrimRule(ChatPage::TrimRule::conversation());
  w.view->setBudget(m_s.chatBudget);
  Session *session = m_s.session;
  // The threshold is read from the session each time it is asked for, so a changed setting reaches
  // open conversations. A missing session or a value of 0 or less gives 13. The session must
  // outlive the view, which holds the bare pointer through this function.
  w.view->setScrollThreshold(
      [session] { return session && session->ScrollThreshold > 0 ? session->ScrollThreshold : 13; });
  w.input = new QPlainTextEdit(m_inputs);
  w.input->setObjectName(QStringLiteral("RichTextBox2"));
  w.input->setToolTip(QStringLiteral("Type Message here.."));
  w.input->installEventFilter(this);
  // The viewport is a widget of its own, and mouse events over the text go to it and not to the
  // box, so it needs the filter too.
  w.input->viewport()->installEventFilter(this);
  const ColorScheme colours = scheme();
  Skin::apply(w.input, Skin::Role::Input, colours);
  m_views->addWidget(w.view);
  m_inputs->addWidget(w.input);
  ClearChatBrowser(*w.view, colours);

  QPlainTextEdit *box = w.input;
  // The sampler reads the box through this pointer, so the box is made before the state and must
  // outlive it; dropSlot() keeps to that by deleting the box later.
  w.state = std::make_unique<PmSlot>(slot, partner, m_s.link, [box] { return box->toPlainText().size(); });
  PmSlot *state = w.state.get();
  DirectConnection *l = &state->link();
  // The handlers below capture the slot and not the tab's position, because positions shift when
  // an earlier tab closes. They name this window as the receiver, which is what lets dropSlot()
  // and EndLinks() cut them all with disconnect(this).
  connect(w.view, &ChatView::linkClicked, this,
          [this, slot](const ViewLink &link) { ViewLinkClicked(slot, link); });
  connect(w.view, &ChatView::contextMenuRequested, this,
          [this, slot](const ViewLink &link, const QPoint &at) { ViewContextMenu(slot, link, at); });
  // The label is shared, so a conversation in the background must not write to it. Its state is
  // not lost: TabSwitch() reads it from the slot when the tab is selected. The same holds for the
  // partner's typing, the link's look, its status and its progress.
  connect(state, &PmSlot::ownTypingChanged, this, [this, slot](const QString &text) {
    if (slot == selectedSlot()) m_ownTyping->setText(text);
  });
  connect(state, &PmSlot::peerTypingChanged, this, [this, slot](const QString &text) {
    if (slot == selectedSlot()) m_peerTyping->setText(text);
  });
  connect(l, &DirectConnection::changed, this, [this, slot, l] {
    if (slot == selectedSlot()) m_toolbar->showLook(l->toolbar());
  });
  connect(l, &DirectConnection::statusChanged, this, [this, slot, l] {
    if (slot == selectedSlot()) m_status->setText(l->statusText());
  });
  connect(l, &DirectConnection::progressChanged, this, [this, slot, l] {
    if (slot == selectedSlot())
      m_toolbar->showProgress(l->outgoing(), l->outProgress(), l->incoming(), l->inProgress());
  });
  connect(l, &DirectConnection::lineAdded, this,
          [this, slot](const PmLine &line) { showLinkLine(slot, line); });
  connect(l, &DirectConnection::boxRequested, this, &ChatPM::showLinkBox);
  connect(l, &DirectConnection::errorLogged, this, [this](const QString &text) {
    if (m_s.errorLog) m_s.errorLog->ShowErrorLog(text);
  });
  // The sampler starts last, when its changes already have somewhere to go. It runs until the slot
  // closes, whether or not the tab is selected.
  state->typing().start();
}

void ChatPM::dropSlot(int slot) {
  auto it = m_slots.find(slot);
  if (it == m_slots.end()) return;
  // The entry is moved out and erased before anything is closed, so a lookup of this slot during
  // the closing finds nothing instead of a half-closed conversation. The PmSlot and its link are
  // destroyed when `w` goes out of scope at the end, before the two widgets.
  SlotWidgets w = std::move(it->second);
  m_slots.erase(it);
  if (w.state) {
    // What the link says while it closes is no longer this window's.
    w.state->disconnect(this);
    w.state->link().disconnect(this);
    w.state->close(true);
  }
  // Later: a key in the input box may be what closes its tab.
  for (QWidget *gone : {static_cast<QWidget *>(w.view), static_cast<QWidget *>(w.input)}) {
    // The widgets live on until the event loop deletes them, so the filters go now and events
    // still to come no longer reach this window for a closed slot.
    gone->removeEventFilter(this);
    if (auto *box = qobject_cast<QPlainTextEdit *>(gone)) box->viewport()->removeEventFilter(this);
    gone->hide();
    gone->setParent(nullptr);
    gone->deleteLater();
  }
}

// The strip follows the tabs one tab at a time: a tab bar lays out all its
// tabs for every tab added and every caption set, so setting every caption
// for each new tab made a burst of conversations cost the cube of their
// number.
void ChatPM::insertStripTab(int position) {
  // Inserting a tab can change the strip's current index. Unblocked, that would come back as a
  // selection the member never made.
  const QSignalBlocker quiet(m_tabBar);
  m_tabBar->insertTab(position, tabIcon(position), servicewidgets::caption(m_tabs.at(position).caption));
}

void ChatPM::showTab(int position) {
  // The bound checked is the strip's own count, as a tab may be in PmTabs before insertStripTab()
  // has put it in the strip.
  if (position < 0 || position >= m_tabBar->count()) return;
  const QSignalBlocker quiet(m_tabBar);
  m_tabBar->setTabText(position, servicewidgets::caption(m_tabs.at(position).caption));
  showTabImage(position);
}

QIcon ChatPM::tabIcon(int position) const {
  const PmTabs::Tab &t = m_tabs.at(position);
  // The placeholder has no partner and so no picture.
  return t.slot ? pmpictures::tabIcon(t.image) : QIcon();
}

void ChatPM::showTabImage(int position) {
  if (position < 0 || position >= m_tabBar->count()) return;
  m_tabBar->setTabIcon(position, tabIcon(position));
}

void ChatPM::updateCaption() {
  setWindowTitle(m_tabs.windowCaption());
}

void ChatPM::selectTab(int position) {
  if (position < 0 || position >= m_tabs.count()) return;
  // PmTabs settles the selection and the pictures first, and only the tabs whose picture really
  // changed are drawn again.
  for (int changed : m_tabs.select(position)) showTabImage(changed);
  TabSwitch();
}

// Every change of the selected tab ends here, whoever made it.
void ChatPM::TabSwitch() {
  if (m_tabs.selected() >= 0) {
    const QSignalBlocker quiet(m_tabBar);
    // The strip is brought in line with PmTabs here, never the other way round. When the member
    // clicked the strip, the index is already the same and nothing happens.
    m_tabBar->setCurrentIndex(m_tabs.selected());
  }
  const int slot = selectedSlot();
  // The shared labels take over what the slot gathered while it was in the background. A slot
  // without widgets leaves them as they were.
  if (const SlotWidgets *w = widgetsOf(slot)) {
    m_views->setCurrentWidget(w->view);
    m_inputs->setCurrentWidget(w->input);
    m_peerTyping->setText(w->state->peerTyping());
    m_ownTyping->setText(w->state->ownTyping());
    m_status->setText(w->state->link().statusText());
  }
  drawLink(IdleWording::Send);
  if (const PmTabs::Tab *t = m_tabs.selectedTab()) m_header->setText(kHeaderText + t->caption);
  PMResize();
  if (ConversationView *v = view(slot)) {
    v->flush();
    v->scrollToEnd();
  }
  // The focus goes to the input last, so the member can type at once after any switch.
  if (QPlainTextEdit *box = input(slot)) box->setFocus();
}

void ChatPM::drawLink(IdleWording idle) {
  // Without a link, as with the placeholder, the toolbar goes back to its idle look, so nothing of
  // the conversation shown before stays on it.
  DirectConnection *l = link(selectedSlot());
  if (!l) {
    m_toolbar->showIdle();
    return;
  }
  m_toolbar->showLook(l->toolbar(idle));
  m_toolbar->showProgress(l->outgoing(), l->outProgress(), l->incoming(), l->inProgress());
}

void ChatPM::OpenPMTab(const QString &nick) {
  if (nick.isEmpty()) return;
  const int found = m_tabs.find(nick);
  // Only a new nick can be refused; a conversation that already has a tab opens however full the
  // window is. The test comes before the window is restored, so a refusal leaves a minimised
  // window alone.
  if (found < 0 && m_tabs.full()) {
    refuseConversation(nick);
    return;
  }
  // Only the minimised flag is cleared, so a window that was maximised before comes back
  // maximised.
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  if (found >= 0) {
    updateCaption();
    selectTab(found);
    PMResize();
    comeForward();
    return;
  }
  if (m_tabs.hasPlaceholder()) {
    // The strip already has the blank tab, so it is given a caption and a picture by showTab() and
    // no tab is inserted.
    const int slot = m_tabs.takePlaceholder(nick, TabIcon::kCurrent);
    makeSlot(slot, nick);
    showTab(m_tabs.findSlot(slot));
    comeForward();
    PMResize();
    selectTab(m_tabs.findSlot(slot));
    updateCaption();
    return;
  }
  // With slots 1 and 2 open, the new tab takes position 2 and slot 3. Both the slot's widgets and
  // the strip's tab must be there before selectTab(position), which looks up the first by slot and
  // the second by position.
  const int position = m_tabs.add(nick, TabIcon::kCurrent);
  makeSlot(m_tabs.at(position).slot, nick);
  m_header->setText(kHeaderText + nick);
  insertStripTab(position);
  updateCaption();
  selectTab(position);
  PMResize();
  comeForward();
}

// The member asked for the conversation: the window comes forward with the
// keyboard in its input, whether it was closed, open or behind another.
void ChatPM::comeForward() {
  show();
  raise();
  activateWindow();
  if (QPlainTextEdit *box = input(selectedSlot())) box->setFocus();
}

// One box at a time, naming the nick refused last. It belongs to no window:
// the member asked from the buddy list, a room or a table, and this window
// may be minimised.
void ChatPM::refuseConversation(const QString &nick) {
  const QString text = TooManyConversationsText(nick);
  if (m_tooMany && m_tooMany->isVisible()) {
    setPlainBoxText(m_tooMany, BoundedText(text));
    return;
  }
  m_tooMany = OpenBox(QMessageBox::Information, QStringLiteral("Error: Too many conversations.."), text);
  // Sent for a new box only; a box still on screen just has its text replaced above.
  Q_EMIT boxOpened(m_tooMany);
}

void ChatPM::CloseCurrentTab() {
  // The last tab is not removed on its own: the window closes, and closeEvent() ends the
  // conversation.
  if (m_tabs.count() < 2) {
    close();
    return;
  }
  const int position = m_tabs.selected();
  if (position < 0) return;
  // The tab is passed on by its slot, which stays the same whatever closes before it.
  closeSlotTab(m_tabs.at(position).slot);
}

// Closes the tab of `slot` (never the last one: that closes the window).
void ChatPM::closeSlotTab(int slot) {
  const int position = m_tabs.findSlot(slot);
  if (position < 0) return;
  if (m_tabs.count() < 2) {
    close();
    return;
  }
  // Read before the removal, because remove() moves the selection and the comparison would then be
  // with another tab.
  const bool wasSelected = position == m_tabs.selected();
  dropSlot(slot);
  // `next` counts in the shortened list. Closing the selected tab 1 of three gives 1, the tab that
  // was third.
  const int next = m_tabs.remove(position);
  {
    // Qt picks a new current tab itself when one is removed. Its signal is held back, as the
    // choice is made below from PmTabs.
    const QSignalBlocker quiet(m_tabBar);
    m_tabBar->removeTab(position);
  }
  updateCaption();
  if (wasSelected) {
    selectTab(next);
  } else {
    const QSignalBlocker quiet(m_tabBar);
    // Closing tab 0 while tab 2 is selected leaves the selection at 1 in PmTabs. It is the same
    // conversation, so the strip's index is set without a full TabSwitch().
    m_tabBar->setCurrentIndex(m_tabs.selected());
  }
  PMResize();
}

void ChatPM::ClearCurrent() {
  // Only the view is emptied; text waiting in the input box stays.
  if (ConversationView *v = view(selectedSlot())) ClearChatBrowser(*v, scheme());
}

// --- the window ---

void ChatPM::EnableServerActions(bool enabled) {
  // The controls are shared by the tabs, so one call covers conversations opened later as well.
  // Closing, clearing and the link buttons are left as they are.
  m_serverActions = enabled;
  m_blockButton->setEnabled(enabled);
  m_sendButton->setEnabled(enabled);
  m_profileButton->setEnabled(enabled);
  m_toolbar->smileyButton()->setEnabled(enabled);
}

void ChatPM::EndLinks() {
  for (auto &[slot, w] : m_slots) {
    if (!w.state) continue;
    // Disconnected first, so that what the link reports while ending is not shown. Unlike the
    // destructor, this tells the partners. The tabs stay, and as PmSlot::close() is not used the
    // samplers run on.
    w.state->link().disconnect(this);
    w.state->link().AboutToClose(true);
  }
}

void ChatPM::PMResize() {
  // Besides a resize, tab switches and a return from the minimised state come through here, and
  // each takes the unread mark off the caption.
  setWindowTitle(withoutUnreadPrefix(windowTitle()));
  if (isMinimized()) return;
  scrollIfNear(view(selectedSlot()));
}

void ChatPM::scrollIfNear(ConversationView *v) {
  if (!v) return;
  const int threshold = m_s.session && m_s.session->ScrollThreshold > 0 ? m_s.session->ScrollThreshold : 13;
  const int measure = v->scrollMeasure();
  // With the threshold at 13, a measure of 12 leaves the view where the member scrolled it and 13
  // moves it to the end. A measure of 0 or less never scrolls.
  if (measure > 0 && measure >= threshold) v->scrollToEnd();
}

ColorScheme ChatPM::scheme() const {
  return Skin::schemeOf(m_s.settings);
}

void ChatPM::DoSkin() {
  const ColorScheme s = scheme();
  Skin::apply(m_headerStrip, Skin::Role::TitleBar, s);
  Skin::apply(m_buttonBar, Skin::Role::Panel, s);
  Skin::apply(m_toolbar, Skin::Role::TitleBar, s);
  Skin::apply(m_frame, Skin::Role::Frame, s);
  for (QWidget *w :
       {static_cast<QWidget *>(m_header), static_cast<QWidget *>(m_toolbar->linkText()),
        static_cast<QWidget *>(m_toolbar->outText()), static_cast<QWidget *>(m_toolbar->inText()),
        static_cast<QWidget *>(m_peerTyping), static_cast<QWidget *>(m_ownTyping)})
    Skin::apply(w, Skin::Role::TitleText, s);
  // Restyles the conversations already open. Those opened later take the scheme in makeSlot(), so
  // a change to how an input or a view is styled belongs in both places. The constructor's call
  // finds no slots yet.
  for (auto &[slot, w] : m_slots) {
    Skin::apply(w.input, Skin::Role::Input, s);
    RestyleChatBrowser(*w.view, s);
  }
}

void ChatPM::closeEvent(QCloseEvent *event) {
  // The teardown runs once even if another close event arrives, and the flag is set before the
  // slots are dropped, so a close() during that finds it set. The loop takes the first slot anew
  // each time, because dropSlot() erases from the map and an iterator kept across it would be
  // invalid.
  if (!m_closing) {
    m_closing = true;
    SaveFormPos(this);
    if (m_s.magnet) m_s.magnet->RemoveWindow(this);
    while (!m_slots.empty()) dropSlot(m_slots.begin()->first);
  }
  event->accept();
}

void ChatPM::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  // PMResize() does not scroll while the window is minimised, so it is called again when the
  // window comes back.
  if (event->type() == QEvent::WindowStateChange && !isMinimized()) PMResize();
}

void ChatPM::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // A new size wraps the text differently and moves its end, so a view that was near the end is
  // brought back to it.
  PMResize();
}
