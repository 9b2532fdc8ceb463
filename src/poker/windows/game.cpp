/*
 * Builds and drives one poker table window: the felt with its seat labels and bubbles, the chat
 * strip below, and the traffic between member and server. What the server reports is written into
 * m_model first, then refresh() copies the model into the labels and asks the felt to repaint, so
 * the model is the one source of what the seats show. Clicks, menu choices and chat lines go the
 * other way, as messages through send(). Timers hide bubbles and banners, flip the turn mark and
 * blink the out-of-cash notice. The constructor must build the widgets before it refreshes them,
 * and closeEvent() stops the timers and leaves the table once.
 */
#include "poker/windows/game.h"

#include "connection/outpoker.h"
#include "connection/outrooms.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/eventsounds.h"
#include "foundation/session.h"
#include "foundation/twips.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/magnetichook.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/openlink.h"
#include "foundation/windows/plaintext.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"
#include "poker/cashformat.h"
#include "poker/namedtimers.h"
#include "poker/sitoutbox.h"
#include "poker/tablechatrules.h"
#include "poker/turntimer.h"
#include "poker/windows/roundedplate.h"
#include "poker/windows/tablechat.h"
#include "poker/windows/tablefelt.h"
#include "poker/windows/tablelayout.h"
#include "rooms/chatline.h"
#include "rooms/joinrequests.h"
#include "rooms/viewlink.h"

#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

namespace layout = tablelayout;

// `l` (showing plain text in `colour` over what lies under it) named, placed
// and styled. A palette, not a style sheet: one costs each label about what
// a page of chat does, and a table has fifty of them.
QLabel *styled(QLabel *l, const QString &name, const QRect &geometry, qint32 colour, bool bold,
               int pixelSize) {
  setPlainText(l, {});
  l->setObjectName(name);
  l->setGeometry(geometry);
  Skin::setFore(l, colour);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  l->setFont(font);
  return l;
}

// The new label belongs to `parent`, which deletes it, so callers keep only a plain pointer.
QLabel *label(QWidget *parent, const QString &name, const QRect &geometry, qint32 colour, bool bold,
              int pixelSize) {
  return styled(new QLabel(parent), name, geometry, colour, bold, pixelSize);
}

// Colours are the system's 0xBBGGRR numbers.
constexpr qint32 kBlack = 0x000000;
constexpr qint32 kWhite = 0xFFFFFF;
constexpr qint32 kCashColour = 0xB2FFB2;
constexpr qint32 kDescriptionColour = 0xC0D8D8;
constexpr qint32 kRed = 0x0000FF;

// A seat's action caption: a framed white box while it has a caption,
// nothing at all without one. It stays shown, so that a bet shows or hides
// no widget: on X, each widget shown or hidden under the pointer costs a
// round trip to the X server (Qt asks where the pointer is).
class ActionCaption : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  // With no caption it returns before the base class paints, so the felt shows through untouched.
  // refresh() relies on this: it empties the text instead of hiding the label.
  void paintEvent(QPaintEvent *event) override {
    if (text().isEmpty()) return;
    {
      // The inner block ends this painter before QLabel::paintEvent() opens its own, as a widget
      // can have only one active painter at a time.
      QPainter p(this);
      p.fillRect(rect(), Qt::white);
      p.setPen(QColor(0x80, 0x80, 0x80));
      // A one pixel outline drawn with drawRect() reaches one pixel past the rectangle's width and
      // height. For a box 80 wide the adjusted width is 79, which puts the right edge on column
      // 79, the last one inside.
      p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    QLabel::paintEvent(event);
  }
};

// The strip under the felt, in its own colour: painted, so that its
// controls keep the palette they draw their edges from.
class Strip : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(28, 22, 18)); }
};

}  // namespace

// The order matters: the sit-out box exists before the turn timer that takes it, and buildTable()
// runs before anything that touches a widget, such as refresh().
Game::Game(const Services &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_magnet(services.magnet) {
  setObjectName(QStringLiteral("Game"));
  // An accepted close deletes the window later, from the event loop. Until then a holder of the
  // pointer can ask closed().
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Tavemo Texas Hold'em"));
  if (m_services.settings) ApplyTransparency(this, *m_services.settings);

  // Both helpers get send() as a callback, so they need not know the sender or whether there is
  // one.
  m_sitOut = new SitOutBox([this](const OutMessage &m) { send(m); }, this);
  m_turnTimer = new TurnTimer([this](const OutMessage &m) { send(m); }, m_sitOut, this);
  m_captionTimers = new NamedTimers(kCaptionMs, this);
  connect(m_captionTimers, &NamedTimers::expired, this, &Game::actionCaptionExpired);
  m_bubbleTimers = new NamedTimers(poker::kBubbleMs, this);
  connect(m_bubbleTimers, &NamedTimers::expired, this, &Game::bubbleExpired);

  buildTable();

  // m_magnet is a QPointer and turns null if the hook is destroyed first, which is why
  // closeEvent() tests it again before removing the window.
  if (m_magnet) m_magnet->AddWindow(this, m_services.magnetParent);
  m_raiseMenu->hide();
  m_newHand = false;
  m_model.ClearCards();
  m_model.ClearTurnMarks();
  m_stage = 0;
  refresh();
  RestoreFormPos(this, true);

  m_blink.setInterval(Clock::interval(kBlinkMs));
  connect(&m_blink, &QTimer::timeout, this, &Game::blink);
  m_blink.start();
  m_bannerTimer.setSingleShot(true);
  connect(&m_bannerTimer, &QTimer::timeout, this, [this] {
    // Hidden first, because showOutOfCash() at the end shows the notice only when it finds the
    // banner hidden.
    m_banner->hide();
    // The next winner starts an empty banner.
    m_winnerLines.clear();
    // A fill still pending would make the next ShowWinner() hold back its first line, since that
    // line is written at once only while this timer is idle.
    m_bannerFill.stop();
    m_bannerText->clear();
    showOutOfCash();
  });
  m_bannerFill.setSingleShot(true);
  // Runs once control is back in the event loop and writes all lines gathered by then, whatever
  // number of winners arrived in between.
  connect(&m_bannerFill, &QTimer::timeout, this,
          [this] { m_bannerText->setText(m_winnerLines.join(u'\n')); });
  m_cashBlink.setInterval(Clock::interval(kBlinkMs));
  connect(&m_cashBlink, &QTimer::timeout, this, &Game::blinkOutOfCash);
  m_cashBlink.start();
}

Game::~Game() = default;

// Everything on the felt is placed at fixed coordinates from the layout, as the window has a fixed
// size. Seats count from 1 to match the server's numbers, so entry 0 of the label and bubble
// arrays stays unused.
void Game::buildTable() {
  m_felt = new TableFelt(&m_model, m_services.cards, this);
  for (int s = 1; s <= poker::kSeats; ++s) {
    SeatLabels &l = m_seatLabels[s];
    const QPoint at = layout::seatLabel(s);
    const QRect plate = layout::seatPlate(s);
    // The text runs from the label's left edge to four pixels short of the plate's right edge:
    // with the edge at 200 and the label at 120, it is 76 wide.
    const int width = plate.right() - at.x() - 4;
    l.player =
        label(m_felt, QStringLiteral("Label2_%1").arg(s), QRect(at, QSize(width, 14)), kBlack, true, 11);
    l.cash = label(m_felt, QStringLiteral("Money_%1").arg(s), QRect(at + QPoint(0, 18), QSize(width, 14)),
                   kCashColour, true, 11);
    l.hand = label(m_felt, QStringLiteral("Hand_%1").arg(s), layout::handLabel(s), kWhite, false, 11);
    l.hand->setWordWrap(true);
    // The box is painted with the text; the margins keep its edge's room.
    l.action = styled(new ActionCaption(m_felt), QStringLiteral("Action_%1").arg(s), layout::actionCaption(s),
                      kBlack, true, 11);
    l.action->setContentsMargins(1, 1, 1, 1);
    l.action->setAlignment(Qt::AlignCenter);
    // The caption stays shown even when empty, so without this it would take the clicks meant for
    // what lies beneath it.
    l.action->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A QLabel has no click signal, so the clicks on a name are picked up in eventFilter().
    l.player->installEventFilter(this);
    l.player->setCursor(Qt::PointingHandCursor);
  }
  // A second loop, so that the bubbles are created after the labels of all seats: later siblings
  // stack above earlier ones.
  for (int s = 1; s <= poker::kSeats; ++s) {
    Bubble &b = m_bubbles[s];
    b.picture = new RoundedPlate({QColor(255, 255, 238), QColor(90, 90, 90), 1, 9}, m_felt);
    b.picture->setObjectName(QStringLiteral("Image1_%1").arg(s));
    b.picture->setGeometry(layout::bubble(s));
    // Leaves 6 pixels at the left and right and 2 above and below, hence 12 and 4 off the size.
    // showBubble() keeps the same 4 when it changes the height.
    b.label = label(b.picture, QStringLiteral("Label5_%1").arg(s),
                    QRect(QPoint(6, 2), layout::bubble(s).size() - QSize(12, 4)), kBlack, false, 11);
    b.label->setWordWrap(true);
    b.label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    b.picture->hide();
  }
  m_tableLabel = label(m_felt, QStringLiteral("Label7"), QRect(10, 6, 270, 18), kWhite, true, 14);
  m_tableLabel->setText(QStringLiteral("Table Name"));
  m_descriptionLabel =
      label(m_felt, QStringLiteral("Label4"), QRect(10, 26, 250, 30), kDescriptionColour, false, 11);
  m_descriptionLabel->setWordWrap(true);
  m_descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_descriptionLabel->setText(QStringLiteral("Table Description:"));
  m_potLabel = label(m_felt, QStringLiteral("Label1"), layout::potCaption(), kWhite, true, 13);
  m_potLabel->setAlignment(Qt::AlignCenter);

  m_banner = new RoundedPlate({QColor(20, 24, 40, 225), QColor(255, 199, 215), 2, 8}, m_felt);
  m_banner->setObjectName(QStringLiteral("Picture1"));
  m_banner->setGeometry(layout::banner());
  m_bannerText = label(m_banner, QStringLiteral("Label6"),
                       QRect(QPoint(3, 2), layout::banner().size() - QSize(6, 4)), kWhite, true, 12);
  m_bannerText->setWordWrap(true);
  m_bannerText->setAlignment(Qt::AlignCenter);
  // An explicit hide keeps the banner from appearing with the window, and makes isHidden() true,
  // which ShowWinner() and showOutOfCash() test.
  m_banner->hide();

  m_outOfCash = label(m_felt, QStringLiteral("Label8"), layout::outOfCashNotice(), kWhite, true, 11);
  m_outOfCash->setText(QString::fromLatin1(kOutOfCashText));
  m_outOfCash->setWordWrap(true);
  m_outOfCash->setAlignment(Qt::AlignCenter);
  m_outOfCash->hide();
  m_requestMoney = label(m_felt, QStringLiteral("Label9"), layout::requestMoney(), kRed, true, 12);
  m_requestMoney->setText(QStringLiteral("Request Money"));
  m_requestMoney->setAlignment(Qt::AlignCenter);
  m_requestMoney->setCursor(Qt::PointingHandCursor);
  m_requestMoney->installEventFilter(this);
  m_requestMoney->hide();

  auto *strip = new Strip(this);
  strip->setObjectName(QStringLiteral("BottomStrip"));
  auto *stripLayout = new QHBoxLayout(strip);
  stripLayout->setContentsMargins(8, 6, 8, 8);
  m_chat = new TableChat(strip);
  m_chat->setBudget(m_services.chatBudget);
  connect(m_chat, &TableChat::entered, this, &Game::chatEntered);
  connect(m_chat, &TableChat::linkClicked, this, &Game::chatLinkClicked);
  connect(m_chat, &TableChat::smileyClicked, this, [this] {
    if (!m_services.openSmileys) return;
    // The button's place inside the window plus the window's own top left gives the button's
    // corner. The offset, held in twips, then moves the picker up and to the left of it.
    const QPoint button = m_chat->smileyButton()->mapTo(this, QPoint(0, 0));
    m_services.openSmileys(
        this, geometry().topLeft() + button - QPoint(twips::toPixels(5425), twips::toPixels(3200)));
  });
  // The session is read at each call, not once here, so a changed threshold counts from the next
  // call on. The session has to outlive the chat.
  m_chat->setScrollThreshold([session = m_services.session] {
    // Without a session, the default auto-scroll.
    return session ? session->ScrollThreshold : 13;
  });
  stripLayout->addWidget(m_chat, 1);
  buildPanel(strip);
  strip->setFixedHeight(170);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(m_felt);
  outer->addWidget(strip);
  // The 170 is the strip's fixed height from above; the two must change together or the felt loses
  // its exact size.
  setFixedSize(layout::kFelt.width(), layout::kFelt.height() + 170);

  m_seatMenu = new QMenu(this);
  m_seatMenu->setObjectName(QStringLiteral("mnu_click"));
  m_viewProfile = m_seatMenu->addAction(QStringLiteral("&View Profile.."));
  m_viewProfile->setObjectName(QStringLiteral("mnu_view"));
  m_addBuddy = m_seatMenu->addAction(QStringLiteral("&Add User to Buddylist"));
  m_addBuddy->setObjectName(QStringLiteral("mnuaddbuddy"));
  // Both actions work on the nick stored when the menu opened, not on the seat, so they still mean
  // the same player if the seat changes hands while the menu is up.
  connect(m_viewProfile, &QAction::triggered, this, [this] {
    if (CheckWireText(QStringLiteral("Nick"), m_menuNick, this)) send(out::ProfileGet(m_menuNick));
  });
  connect(m_addBuddy, &QAction::triggered, this, [this] {
    // seatMenu() already disables the entry for a buddy; asking again covers a nick that became
    // one while the menu was open.
    if (m_services.isBuddy && m_services.isBuddy(m_menuNick)) return;
    if (CheckWireText(QStringLiteral("Nick"), m_menuNick, this)) send(out::BuddyAdd(m_menuNick));
  });
}

// --- helpers ---

QString Game::myNick() const {
  return m_services.session ? m_services.session->MyNick : QString();
}

// Gives 0 when the member has no seat here, which callers use as "not seated".
int Game::ownSeat() const {
  return m_model.FindSeat(myNick());
}

// Stays silent when there is neither a callback nor a current EventSounds.
void Game::playSound(int soundEvent) const {
  if (m_services.playSound) {
    m_services.playSound(soundEvent);
  } else if (EventSounds *sounds = EventSounds::current()) {
    sounds->PlayEventSound(soundEvent);
  }
}

// Without a sender it answers false and nothing goes out, so the rest of the window can call it
// without checking.
bool Game::send(const OutMessage &message) {
  return m_services.sender && m_services.sender->SendPacket(message);
}

// Ignores case: "High Rollers" and "high rollers" are the same table.
bool Game::isNamed(const QString &table) const {
  return m_tableName.toLower() == table.toLower();
}

// Copies the whole model into the labels each time, so a method only has to change m_model and
// then call this. A change made without the call stays unseen until the next one.
void Game::refresh() {
  for (int s = 1; s <= poker::kSeats; ++s) {
    const poker::Seat &seat = m_model.seats[s];
    SeatLabels &l = m_seatLabels[s];
    l.player->setText(seat.caption());
    Skin::setFore(l.player, seat.inHand ? kBlack : poker::kOutOfHandColour);
    l.player->setVisible(seat.occupied);
    l.cash->setText(seat.cashCaption());
    l.cash->setVisible(seat.occupied);
    l.hand->setText(seat.handText);
    l.hand->setVisible(seat.handVisible);
    l.action->setText(seat.actionVisible ? seat.actionText : QString());
  }
  m_potLabel->setText(poker::PotCaption(m_model.potAmount));
  // Only schedules a repaint; Qt merges several such requests into one paint, so repeated calls
  // within a turn stay cheap.
  m_felt->update();
}

QString Game::potCaption() const {
  return m_potLabel->text();
}

// --- seats ---

void Game::OpenTable(const in::TableOpened &table, bool quiet) {
  // Only the first snapshot names the window. Chat lines and the final leave message carry this
  // name, so later snapshots must not replace it.
  if (!m_opened) {
    m_opened = true;
    m_tableName = table.table;
    m_tableLabel->setText(table.table);
    setWindowTitle(QStringLiteral("Tavemo Texas Hold'em (") + table.table + QLatin1Char(')'));
  }
  m_descriptionLabel->setText(table.description);
  // Also clears the bet piles of all seats, so a snapshot on an open table takes away the bets
  // drawn so far.
  DrawPot(table.pot);
  // A table opens with the keyboard in its chat line.
  const bool opening = !isVisible();
  if (opening && quiet)
    ShowWithoutKeyboard(this);
  else
    show();
  if (opening) m_chat->input()->setFocus();
  const QString me = myNick().toLower();
  // Empties all seats first, so that a player missing from the snapshot disappears instead of
  // staying from before.
  for (int s = 1; s <= poker::kSeats; ++s) m_model.seats[s].occupied = false;
  for (const in::SeatRecord &r : table.seats) {
    // The seat number indexes the arrays below, so a record with one outside the table is dropped
    // before it is used.
    if (!poker::isSeatNumber(r.seat)) continue;
    if (r.nick.toLower() == me) m_model.seats[r.seat].handVisible = true;
    // Seat r owns card slots 2r-1 and 2r, so seat 3 has slots 5 and 6. Only a slot showing nothing
    // gets a card back; a card already there stays as it is.
    if (r.inHand)
      for (int slot : {2 * r.seat - 1, 2 * r.seat})
        if (m_model.cards[slot].shown == 0) m_model.cards[slot].shown = poker::CardSlot::kBack;
    m_model.SetSeat(r);
  }
  refresh();
  if (table.turnSeat > 0) UpdateTurn(table.turnSeat, 0, 1);
}

void Game::SetSeat(const in::SeatRecord &record) {
  m_model.SetSeat(record);
  refresh();
}

// Applies the records one by one but redraws once at the end. RefreshSeats() instead hands the
// model the whole list in one call.
void Game::UpdateSeats(const QList<in::SeatRecord> &records) {
  for (const in::SeatRecord &r : records) m_model.SetSeat(r);
  refresh();
}

void Game::RefreshSeats(const QList<in::SeatRecord> &records) {
  m_model.RefreshSeats(records);
  refresh();
}

// Changes the cash alone and leaves the rest of the seat as it was; a number outside the table is
// ignored.
void Game::UpdateCash(int seat, double cash) {
  if (!poker::isSeatNumber(seat)) return;
  m_model.seats[seat].cash = cash;
  refresh();
}

// --- seat menu, private tab, blink ---

bool Game::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
    return QWidget::eventFilter(watched, event);
  // The cast holds because the test above lets through only two event types, both of them mouse
  // events.
  const auto *mouse = static_cast<QMouseEvent *>(event);
  if (watched == m_requestMoney) {
    if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) send(out::TableAskCash());
    return false;
  }
  if (watched == m_sitOutLabel) {
    // The filter sees the click before the label itself would drop it for being disabled, so the
    // enabled state has to be checked here.
    if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && m_sitOutLabel->isEnabled())
      m_sitOut->labelClicked();
    return false;
  }
  for (int s = 1; s <= poker::kSeats; ++s) {
    if (watched != m_seatLabels[s].player) continue;
    const QString nick = m_model.seats[s].nick.trimmed();
    if (type == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
      // An empty seat has an empty nick and opens nothing. The filter still answers false, so the
      // label gets the event as usual.
      if (!nick.isEmpty() && m_services.openPrivate) m_services.openPrivate(nick);
    } else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton) {
      seatMenu(s);
    }
    return false;
  }
  return QWidget::eventFilter(watched, event);
}

// popup() returns at once and the choice comes later, so the nick is stored for the handlers.
// Without an isBuddy callback the add entry is always enabled.
void Game::seatMenu(int seat) {
  m_menuNick = m_model.seats[seat].nick.trimmed();
  m_addBuddy->setEnabled(!(m_services.isBuddy && m_services.isBuddy(m_menuNick)));
  m_seatMenu->popup(QCursor::pos());
}

// Flips the mark of the first seat that has one and stops there, so one mark blinks at a time and
// two ticks make a full cycle. None is skipped, so blinking never gives a mark to a seat without a
// turn.
void Game::blink() {
  for (int s = 1; s <= poker::kSeats; ++s) {
    poker::TurnMark &mark = m_model.seats[s].turn;
    if (mark == poker::TurnMark::None) continue;
    mark = mark == poker::TurnMark::On ? poker::TurnMark::Off : poker::TurnMark::On;
    // Repaints only the mark and 8 pixels around it rather than the whole felt: a mark of 20 by 20
    // refreshes an area of 36 by 36.
    m_felt->update(layout::turnMark(s).adjusted(-8, -8, 8, 8));
    return;
  }
}

// --- chat ---

void Game::chatEntered(const QString &text) {
  if (text.trimmed().isEmpty()) return;
  if (poker::IsClearCommand(text)) {
    m_chat->clear();
  } else {
    const QString line = text.trimmed();
    // Returns without clearing the input, so the member can correct the refused line instead of
    // typing it again.
    if (!CheckWireText(QStringLiteral("Table chat"), line, this)) return;
    // No echo: the line shows when the server relays it back.
    send(out::TableSay(m_tableName, line));
  }
  // Reached both after a sent line and after the clear command, which is never sent to the table.
  m_chat->input()->clear();
}

// Goes out directly as its own line, leaving whatever the member has half typed in the input.
void Game::SendSmiley(const QString &code) {
  send(out::TableSay(m_tableName, code));
}

void Game::InsertSmiley(const QString &code) {
  m_chat->appendToInput(code);
}

void Game::chatLinkClicked(const ViewLink &link) {
  switch (GameLinkAction(link)) {
    case LinkAction::OpenOutside:
      OpenLinkOutside(QUrl(link.target), this);
      break;
    case LinkAction::JoinRoom: {
      const QString room = JoinRoomName(link.target);
      if (room.isEmpty() || !CheckWireText(QStringLiteral("Room"), room, this)) break;
      // Noted before the request is sent, so that it is already on record when an answer arrives.
      if (m_services.joins) m_services.joins->asked(room, this);
      send(out::RoomJoin(room));
      break;
    }
    default:
      break;
  }
}

void Game::AddChat(const QString &nick, const QString &text) {
  // Seat 0 means the speaker is not seated: he gets no bubble, but his line still reaches the chat
  // view and can sound.
  const int seat = m_model.FindSeat(nick);
  if (seat) {
    Bubble &b = m_bubbles[seat];
    b.caption = poker::BubbleCaption(b.caption, text);
    showBubble(seat);
  }
  // One timer per speaker: a further line restarts it and stays silent.
  if (m_bubbleTimers->start(nick)) {
    // The seat is stored now rather than looked up at expiry, so the bubble can be cleared even if
    // the speaker has left by then. The key is lower-cased because bubbleExpired() looks it up
    // that way.
    m_bubbleSeats.insert(nick.toLower(), seat);
    playSound(poker::kTableChatSound);
  }
  const bool mine = nick.compare(myNick(), Qt::CaseInsensitive) == 0;
  const poker::TableChatColours colours = poker::TableChatColoursOf(mine);
  // The angle brackets are escaped because ChatText can carry markup, as it does for winner lines;
  // a member's line should show as he typed it.
  AddGameLine(*this, nick + QLatin1Char(':'), ChatText(poker::EscapeAngles(text)), colours.nick, colours.text,
              false, 2, lineSettings());
}

ChatLineSettings Game::lineSettings() const {
  return m_services.settings ? ChatLineSettings::from(*m_services.settings) : ChatLineSettings{};
}

// Part of GameLineTarget, which this window passes itself as to AddGameLine(). The text is already
// html and is appended unchanged.
void Game::AddChat2(const QString &html) {
  m_chat->append(html);
}

void Game::showBubble(int seat) {
  Bubble &b = m_bubbles[seat];
  b.label->setText(poker::BubbleDisplay(b.caption));
  // Two long lines wrap: the bubble grows to hold them, within bounds.
  const QRect place = layout::bubble(seat);
  const int textHeight = b.label->heightForWidth(b.label->width());
  // The text gets 6 pixels of room, then the height is held between one and three times the
  // layout's. With a layout height of 30, text of 14 gives 20 and is raised to 30, text of 44
  // gives 50, and text of 100 is cut to 90.
  const int height = std::clamp(textHeight + 6, place.height(), 3 * place.height());
  // A bubble that grew past the felt's lower edge is moved up to end 2 pixels above it: on a felt
  // 500 high, a bubble of 60 starts at 438 at the lowest.
  const int top = std::min(place.top(), layout::kFelt.height() - height - 2);
  b.picture->setGeometry(place.left(), top, place.width(), height);
  b.label->resize(b.label->width(), height - 4);
  b.picture->show();
  // Brings the newest bubble above its neighbours and the banner, which may overlap it.
  b.picture->raise();
}

void Game::bubbleExpired(const QString &nick) {
  // take() also removes the entry, and gives 0 for a nick that is not there, which the next test
  // turns away.
  const int seat = m_bubbleSeats.take(nick.toLower());
  if (!poker::isSeatNumber(seat)) return;
  Bubble &b = m_bubbles[seat];
  b.picture->hide();
  b.label->clear();
  // Cleared along with the label, since AddChat() builds on the old caption and would otherwise
  // bring expired lines back.
  b.caption.clear();
}

QString Game::bubbleText(int seat) const {
  // isHidden() looks at the bubble's own state, so the answer is right even while the table window
  // itself is not on screen.
  if (!poker::isSeatNumber(seat) || m_bubbles[seat].picture->isHidden()) return {};
  return m_bubbles[seat].label->text();
}

int Game::bubbleTimerCount() const {
  return m_bubbleTimers->count();
}

// --- closing ---

void Game::closeEvent(QCloseEvent *event) {
  // A window can be closed more than once before it is deleted; the flag makes sure the leave
  // message and the clean-up happen a single time.
  if (!m_closed) {
    m_closed = true;
    // The deal steps and timers stop here because the object lives on until the event loop deletes
    // it, and they would go on changing a table already left.
    cancelSteps();
    m_turnTimer->stop();
    m_blink.stop();
    m_cashBlink.stop();
    m_bannerTimer.stop();
    m_bannerFill.stop();
    m_captionTimers->stopAll();
    m_bubbleTimers->stopAll();
    // The name came from the server, so it always goes back as it came.
    send(out::TableLeave(m_tableName));
    if (m_magnet) m_magnet->RemoveWindow(this);
    SaveFormPos(this);
  }
  event->accept();
}
