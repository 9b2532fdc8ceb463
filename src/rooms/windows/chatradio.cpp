/*
 * Plays a radio stream in a small window and shows the player's reports in two status bars.
 * PlayStream checks the address, starts the player and shows the window; after that the player's
 * signals update the texts. The window owns the player and deletes itself on close, which ends
 * both.
 */
#include "rooms/windows/chatradio.h"

#include "foundation/windows/formpos.h"
#include "foundation/windows/magnetichook.h"
#include "foundation/windows/plaintext.h"
#include "rooms/streamplayer.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// The stretch of 1 lets the text take the whole width of its bar.
QLabel *panelText(QStatusBar *bar, const char *name, const QString &text) {
  auto *label = plainLabel(text, bar);
  label->setObjectName(QLatin1String(name));
  bar->addWidget(label, 1);
  return label;
}

}  // namespace

ChatRadio::ChatRadio(std::unique_ptr<StreamPlayer> player, MagneticHook *magnet, QWidget *magnetParent,
                     QWidget *parent)
    : QWidget(parent, Qt::Window), m_player(std::move(player)), m_magnet(magnet) {
  setObjectName(QStringLiteral("ChatRadio"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Tavemo Radio.."));
  resize(320, 140);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The player shows no controls of its own: a dark screen where it sits.
  m_screen = new QWidget(this);
  m_screen->setObjectName(QStringLiteral("MP"));
  m_screen->setAutoFillBackground(true);
  QPalette dark = m_screen->palette();
  dark.setColor(QPalette::Window, Qt::black);
  m_screen->setPalette(dark);
  layout->addWidget(m_screen, 1);
  m_station = new QStatusBar(this);
  m_station->setObjectName(QStringLiteral("StatusBar2"));
  m_station->setSizeGripEnabled(false);
  m_stationText = panelText(m_station, "Panel1", QStringLiteral("Radio Station"));
  layout->addWidget(m_station);
  m_status = new QStatusBar(this);
  m_status->setObjectName(QStringLiteral("StatusBar1"));
  m_statusText = panelText(m_status, "Panel1", QStringLiteral("Status:"));
  layout->addWidget(m_status);

  connect(m_player.get(), &StreamPlayer::statusChanged, this, &ChatRadio::showStatus);
  // The signal comes with true at the start of buffering and false at its end. The media name is
  // read only at the end, so the station text stays as it was while the stream loads.
  connect(m_player.get(), &StreamPlayer::buffering, this, [this](bool start) {
    if (!start) m_stationText->setText(m_player->currentMediaName());
  });

  // The stored position is restored before the window is handed to the magnet, which thus gets it
  // where it will stand.
  RestoreFormPos(this, false);
  if (m_magnet) m_magnet->AddWindow(this, magnetParent);
}

ChatRadio::~ChatRadio() = default;

void ChatRadio::showStatus() {
  const QString status = m_player->statusText();
  // An empty status is passed over, so the last message stays readable.
  if (!status.isEmpty()) m_statusText->setText(status);
}

QString ChatRadio::stationText() const {
  return m_stationText->text();
}

QString ChatRadio::statusText() const {
  return m_statusText->text();
}

// An address that is no stream changes nothing: the current stream plays on and a hidden window
// stays hidden. True means the player was told to start, not that sound has come.
bool ChatRadio::PlayStream(const QUrl &url) {
  if (!IsStreamUrl(url)) return false;
  m_player->setUrl(url);
  m_player->play();
  // A player that cannot start may never report a change: show where it stands.
  showStatus();
  if (!isVisible()) show();
  return true;
}

void ChatRadio::closeEvent(QCloseEvent *event) {
  m_closing = true;
  SaveFormPos(this);
  // The magnet must let go of the window here, because accepting the close leads to its deletion.
  if (m_magnet) m_magnet->RemoveWindow(this);
  event->accept();
}
