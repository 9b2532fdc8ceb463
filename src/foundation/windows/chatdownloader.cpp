/*
 * Fetches an installer to a local path and shows how far it has come. StartUpdate clears the
 * previous run and hands the address to m_download, whose stateChanged signal drives the rest
 * through onStateChanged. While data arrives, one timer polls the byte counts for the bar and
 * caption, and a slower one works out speed and times. Both read their figures from m_download, so
 * the window keeps no byte counts of its own. The end states stop the timers and put a result text
 * under the rows.
 */
#include "foundation/windows/chatdownloader.h"

#include "foundation/clock.h"
#include "foundation/downloadformat.h"
#include "foundation/updatenotice.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/plaintext.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Stands in a row until its figure is known; StartUpdate puts it back so that a second run does
// not begin with the first one's numbers.
const QString kUnknown = QStringLiteral("??");
// The widest values a download writes: a 100 GB installer, 999 hours.
constexpr qint64 kWidestBytes = 100LL * 1024 * 1024 * 1024;
// 3,596,400 + 3,540 + 59 = 3,599,999 seconds, one short of 1,000 hours.
constexpr qint64 kWidestSeconds = 999 * 3600 + 59 * 60 + 59;
constexpr double kWidestSpeed = 99999.99;

// A row wide enough for the longest value it will show, so the window's
// default size holds every row whole.
QLabel *addRow(QGridLayout *grid, QWidget *parent, const char *captionName, const QString &caption,
               const char *valueName, const QString &widest) {
  auto *label = new QLabel(caption, parent);
  label->setObjectName(QLatin1String(captionName));
  auto *value = plainLabel(kUnknown, parent);
  value->setObjectName(QLatin1String(valueName));
  // Measured in the label's own font, so a growing figure does not shift the layout while it
  // changes.
  value->setMinimumWidth(value->fontMetrics().horizontalAdvance(widest) + 2);
  const int row = grid->rowCount();
  grid->addWidget(label, row, 0);
  grid->addWidget(value, row, 1);
  return value;
}

}  // namespace

ChatDownloader::ChatDownloader(QWidget *parent) : QWidget(parent) {
  // Closing also deletes the window, so a caller must not use a plain pointer to it afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(UpdaterCaption(0));
  // Only a default: setInstallerPath can replace it, but must do so before StartUpdate, which
  // passes the path on.
  m_installerPath = UpdateNotice::InstallerPath();

  auto *layout = new QVBoxLayout(this);
  m_link = new QLineEdit(this);
  m_link->setObjectName(QStringLiteral("Text1"));
  m_link->setReadOnly(true);
  layout->addWidget(m_link);

  m_frame = new QGroupBox(QStringLiteral("Tavemo Update Download Progress:"), this);
  m_frame->setObjectName(QStringLiteral("Frame1"));
  auto *frameLayout = new QVBoxLayout(m_frame);
  m_bar = new QProgressBar(m_frame);
  m_bar->setObjectName(QStringLiteral("ProgressBar1"));
  m_bar->setRange(0, 100);
  m_bar->setValue(0);
  frameLayout->addWidget(m_bar);
  auto *grid = new QGridLayout;
  const QString bytes = FormatBytes(kWidestBytes);
  const QString time = ConvertTime(kWidestSeconds);
  m_size = addRow(grid, m_frame, "Label2", QStringLiteral("File Size:"), "lblSize", bytes);
  m_received = addRow(grid, m_frame, "Label3", QStringLiteral("Recieved:"), "lblRecieve", bytes);
  m_speedLabel =
      addRow(grid, m_frame, "Label4", QStringLiteral("Speed:"), "lblSpeed", SpeedText(kWidestSpeed));
  m_elapsed = addRow(grid, m_frame, "Label6", QStringLiteral("Elapsed Time:"), "lblElapsed", time);
  m_remaining = addRow(grid, m_frame, "Label5", QStringLiteral("Time Remaining:"), "lblRemaining", time);
  grid->setColumnStretch(1, 1);
  frameLayout->addLayout(grid);
  // The frame's title carries the connection state: room for the longest.
  int title = 0;
  for (int state = 0; state <= 9; ++state)
    title = qMax(title, m_frame->fontMetrics().horizontalAdvance(QStringLiteral("File Download Status: ") +
                                                                 SocketStateText(state)));
  m_frame->setMinimumWidth(title + 40);
  layout->addWidget(m_frame);
  // The caption grows with the percentage: room for the widest, so the
  // window manager's frame shows it whole.
  layout->addItem(new QSpacerItem(TitleWidth(this, UpdaterCaption(100)) - layout->contentsMargins().left() -
                                      layout->contentsMargins().right(),
                                  0, QSizePolicy::Fixed, QSizePolicy::Minimum));
  // Never smaller than its rows need.
  layout->setSizeConstraint(QLayout::SetMinimumSize);

  m_result = plainLabel({}, this);
  m_result->setObjectName(QStringLiteral("lblResult"));
  m_result->setWordWrap(true);
  // The window's least height leaves out the lines a wrapped text takes at
  // the width it is given: the result asks for them, so the rows above it
  // keep theirs.
  m_result->installEventFilter(this);
  m_result->hide();
  layout->addWidget(m_result);
  m_openFolder = new QPushButton(QStringLiteral("Open Folder"), this);
  m_openFolder->setObjectName(QStringLiteral("btnOpenFolder"));
  m_openFolder->hide();
  layout->addWidget(m_openFolder, 0, Qt::AlignRight);
  connect(m_openFolder, &QPushButton::clicked, this, &ChatDownloader::openFolder);

  // Both timers are only set up here; they start at Receiving and stop at the end states or in
  // Reset.
  m_progressTimer.setInterval(Clock::interval(100));
  m_timeTimer.setInterval(Clock::interval(1000));
  connect(&m_progressTimer, &QTimer::timeout, this, &ChatDownloader::updateProgress);
  connect(&m_timeTimer, &QTimer::timeout, this, &ChatDownloader::updateTimes);
  connect(&m_download, &InstallerDownload::stateChanged, this, &ChatDownloader::onStateChanged);
  showStatus(SocketStateText(0));
}

// An empty address is shown in the box and nothing more: a running download and its figures stay
// as they are.
void ChatDownloader::StartUpdate(const QString &url) {
  m_link->setText(url);
  if (url.isEmpty()) return;
  // Goes before the hiding below: if the cancel is reported as Cancelled, onStateChanged shows
  // m_result again, and the old text would stay in view.
  Reset();
  for (QLabel *label : {m_size, m_received, m_speedLabel, m_elapsed, m_remaining}) label->setText(kUnknown);
  m_result->hide();
  m_openFolder->hide();
  m_bar->show();
  setWindowTitle(UpdaterCaption(0));
  m_download.start(url, m_installerPath);
}

void ChatDownloader::Reset() {
  CloseSocket();
  m_bar->setValue(0);
  m_progressTimer.stop();
  m_timeTimer.stop();
}

void ChatDownloader::CloseSocket() {
  m_download.cancel();
}

bool ChatDownloader::eventFilter(QObject *watched, QEvent *event) {
  // The new minimum height can cause another resize, but at an unchanged width it yields the same
  // height, so the exchange settles. The event is passed on, so the label still handles it itself.
  if (watched == m_result && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    m_result->setMinimumHeight(m_result->heightForWidth(m_result->width()));
  return QWidget::eventFilter(watched, event);
}

void ChatDownloader::closeEvent(QCloseEvent *event) {
  CloseSocket();
  event->accept();
}

void ChatDownloader::onStateChanged(InstallerDownload::State state) {
  using State = InstallerDownload::State;
  switch (state) {
    case State::Idle:
      showStatus(SocketStateText(0));
      break;
    case State::Connecting:
      showStatus(SocketStateText(6));
      break;
    case State::Receiving:
      showStatus(SocketStateText(7));
      m_progressTimer.start();
      m_timeTimer.start();
      break;
    case State::Complete:
      // With the timers stopped, one last updateProgress picks up the bytes that came in since the
      // last tick. The times are written here directly because updateTimes returns early once
      // everything has been received.
      m_progressTimer.stop();
      m_timeTimer.stop();
      updateProgress();
      m_elapsed->setText(ConvertTime(m_download.startedAt().secsTo(Clock::now())));
      m_remaining->setText(ConvertTime(0));
      m_speedLabel->setText(QStringLiteral("0"));
      m_bar->hide();
      showStatus(tr("Download Complete"));
      m_result->setText(savedText());
      m_result->show();
      m_openFolder->show();
      break;
    // Both ends leave the bar at its last value and differ only in the status line. The folder
    // button stays hidden, as StartUpdate left it.
    case State::Failed:
    case State::Cancelled:
      m_progressTimer.stop();
      m_timeTimer.stop();
      showStatus(state == State::Failed ? SocketStateText(9) : tr("Cancelled"));
      m_result->setText(m_download.failureText());
      m_result->show();
      break;
  }
}

void ChatDownloader::updateProgress() {
  const qint64 total = m_download.total();
  const qint64 received = m_download.received();
  // Without an announced length only what arrived is known.
  if (received > 0 || total > 0) m_received->setText(FormatBytes(received));
  if (total <= 0) return;
  m_size->setText(FormatBytes(total));
  const int percent = DownloadPercent(received, total);
  m_bar->setValue(percent);
  setWindowTitle(UpdaterCaption(percent));
}

void ChatDownloader::updateTimes() {
  const qint64 total = m_download.total();
  const qint64 received = m_download.received();
  // Without a total there is no remaining time to work out, and at the full count the Complete
  // state writes the final figures.
  if (total <= 0 || received >= total) return;
  const qint64 elapsedMs = m_download.startedAt().msecsTo(Clock::now());
  // Whole-number division for the clock, floating point for the speed: 2,500 ms shows as 2 seconds
  // but counts as 2.5.
  m_elapsed->setText(ConvertTime(elapsedMs / 1000));
  // Before any time has passed the last speed stands.
  if (const auto speed = DownloadSpeed(received, elapsedMs / 1000.0)) m_speed = *speed;
  if (const auto left = RemainingSeconds(received, total, m_speed)) m_remaining->setText(ConvertTime(*left));
  m_speedLabel->setText(SpeedText(m_speed));
}

void ChatDownloader::showStatus(const QString &text) {
  const QString caption = QStringLiteral("File Download Status: ") + text;
  if (m_frame->title() != caption) m_frame->setTitle(caption);
}

QString ChatDownloader::savedText() const {
  return tr("The installer was saved as %1. It has not been started: check it, then run it yourself.")
      .arg(QDir::toNativeSeparators(m_download.targetPath()));
}

// Opens the directory, not the installer itself: for a target of /tmp/setup.exe the folder is
// /tmp.
void ChatDownloader::openFolder() {
  // Only the folder this client wrote the installer to.
  const QString folder = QFileInfo(m_download.targetPath()).absolutePath();
  // On failure the message is built anew from savedText(), so repeated clicks do not pile up
  // notes.
  if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) return;
  // Where the desktop has nothing that opens folders, the window says where
  // to look instead of the program's error output alone.
  m_result->setText(savedText() + QStringLiteral("\n\n") +
                    tr("This desktop has no program that opens folders: the installer is in the folder %1.")
                        .arg(QDir::toNativeSeparators(folder)));
}
