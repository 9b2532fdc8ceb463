// Dealing: hole cards with the dealer button and blind markers, the board,
// folds and the clearing between hands. Cards go down one at a time with
// the deal sound and a pause, as timer steps: messages that arrive in
// between are handled at once, and card steps keep their order.
#include "poker/windows/game.h"

#include "foundation/clock.h"
#include "poker/besthand.h"
#include "poker/blinds.h"
#include "poker/turntimer.h"

#include <QPointer>
#include <QPushButton>

namespace {

constexpr int kDealSound = 9;

}  // namespace

void Game::queue(std::function<int()> step) {
  m_steps.append(std::move(step));
  if (m_stepping) return;
  m_stepping = true;
  runSteps();
}

void Game::runSteps() {
  while (!m_steps.isEmpty() && !m_closed) {
    const int pauseMs = m_steps.takeFirst()();
    if (pauseMs <= 0) continue;
    QPointer<Game> self(this);
    const int run = m_stepRun;
    QTimer::singleShot(Clock::interval(pauseMs), this, [self, run] {
      // A closed window, or steps dropped meanwhile, deal nothing more.
      if (!self || self->m_closed || run != self->m_stepRun) return;
      self->runSteps();
    });
    return;
  }
  m_stepping = false;
}

void Game::cancelSteps() {
  m_steps.clear();
  m_stepping = false;
  ++m_stepRun;
}

// One card into a slot with the deal sound; the pause that follows it.
int Game::dealCard(int slot, int shown, int card) {
  m_model.cards[slot].shown = shown;
  if (card) m_model.cards[slot].card = card;
  refresh();
  playSound(kDealSound);
  return kDealDelayMs;
}

QString Game::BestHand() const {
  const int own = ownSeat();
  if (!own) return QString();
  return poker::BestHand(m_model.seats[own].inHand, m_stage, m_model.holeThenBoard(own));
}

void Game::setHandCaption(int seat) {
  if (!poker::isSeatNumber(seat)) return;
  m_model.seats[seat].handText = BestHand();
  refresh();
}

void Game::Deal(int card1, int card2, int dealerSeat) {
  if (!poker::isSeatNumber(dealerSeat)) return;
  // A new deal replaces whatever was still being laid out.
  cancelSteps();
  m_model.ClearCards();
  const int own = ownSeat();
  if (!own)
    m_noSeatBoxes.show(
        {.title = QStringLiteral("Tavemo Chat Service"), .text = QStringLiteral("Spot not Found")});
  const poker::BlindMarkers markers = poker::DealMarkers(dealerSeat, m_model.seatsInHand());
  m_model.seats[dealerSeat].marker = poker::Marker::Dealer;
  if (markers.littleBlind) m_model.seats[markers.littleBlind].marker = poker::Marker::LittleBlind;
  if (markers.bigBlind) m_model.seats[markers.bigBlind].marker = poker::Marker::BigBlind;
  refresh();
  for (int pass = 0; pass < 2; ++pass) {
    const int card = pass == 0 ? card1 : card2;
    for (int k = 1; k <= poker::kSeats; ++k) {
      const int s = poker::seatAfter(dealerSeat, k);
      const int slot = 2 * s - 1 + pass;
      queue([this, s, own, slot, card] {
        if (s == own) return dealCard(slot, card, card);
        const poker::Seat &seat = m_model.seats[s];
        if (seat.occupied && seat.inHand) return dealCard(slot, poker::CardSlot::kBack, 0);
        return 0;
      });
    }
  }
  queue([this, own] {
    m_stage = 1;
    if (own) setHandCaption(own);
    return 0;
  });
}

void Game::flop1(int c1, int c2, int c3) {
  if (!ownSeat()) return;
  const int cards[] = {c1, c2, c3};
  for (int i = 0; i < 3; ++i) {
    const int slot = poker::kFlopSlot + i;
    const int card = cards[i];
    queue([this, slot, card] { return dealCard(slot, card, card); });
  }
  queue([this] {
    m_stage = 2;
    setHandCaption(ownSeat());
    return 0;
  });
}

void Game::flop2(int c) {
  if (!ownSeat()) return;
  queue([this, c] {
    dealCard(poker::kTurnSlot, c, c);
    m_stage = 3;
    setHandCaption(ownSeat());
    return 0;
  });
}

void Game::flop3(int c) {
  if (!ownSeat()) return;
  queue([this, c] {
    dealCard(poker::kRiverSlot, c, c);
    m_stage = 4;
    setHandCaption(ownSeat());
    return 0;
  });
}

void Game::NewGame() {
  // Cards of the hand before that are still waiting are dropped.
  cancelSteps();
  m_newHand = true;
  m_winnerLines.clear();
  for (int i = 1; i <= 4; ++i) m_commands[static_cast<std::size_t>(i)]->hide();
  m_panel->hide();
  m_model.ClearTurnMarks();
  DrawPot(0);
  m_model.ClearCards();
  for (int s = 1; s <= poker::kSeats; ++s) {
    m_model.seats[s].actionVisible = false;
    m_model.seats[s].actionText.clear();
    m_model.seats[s].marker = poker::Marker::None;
  }
  if (const int own = ownSeat()) m_model.seats[own].handText.clear();
  refresh();
}

void Game::Fold(const QString &name) {
  const int s = m_model.FindSeat(name);
  if (!s) return;
  // The cards leave the table; the slots keep what they held.
  m_model.cards[2 * s - 1].shown = 0;
  m_model.cards[2 * s].shown = 0;
  refresh();
}

// A member seated but not dealt in sees the others' cards go down when the
// big blind is posted, since no deal reaches him.
void Game::dealBacksAfterBigBlind(int bigBlindSeat, int own) {
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 1; k <= poker::kSeats; ++k) {
      const int s = poker::seatAfter(bigBlindSeat, k);
      const int slot = 2 * s - 1 + pass;
      queue([this, s, own, slot] {
        const poker::Seat &seat = m_model.seats[s];
        if (s == own || !seat.occupied || !seat.inHand) return 0;
        return dealCard(slot, poker::CardSlot::kBack, 0);
      });
    }
  }
}
