#include "foundation/windows/copiesatend.h"

#include "foundation/copiesinprogress.h"
#include "foundation/windows/copyfailure.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/plaintext.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <utility>

namespace {

// Up until the copies are made: closing it cannot cut them short.
class FinishingWindow : public QDialog {
 public:
  using QDialog::QDialog;

 protected:
  void closeEvent(QCloseEvent *event) override { event->ignore(); }
  void reject() override {}
};

void say(const QString &line) {
  std::fputs(qPrintable(QStringLiteral("Tavemo: ") + line + u'\n'), stderr);
  std::fflush(stderr);
}

QString named(const CopiesInProgress::Copy &copy) {
  return QStringLiteral("%1 to %2")
      .arg(QFileInfo(copy.source).fileName(), QDir::toNativeSeparators(copy.target));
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
    QTimer::singleShot(0, this, &CopiesAtEnd::finish);
    return;
  }
  for (const CopiesInProgress::Copy &copy : list->copies())
    say(QStringLiteral("ending once the copy of %1 is saved.").arg(named(copy)));
  m_window = new FinishingWindow;
  m_window->setAttribute(Qt::WA_DeleteOnClose);
  m_window->setWindowTitle(QStringLiteral("Tavemo: Ending"));
  auto *layout = new QVBoxLayout(m_window);
  m_text = plainLabel(QString(), m_window);
  m_text->setWordWrap(true);
  // Wide enough for a path to read as one.
  m_text->setMinimumWidth(420);
  layout->addWidget(m_text);
  showCopies();
  MakeQuiet(m_window);
  m_window->show();
}

CopiesAtEnd::~CopiesAtEnd() {
  delete m_window.data();
}

void CopiesAtEnd::askedAgain() {
  if (CopiesInProgress::instance()->isEmpty()) finish();
}

void CopiesAtEnd::copyEnded(const QString &source, const QString &target, const WholeFileResult &result) {
  if (!result.ok) say(CopyFailureText(source, target, result).replace(u'\n', u' '));
  showCopies();
  check();
}

void CopiesAtEnd::showCopies() {
  if (!m_text) return;
  const QList<CopiesInProgress::Copy> copies = CopiesInProgress::instance()->copies();
  QStringList lines = {copies.size() == 1 ? QStringLiteral("Tavemo ends once this copy is saved:")
                                          : QStringLiteral("Tavemo ends once these copies are saved:"),
                       QString()};
  for (const CopiesInProgress::Copy &copy : copies) lines << named(copy);
  setPlainText(m_text, lines.join(u'\n'));
}

void CopiesAtEnd::check() {
  if (!CopiesInProgress::instance()->isEmpty()) return;
  if (m_window) {
    m_window->hide();
    m_window->deleteLater();
  }
  const QList<QMessageBox *> boxes = OpenCopyFailures();
  if (boxes.isEmpty()) {
    finish();
    return;
  }
  for (QMessageBox *box : boxes) {
    connect(box, &QDialog::finished, this, &CopiesAtEnd::check,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    connect(box, &QObject::destroyed, this, &CopiesAtEnd::check,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
  }
}

void CopiesAtEnd::finish() {
  if (!m_end) return;
  std::exchange(m_end, nullptr)();
}
