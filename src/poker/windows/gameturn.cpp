// Whose turn it is, and on the member's own turn the action panel, the
// raise menu, the turn timeout and the sit-out box.
#include "poker/windows/game.h"

#include "connection/outpoker.h"
#include "foundation/windows/skin.h"
#include "poker/cashformat.h"
#include "poker/sitoutbox.h"
#include "poker/turntimer.h"
#include "poker/windows/roundedplate.h"
#include "poker/windows/tablechat.h"

#include <QCheckBox>
#include <QCursor>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kTurnSound = 13;

// Object name and starting caption of one raise item. showPanel replaces the caption with the
// turn's own text whenever the item is visible.
struct RaiseItemDesign {
  const char *name;
  const char *caption;
};
// Largest share first, as the menu lists them.
constexpr RaiseItemDesign kRaiseItems[] = {{"mnu_raise4", "Raise: 1/4"},   {"mnu_raise3", "Raise: 1/8"},
                                           {"mnu_raise2", "Raise: 1/16"},  {"mnu_raise1", "Raise: 1/32"},
                                           {"mnu_raise0", "Raise: 1/100"}, {"mnu_raisea", "Raise: 1/500"}};

}  // namespace

// Builds the action panel, the sit-out row and the raise menu, then wires them up. The strip must
// already have a layout, and m_sitOut and m_turnTimer must already exist, since both are connected
// here.
void Game::buildPanel(QWidget *strip) {
  auto *column = new QWidget(strip);
  column->setFixedWidth(250);
  auto *columnLayout = new QVBoxLayout(column);
  columnLayout->setContentsMargins(0, 0, 0, 0);

  m_panel = new RoundedPlate({QColor(60, 44, 30), QColor(140, 100, 60), 1, 6}, column);
  m_panel->setObjectName(QStringLiteral("Image2"));
  auto *grid = new QGridLayout(m_panel);
  // Entry 0 is a filler so that the index equals the command number: 1 is Raise, 2 Call, 3 Check
  // and 4 Fold, as m_commands is used throughout.
  const char *names[] = {"", "Command1", "Command2", "Command3", "Command4"};
  const char *captions[] = {"", "Raise", "Call ($0)", "Check", "Fold"};
  for (int i = 1; i <= 4; ++i) {
    auto *button = new QPushButton(QString::fromLatin1(captions[i]), m_panel);
    button->setObjectName(QLatin1String(names[i]));
    button->setMinimumHeight(30);
    m_commands[static_cast<std::size_t>(i)] = button;
  }
  // Call and Check share one place: at most one of them shows.
  grid->addWidget(m_commands[1], 0, 0);
  grid->addWidget(m_commands[2], 0, 1);
  grid->addWidget(m_commands[3], 0, 1);
  grid->addWidget(m_commands[4], 1, 0, 1, 2);
  m_panel->hide();
  columnLayout->addWidget(m_panel);
  columnLayout->addStretch();

  auto *sitOutRow = new QHBoxLayout;
  m_sitOutBox = new QCheckBox(column);
  m_sitOutBox->setObjectName(QStringLiteral("Check1"));
  // Only a click asks the server; the keyboard does not toggle the box.
  m_sitOutBox->setFocusPolicy(Qt::NoFocus);
  m_sitOutLabel = new QLabel(QStringLiteral("Sit out next hand."), column);
  m_sitOutLabel->setObjectName(QStringLiteral("Label3"));
  Skin::setFore(m_sitOutLabel, 0xFFFFFF);
  m_sitOutLabel->setCursor(Qt::PointingHandCursor);
  // A QLabel has no click signal, so its mouse events go through this window's event filter.
  m_sitOutLabel->installEventFilter(this);
  sitOutRow->addWidget(m_sitOutBox);
  sitOutRow->addWidget(m_sitOutLabel, 1);
  columnLayout->addLayout(sitOutRow);
  strip->layout()->addWidget(column);

  m_raiseMenu = new QMenu(this);
  m_raiseMenu->setObjectName(QStringLiteral("mnu_raise"));
  m_allIn = m_raiseMenu->addAction(QStringLiteral("All In: ($0)"));
  m_allIn->setObjectName(QStringLiteral("mnu_allin"));
  m_raiseMenu->addSeparator()->setObjectName(QStringLiteral("mnu_space1"));
  // The index ties three lists together: the menu item, its kRaiseItems entry and the amount in
  // m_turn.raise that raiseChosen sends. Their order must stay the same.
  for (std::size_t i = 0; i < m_raiseItems.size(); ++i) {
    m_raiseItems[i] = m_raiseMenu->addAction(QString::fromLatin1(kRaiseItems[i].caption));
    m_raiseItems[i]->setObjectName(QLatin1String(kRaiseItems[i].name));
    connect(m_raiseItems[i], &QAction::triggered, this, [this, i] { raiseChosen(static_cast<int>(i)); });
  }

  connect(m_commands[1], &QPushButton::clicked, this, &Game::pressCommand1);
  connect(m_commands[2], &QPushButton::clicked, this, [this] { pressAction(poker::CallMessage(), false); });
  connect(m_commands[3], &QPushButton::clicked, this, [this] { pressAction(poker::CheckMessage(), true); });
  connect(m_commands[4], &QPushButton::clicked, this, [this] { pressAction(poker::FoldMessage(), true); });
  connect(m_allIn, &QAction::triggered, this, [this] { pressAction(poker::AllInMessage(), false); });

  // clicked comes from the user's action and not from setChecked, so the changed handler below can
  // update the box without calling boxReleased again.
  connect(m_sitOutBox, &QCheckBox::clicked, this,
          [this](bool checked) { m_sitOut->boxReleased(Qt::LeftButton, checked); });
  connect(m_sitOut, &SitOutBox::changed, this, [this] {
    m_sitOutBox->setChecked(m_sitOut->checked());
    m_sitOutBox->setEnabled(m_sitOut->enabled());
    m_sitOutLabel->setEnabled(m_sitOut->enabled());
  });
  connect(m_turnTimer, &TurnTimer::alertSound, this, [this] { playSound(kTurnSound); });
  connect(m_turnTimer, &TurnTimer::restoreWindow, this, [this] {
    // Only a minimised or maximised window is touched; clearing just these two bits leaves other
    // window states as they are.
    const Qt::WindowStates odd = Qt::WindowMinimized | Qt::WindowMaximized;
    if (!(windowState() & odd)) return;
    setWindowState(windowState() & ~odd);
    activateWindow();
  });
  // A timeout sends nothing from here; it takes the panel away and returns the keyboard to the
  // chat input.
  connect(m_turnTimer, &TurnTimer::timedOut, this, [this] {
    m_panel->hide();
    m_chat->input()->setFocus();
  });
}

int Game::TurnTicks() const {
  return m_turnTimer->ticks();
}

// Returns false when DecideTurn yields no decision, leaving the marks, panel and timer as they
// were. Otherwise the old turn marks go first, so the mark of the previous seat does not linger
// beside the new one.
bool Game::UpdateTurn(int seat, double amount, int flag) {
  const int own = ownSeat();
  const auto decision = poker::DecideTurn(seat, flag, own);
  if (!decision) return false;
  m_model.ClearTurnMarks();
  if (!own) {
    refresh();
    return true;
  }
  if (decision->markedSeat) {
    poker::Seat &marked = m_model.seats[decision->markedSeat];
    marked.actionVisible = false;
    marked.actionText.clear();
    marked.turn = poker::TurnMark::On;
  }
  refresh();
  if (!decision->ownTurn) {
    for (int i = 1; i <= 4; ++i) m_commands[static_cast<std::size_t>(i)]->hide();
    m_panel->hide();
    m_turnTimer->stop();
    return true;
  }
  // Sound and timer start on the member's own turn even if the decision leaves the panel out.
  playSound(kTurnSound);
  m_turnTimer->start();
  if (!decision->showPanel) return true;
  // The cash is read back from the seat's caption; one that gives no amount counts as 0.
  const qint64 cash = poker::CashFromCaption(m_model.seats[own].cashCaption()).value_or(0);
  // Kept in m_turn because a raise is chosen later and needs this turn's toCall and raise amounts.
  m_turn = poker::PanelFor(amount, cash);
  showPanel(m_turn);
  // Nothing left to put in: the all-in goes without asking.
  if (m_turn.sendAllInNow) pressCommand1();
  return true;
}

// Sets each caption and visibility anew for the turn. It has to run before pressCommand1, which
// reads the caption of the first button to decide what to do.
void Game::showPanel(const poker::TurnPanel &panel) {
  m_panel->show();
  m_commands[1]->setText(panel.command1Caption);
  m_commands[1]->show();
  m_commands[2]->setText(panel.callCaption);
  m_commands[2]->setVisible(panel.callVisible);
  m_commands[3]->setVisible(panel.checkVisible);
  m_commands[4]->setVisible(panel.foldVisible);
  for (std::size_t i = 0; i < m_raiseItems.size(); ++i) {
    // A hidden item keeps its old caption, which shows again only after being replaced.
    if (panel.raise[i].visible) m_raiseItems[i]->setText(panel.raise[i].caption);
    m_raiseItems[i]->setVisible(panel.raise[i].visible);
  }
  m_allIn->setText(panel.allInCaption);
  m_allIn->setVisible(true);
}

// The button's caption picks the action: an all-in caption sends the all-in at once, any other
// opens the raise menu at the mouse pointer.
void Game::pressCommand1() {
  if (poker::IsAllInCaption(m_commands[1]->text())) {
    pressAction(poker::AllInMessage(), false);
  } else {
    m_raiseMenu->popup(QCursor::pos());
  }
  // popup returns without waiting for a choice, so this runs while the raise menu may still be
  // open.
  m_chat->input()->setFocus();
}

// Common end of the member's actions. Stopping the timer keeps an answered turn from timing out
// later; Check and Fold also ask for the focus to go to the chat input.
void Game::pressAction(const OutMessage &message, bool focusInput) {
  send(message);
  m_panel->hide();
  m_turnTimer->stop();
  if (focusInput) m_chat->input()->setFocus();
}

// The item counts from 0 in menu order, so 0 is the 1/4 raise and 5 the 1/500 one; the amount
// comes from the panel last stored by UpdateTurn.
void Game::raiseChosen(int item) {
  pressAction(poker::RaiseMessage(m_turn.toCall, m_turn.raise[static_cast<std::size_t>(item)]), false);
}
