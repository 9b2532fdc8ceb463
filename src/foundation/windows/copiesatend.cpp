/*
 * Holds back the program's end while CopiesInProgress still lists copies, then runs the m_end
 * callback once. The constructor hooks up the list's signals and puts up a window; from then on
 * check() decides when the end may come. Before a stop, it waits for an empty list and then for
 * the boxes of failed copies. After stop(), allStopped() is enough, and a deadline timer ends the
 * wait if that stays false. Both ways lead to finish(), which empties m_end, so a later call of
 * stop() or finish() does nothing.
 */
#include "foundation/windows/copiesatend.h"

#include "foundation/clock.h"
#include "foundation/copiesinprogress.h"
#include "foundation/processend.h"
#include "foundation/utilities.h"
#include "foundation/wholefile.h"
#include "foundation/windows/copyfailure.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/plaintext.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <utility>

namespace {

constexpr int kTickMs = 250;
// A removal of a temporary file that takes longer is held by the disk.
constexpr int kStopDeadlineMs = 5000;

const char *const kStopText = "Stop the copies and end";

// Up until the copies are made: closing it, as Escape does, asks whether to
// stop them instead.
class FinishingWindow : public QDialog {
 public:
  FinishingWindow(std::function<void()> closing) : m_closing(std::move(closing)) {}

 protected:
  // Ignoring the event keeps the window up, so WA_DeleteOnClose does not act here. check() and
  // finish() take the window down themselves with hide() and deleteLater(), neither of which asks
  // the question.
  void closeEvent(QCloseEvent *event) override {
    event->ignore();
    m_closing();
  }
  void reject() override { m_closing(); }

 private:
  std::function<void()> m_closing;
};

void say(const QString &line) {
  std::fputs(qPrintable(QStringLiteral("Tavemo: ") + line + u'\n'), stderr);
  std::fflush(stderr);
}

QString named(const CopiesInProgress::Copy &copy) {
  return QStringLiteral("%1 to %2")
      .arg(QFileInfo(copy.source).fileName(), QDir::toNativeSeparators(copy.target));
}

QString progressOf(const CopiesInProgress::Copy &copy) {
  const CopyControl *control = copy.control.get();
  // A negative size counts as not begun and is tested first: such a copy reads as waiting even
  // after a stop was asked.
  if (!control || control->size() < 0) return QStringLiteral("waiting for the copy before it");
  if (control->stopAsked()) return QStringLiteral("stopping");
  const qint64 size = control->size();
  if (control->syncing())
    return QStringLiteral("all %1 written, waiting for the disk to take it")
        .arg(FormatFileSize(double(size)));
  const qint64 copied = control->copied();
  // An empty file counts as 100, which avoids a division by zero. The division cuts off: 2 of 3
  // bytes give 200 / 3, shown as 66%.
  const int percent = size > 0 ? int(copied * 100 / size) : 100;
  return QStringLiteral("%1 of %2 (%3%)")
      .arg(FormatFileSize(double(copied)), FormatFileSize(double(size)))
      .arg(percent);
}

}  // namespace

CopiesAtEnd::CopiesAtEnd(std::function<void()> end, QObject *parent)
    : QObject(parent), m_end(std::move(end)) {
  CopiesInProgress *list = CopiesInProgress::instance();
  connect(list, &CopiesInProgress::copyEnded, this,
          [this](const CopiesInProgress::Copy &copy, const WholeFileResult &result) {
            copyEnded(copy.source, copy.target, result);
          });
  // One the member starts meanwhile is waited for too.
  connect(list, &CopiesInProgress::copyStarted, this, [this](const CopiesInProgress::Copy &copy) {
    say(QStringLiteral("ending once the copy of %1 is saved.").arg(named(copy)));
    showCopies();
  });
  if (list->isEmpty()) {
    // A zero timer lets the constructor return before m_end runs, and drops the call if this
    // object goes first. No window is made on this path, so the other methods test their pointers.
    QTimer::singleShot(0, this, &CopiesAtEnd::finish);
    return;
  }
  for (const CopiesInProgress::Copy &copy : list->copies())
    say(QStringLiteral("ending once the copy of %1 is saved.").arg(named(copy)));
  say(QStringLiteral("to stop the copies and end now, end Tavemo again (SIGTERM, or Ctrl+C in the terminal) "
                     "or press \"%1\": each file then keeps what it had.")
          .arg(QLatin1String(kStopText)));
  m_window = new FinishingWindow([this] { askToStop(); });
  m_window->setAttribute(Qt::WA_DeleteOnClose);
  m_window->setWindowTitle(QStringLiteral("Tavemo: Ending"));
  auto *layout = new QVBoxLayout(m_window);
  m_text = plainLabel(QString(), m_window);
  m_text->setWordWrap(true);
  // Wide enough for a path to read as one.
  m_text->setMinimumWidth(420);
  layout->addWidget(m_text);
  QLabel *how = plainLabel(
      QStringLiteral("Stopping keeps each file as it was before its copy, and a copy to a new name makes no "
                     "file. Ended again (SIGTERM, or Ctrl+C in its terminal), Tavemo stops the copies and "
                     "ends without asking."),
      m_window);
  how->setWordWrap(true);
  layout->addWidget(how);
  m_stopButton = new QPushButton(QLatin1String(kStopText), m_window);
  // Neither Enter nor Space typed in the window is a stop: only a press of
  // the button is.
  m_stopButton->setAutoDefault(false);
  m_stopButton->setFocusPolicy(Qt::NoFocus);
  connect(m_stopButton, &QPushButton::clicked, this, &CopiesAtEnd::stop);
  layout->addWidget(m_stopButton, 0, Qt::AlignRight);
  showCopies();
  // Before a stop the tick only redraws, as copyEnded() calls check(); a stop is polled here as
  // well.
  connect(&m_tick, &QTimer::timeout, this, [this] {
    showCopies();
    if (m_stopping) check();
  });
  m_tick.start(Clock::interval(kTickMs));
  MakeQuiet(m_window);
  m_window->show();
}

CopiesAtEnd::~CopiesAtEnd() {
  // The window's callback holds this object's pointer, so the window must not outlive it. The
  // QPointer is null if the window has already gone, and deleting null does nothing.
  delete m_window.data();
}

QPushButton *CopiesAtEnd::stopButton() const {
  return m_stopButton;
}

void CopiesAtEnd::askedAgain() {
  stop();
}

void CopiesAtEnd::askToStop() {
  if (m_stopping) return;
  if (m_question) {
    m_question->raise();
    m_question->activateWindow();
    return;
  }
  m_question = OpenBox(QMessageBox::Question, QStringLiteral("Stop the copies?"),
                       QStringLiteral("Stop the copies and end Tavemo now?\n\nEach file keeps what it had "
                                      "before its copy, and a copy to a new name makes no file."),
                       QMessageBox::Yes | QMessageBox::No, m_window);
  WhenBoxCloses(m_question, this, [this](QMessageBox::StandardButton answer) {
    if (answer == QMessageBox::Yes) stop();
  });
}

void CopiesAtEnd::stop() {
  if (m_stopping || !m_end) return;
  // Set before the question is closed: should its closing bring a Yes, stop() finds the flag and
  // returns.
  m_stopping = true;
  if (m_question) m_question->close();
  CopiesInProgress *list = CopiesInProgress::instance();
  if (!list->isEmpty()) say(QStringLiteral("stopping the copies and ending now: each file keeps what it had."));
  list->stopAll();
  for (const CopiesInProgress::Copy &copy : list->copies())
    if (copy.control && copy.control->tooLate())
      say(QStringLiteral("%1 was already taking the copy's contents: it keeps them.")
              .arg(QDir::toNativeSeparators(copy.target)));
  if (m_stopButton) m_stopButton->setEnabled(false);
  showCopies();
  // Connected once, as the guard at the top lets stop() through a single time. Settled copies get
  // no line; for the others, tooLate() means the target's contents are in doubt, while a temporary
  // name without it means only that file may be left over.
  connect(&m_stopDeadline, &QTimer::timeout, this, [this] {
    for (const CopiesInProgress::Copy &copy : CopiesInProgress::instance()->copies()) {
      const QString temp = copy.control ? copy.control->temporary() : QString();
      if (copy.control && !copy.control->settled() && copy.control->tooLate())
        say(QStringLiteral("the disk does not answer: %1 may have what it had or the copy's contents.")
                .arg(QDir::toNativeSeparators(copy.target)));
      else if (copy.control && !copy.control->settled() && !temp.isEmpty())
        say(QStringLiteral("the disk does not answer: the unfinished copy %1 may stay until the next start "
                           "removes it; %2 keeps what it had.")
                .arg(QDir::toNativeSeparators(temp), QDir::toNativeSeparators(copy.target)));
    }
    finish();
  });
  m_stopDeadline.setSingleShot(true);
  m_stopDeadline.start(Clock::interval(kStopDeadlineMs));
  // check() stops the tick when only failure boxes hold up the end; a stop asked for after that
  // starts it again.
  if (!m_tick.isActive()) m_tick.start(Clock::interval(kTickMs));
  check();
}

void CopiesAtEnd::copyEnded(const QString &source, const QString &target, const WholeFileResult &result) {
  // Tested before ok, so a stopped copy is not told as a failure. A saved copy gets a line only
  // while stopping, and a failure's line breaks become spaces to keep it on one line.
  if (result.stopped)
    say(QStringLiteral("the copy of %1 to %2 was stopped; that file is as it was.")
            .arg(QFileInfo(source).fileName(), QDir::toNativeSeparators(target)));
  else if (!result.ok)
    say(CopyFailureText(source, target, result).replace(u'\n', u' '));
  else if (m_stopping)
    say(QStringLiteral("the copy of %1 to %2 was saved before it could be stopped.")
            .arg(QFileInfo(source).fileName(), QDir::toNativeSeparators(target)));
  showCopies();
  check();
}

void CopiesAtEnd::showCopies() {
  if (!m_text) return;
  const QList<CopiesInProgress::Copy> copies = CopiesInProgress::instance()->copies();
  QStringList lines;
  if (m_stopping)
    lines << QStringLiteral("Stopping the copies; Tavemo ends once they have let go of their files:");
  else
    lines << (copies.size() == 1 ? QStringLiteral("Tavemo ends once this copy is saved:")
                                 : QStringLiteral("Tavemo ends once these copies are saved:"));
  lines << QString();
  for (const CopiesInProgress::Copy &copy : copies) lines << named(copy) + QStringLiteral(": ") + progressOf(copy);
  setPlainText(m_text, lines.join(u'\n'));
}

void CopiesAtEnd::check() {
  if (m_stopping) {
    // What failed before the stop was told in its box; the member asked to end.
    if (CopiesInProgress::instance()->allStopped()) finish();
    return;
  }
  if (!CopiesInProgress::instance()->isEmpty()) return;
  m_tick.stop();
  if (m_window) {
    m_window->hide();
    m_window->deleteLater();
  }
  const QList<QMessageBox *> boxes = OpenCopyFailures();
  if (boxes.isEmpty()) {
    finish();
    return;
  }
  // Each closed box brings check() back, which lists the open ones afresh: with two boxes, the
  // first to close leaves one, the second leads to finish(). Queued, the check runs after the box
  // has finished its closing; unique, a box still open is not connected twice; destroyed covers a
  // box deleted without being closed.
  for (QMessageBox *box : boxes) {
    connect(box, &QDialog::finished, this, &CopiesAtEnd::check,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    connect(box, &QObject::destroyed, this, &CopiesAtEnd::check,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
  }
}

void CopiesAtEnd::finish() {
  if (!m_end) return;
  m_tick.stop();
  m_stopDeadline.stop();
  // A stopped copy whose worker the disk still holds: the process ends
  // without waiting for that thread.
  if (m_stopping && !CopiesInProgress::instance()->isEmpty()) processend::markThreadLeft();
  // stop() may have come here from the window's own button, so the window is deleted later, once
  // that click has been handled.
  if (m_window) {
    m_window->hide();
    m_window->deleteLater();
  }
  // m_end is emptied before the call, so an end that leads back here finds nothing to run. The
  // moved-out function lives until the call returns, and no member is touched after it.
  std::exchange(m_end, nullptr)();
}
