// Bets and the pot as chip piles, the action captions over the seats, the
// winner banner and the out-of-cash notice.
#include "poker/windows/game.h"

#include "connection/outpoker.h"
#include "foundation/clock.h"
#include "foundation/windows/skin.h"
#include "poker/blinds.h"
#include "poker/chips.h"
#include "poker/namedtimers.h"
#include "poker/turntimer.h"
#include "rooms/chatline.h"

#include <QLabel>

namespace {

// The winner's line in the table chat: label and text in light pink.
constexpr qint64 kWinnerColour = 0xD7C7FF;

}  // namespace

void Game::DrawBet(double amount, const QString &name, const QString &actionText) {
  if (const auto sound = poker::ActionSound(actionText)) playSound(*sound);
  const int own = ownSeat();
  const int betSeat = m_model.FindSeat(name);
  if (!betSeat) return;

  // Watching a hand without cards (seated out of it, or not seated at all).
  const bool watching = !own || !m_model.seats[own].inHand;
  if (m_newHand && watching && poker::IsBigBlindAction(actionText)) {
    m_newHand = false;
    const poker::BlindMarkers markers = poker::BigBlindMarkers(betSeat, m_model.seatsInHand());
    if (markers.dealer) m_model.seats[markers.dealer].marker = poker::Marker::Dealer;
    if (markers.littleBlind) m_model.seats[markers.littleBlind].marker = poker::Marker::LittleBlind;
    if (markers.bigBlind) m_model.seats[markers.bigBlind].marker = poker::Marker::BigBlind;
    dealBacksAfterBigBlind(betSeat, own);
  }

  poker::Seat &seat = m_model.seats[betSeat];
  seat.actionText = actionText;
  seat.actionVisible = true;
  m_captionTimers->start(name);
  m_model.bets[betSeat] = poker::BetPiles(amount);
  refresh();
}

void Game::actionCaptionExpired(const QString &name) {
  const int s = m_model.FindSeat(name);
  if (!s) return;
  m_model.seats[s].actionVisible = false;
  m_model.seats[s].actionText.clear();
  refresh();
}

void Game::DrawPot(double amount) {
  for (auto &piles : m_model.bets) piles.clear();
  m_model.potAmount = amount;
  m_model.pot = poker::PotPiles(amount);
  refresh();
}

void Game::ShowWinner(const QString &text) {
  m_newHand = true;
  m_model.ClearTurnMarks();
  m_panel->hide();
  m_turnTimer->stop();
  // Each pot of a hand has its winner's line: the banner shows them all
  // until it closes or the next hand begins.
  if (m_banner->isHidden()) m_winnerLines.clear();
  poker::AddWinnerLine(m_winnerLines, text);
  // The first line of a turn shows at once; the lines after it in the same
  // turn show with it at the turn's end, so a burst of winners lays the
  // banner out once, not once per line.
  if (!m_bannerFill.isActive()) {
    m_bannerText->setText(m_winnerLines.join(u'\n'));
    m_bannerFill.start(0);
  }
  m_banner->show();
  m_banner->raise();
  showOutOfCash();
  // A second winner within the six seconds gets six seconds of its own.
  m_bannerTimer.start(Clock::interval(kBannerMs));
  refresh();
  // The server's markup takes effect in the chat, through the sanitiser.
  AddGameLine(*this, QStringLiteral("\u00bb Game \u00ab "), ChatText(text), kWinnerColour, kWinnerColour,
              false, 2, lineSettings());
}

bool Game::bannerShown() const {
  return !m_banner->isHidden();
}

QString Game::bannerText() const {
  return m_bannerText->text();
}

void Game::OutofCash(const QString &code) {
  if (code == QLatin1String("1")) {
    m_outOfCashOn = true;
  } else if (code == QLatin1String("2")) {
    m_outOfCashOn = false;
  } else {
    return;
  }
  showOutOfCash();
}

// The notice lies where the winner banner shows: it waits under the banner
// until the banner closes. The link beside the table stays in reach.
void Game::showOutOfCash() {
  m_outOfCash->setVisible(m_outOfCashOn && m_banner->isHidden());
  m_requestMoney->setVisible(m_outOfCashOn);
}

bool Game::outOfCashShown() const {
  return !m_outOfCash->isHidden();
}

void Game::blinkOutOfCash() {
  if (m_requestMoney->isHidden()) return;
  // The link flips red and white, the notice white and grey, in turn.
  const bool wasRed = !m_requestMoney->property("white").toBool();
  m_requestMoney->setProperty("white", wasRed);
  // The system's 0xBBGGRR numbers: white and red, light grey and white.
  Skin::setFore(m_requestMoney, wasRed ? 0xFFFFFF : 0x0000FF);
  Skin::setFore(m_outOfCash, wasRed ? 0xE1E1E1 : 0xFFFFFF);
}
