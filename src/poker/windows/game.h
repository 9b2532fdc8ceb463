#pragma once

#include "connection/inpoker.h"
#include "foundation/windows/noticequeue.h"
#include "foundation/windows/skinnable.h"
#include "poker/tablemodel.h"
#include "poker/turnoptions.h"
#include "rooms/addlines.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

class ChatBudget;
class ChatSettings;
class JoinRequests;
class MagneticHook;
class NamedTimers;
class OutMessage;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class Sender;
class Session;
class SitOutBox;
class TableChat;
class TableFelt;
class TurnTimer;
class frmCards;
struct ViewLink;

// One poker table the member sits at, "Tavemo Texas Hold'em (<table>)".
// The server runs the game; the window draws what it reports (seats, cards,
// bets, the pot, turns, winners) and sends the member's actions. A table
// has one window, opened by its TableOpened; closing it leaves the table.
// Deletes itself on close.
class Game : public QWidget, public Skinnable, public GameLineTarget {
  Q_OBJECT
 public:
  struct Services {
    Session *session = nullptr;  // MyNick
    ChatSettings *settings = nullptr;
    Sender *sender = nullptr;
    const frmCards *cards = nullptr;
    // What the table's chat keeps, with every other chat view.
    ChatBudget *chatBudget = nullptr;
    // The main window's snapping group; the table joins it while open.
    MagneticHook *magnet = nullptr;
    QWidget *magnetParent = nullptr;
    // Without these: EventSounds::current(), no private tab, nobody a buddy.
    std::function<void(int soundEvent)> playSound;
    std::function<void(const QString &nick)> openPrivate;
    std::function<bool(const QString &nick)> isBuddy;
    // The smiley picker aimed at this table, its top left corner at `at`.
    std::function<void(Game *table, const QPoint &at)> openSmileys;
    // The joins the member asked for: a room link clicked in the chat.
    JoinRequests *joins = nullptr;
  };

  static constexpr int kDealDelayMs = 400;
  static constexpr int kCaptionMs = 2000;
  static constexpr int kBlinkMs = 500;
  static constexpr int kBannerMs = 6000;
  static constexpr const char *kOutOfCashText =
      "YOU ARE OUT OF CASH!  Please use the Tavemo Automated Teller Machine (In the lower right.) to "
      "request more money.";

  explicit Game(const Services &services, QWidget *parent = nullptr);
  ~Game() override;

  // --- seats (table snapshot, seat lists, cash) ---
  // The server's snapshot of the table. Again on an open window, it is drawn
  // over what the window shows: its seats replace those shown, while the
  // name, the cards already down and the chat stay.
  // A new window opens with the keyboard in its chat line, or without
  // taking the keyboard from the window in use when `quiet`.
  void OpenTable(const in::TableOpened &table, bool quiet = false);
  void SetSeat(const in::SeatRecord &record);
  void UpdateSeats(const QList<in::SeatRecord> &records);
  void RefreshSeats(const QList<in::SeatRecord> &records);
  void UpdateCash(int seat, double cash);
  const QString &TableName() const { return m_tableName; }
  bool isNamed(const QString &table) const;
  // Closed, and deleted once the event loop gets to it.
  bool closed() const { return m_closed; }

  // --- dealing ---
  // Cards and seats are checked by the caller (1..52, 1..8).
  void Deal(int card1, int card2, int dealerSeat);
  void flop1(int c1, int c2, int c3);
  void flop2(int c);
  void flop3(int c);
  void NewGame();
  void Fold(const QString &name);
  int PlayerCount() const { return m_model.PlayerCount(); }
  // True while cards are still being laid out.
  bool dealing() const { return m_stepping; }

  // --- bets and pot ---
  void DrawBet(double amount, const QString &name, const QString &actionText);
  void DrawPot(double amount);

  // --- turn and actions; false for a seat the table does not have ---
  bool UpdateTurn(int seat, double amount, int flag);

  // --- winner and out of cash ---
  void ShowWinner(const QString &text);
  void OutofCash(const QString &code);

  // --- chat ---
  // A line the server relayed: in the view, and in a bubble over the
  // speaker's seat for eight seconds after his last line.
  void AddChat(const QString &nick, const QString &text);
  void AddChat2(const QString &html) override;
  // The bubble over `seat` as it shows now; empty when hidden.
  QString bubbleText(int seat) const;
  int bubbleTimerCount() const;
  // The smiley picker's codes: a line of its own to the table (no echo, as
  // for any line), or the code at the end of the chat input.
  void SendSmiley(const QString &code);
  void InsertSmiley(const QString &code);

  // The description of the member's best hand, empty out of the hand.
  QString BestHand() const;

  // The table keeps its own colours whatever the theme.
  void DoSkin() override {}

  // What the window shows, for its painter and for tests.
  const poker::TableModel &model() const { return m_model; }
  int Stage() const { return m_stage; }
  bool NewHand() const { return m_newHand; }
  int TurnTicks() const;
  QString potCaption() const;
  bool bannerShown() const;
  QString bannerText() const;
  bool outOfCashShown() const;
  TableChat *chat() const { return m_chat; }

 protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  struct SeatLabels {
    QLabel *player = nullptr;  // Label2
    QLabel *cash = nullptr;    // Money
    QLabel *hand = nullptr;    // Hand
    QLabel *action = nullptr;  // Action
  };
  void buildTable();
  void buildPanel(QWidget *strip);
  void refresh();
  int ownSeat() const;
  QString myNick() const;
  void playSound(int soundEvent) const;
  bool send(const OutMessage &message);
  void setHandCaption(int seat);

  // Dealing steps (gamedeal.cpp).
  void queue(std::function<int()> step);
  void runSteps();
  void cancelSteps();
  int dealCard(int slot, int shown, int card);
  void dealBacksAfterBigBlind(int bigBlindSeat, int own);

  // Seat menu and blink (game.cpp).
  void seatMenu(int seat);
  void blink();

  // Turn panel (gameturn.cpp).
  void showPanel(const poker::TurnPanel &panel);
  void pressCommand1();
  void pressAction(const OutMessage &message, bool focusInput);
  void raiseChosen(int item);

  void chatEntered(const QString &text);
  void chatLinkClicked(const ViewLink &link);
  void bubbleExpired(const QString &nick);
  void showBubble(int seat);
  ChatLineSettings lineSettings() const;
  void actionCaptionExpired(const QString &name);
  void showOutOfCash();
  void blinkOutOfCash();

  Services m_services;
  QPointer<MagneticHook> m_magnet;
  poker::TableModel m_model;
  QString m_tableName;
  bool m_opened = false;  // a snapshot named the window
  int m_stage = 0;
  bool m_newHand = false;
  bool m_closed = false;

  TableFelt *m_felt = nullptr;
  std::array<SeatLabels, poker::kSeats + 1> m_seatLabels{};
  QLabel *m_tableLabel = nullptr;        // Label7
  QLabel *m_descriptionLabel = nullptr;  // Label4
  QLabel *m_potLabel = nullptr;          // Label1
  QWidget *m_banner = nullptr;           // Picture1
  QLabel *m_bannerText = nullptr;        // Label6
  QLabel *m_outOfCash = nullptr;         // Label8
  QLabel *m_requestMoney = nullptr;      // Label9
  bool m_outOfCashOn = false;            // the server's last word on the notice
  TableChat *m_chat = nullptr;
  struct Bubble {
    QWidget *picture = nullptr;  // Image1
    QLabel *label = nullptr;     // Label5
    QString caption;             // each line ends with CR LF
  };
  std::array<Bubble, poker::kSeats + 1> m_bubbles{};
  NamedTimers *m_bubbleTimers = nullptr;  // Chatter
  // The seat each running bubble timer hides, by lower-cased nick; 0 for none.
  QHash<QString, int> m_bubbleSeats;

  QWidget *m_panel = nullptr;                 // Image2
  std::array<QPushButton *, 5> m_commands{};  // Command1..4
  QMenu *m_raiseMenu = nullptr;               // mnu_raise
  QAction *m_allIn = nullptr;                 // mnu_allin
  std::array<QAction *, 6> m_raiseItems{};    // mnu_raise4 .. mnu_raisea
  poker::TurnPanel m_turn;                    // what the panel offers now
  QCheckBox *m_sitOutBox = nullptr;           // Check1
  QLabel *m_sitOutLabel = nullptr;            // Label3

  QMenu *m_seatMenu = nullptr;  // mnu_click
  QAction *m_viewProfile = nullptr;
  QAction *m_addBuddy = nullptr;
  QString m_menuNick;

  SitOutBox *m_sitOut = nullptr;
  NoticeQueue m_noSeatBoxes{this};         // "Spot not Found" at a deal
  TurnTimer *m_turnTimer = nullptr;        // MyTurn
  NamedTimers *m_captionTimers = nullptr;  // ActionTimer
  QTimer m_blink;                          // Timer1
  QTimer m_bannerTimer;                    // WinningHand
  QStringList m_winnerLines;               // the banner's, for the hand just ended
  QTimer m_bannerFill;                     // the lines of a turn shown together at its end
  QTimer m_cashBlink;                      // Timer3

  // Card steps in order; each answers the pause before the next (0: none).
  QList<std::function<int()>> m_steps;
  bool m_stepping = false;
  int m_stepRun = 0;  // bumped when queued steps are dropped
};
