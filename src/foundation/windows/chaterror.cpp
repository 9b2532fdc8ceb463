#include "foundation/windows/chaterror.h"

#include "foundation/errorlog.h"
#include "foundation/twips.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/plaintext.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

ChatError::ChatError(ErrorLog *log, QWidget *parent) : QWidget(parent), m_log(log) {
  setObjectName(QStringLiteral("ChatError"));
  setWindowTitle(QStringLiteral("Tavemo Error Message."));
  // Errors come while the member may be typing: the log shows and comes to
  // the front, the keyboard stays where it is.
  MakeQuiet(this);
  resize(twips::toPixels(6000), twips::toPixels(3600));

  auto *layout = new QVBoxLayout(this);
  m_heading = plainLabel(QStringLiteral("Tavemo Error Message."), this);
  m_heading->setObjectName(QStringLiteral("Label7"));
  layout->addWidget(m_heading);

  m_text = new QPlainTextEdit(this);
  m_text->setObjectName(QStringLiteral("Text1"));
  m_text->setReadOnly(true);
  // Read-only: an undo history would only keep removed text alive.
  m_text->setUndoRedoEnabled(false);
  m_text->setToolTip(QStringLiteral("Chat Error Messages.."));
  layout->addWidget(m_text, 1);

  auto *bottom = new QHBoxLayout;
  bottom->addStretch();
  m_close = new QPushButton(QStringLiteral("Close"), this);
  m_close->setObjectName(QStringLiteral("XPButton1"));
  bottom->addWidget(m_close);
  layout->addLayout(bottom);

  connect(m_close, &QPushButton::clicked, this, &ChatError::closeLog);
  RestoreFormPos(this, false);
}

void ChatError::closeEvent(QCloseEvent *event) {
  SaveFormPos(this);
  QWidget::closeEvent(event);
}

ChatErrorPresenter::ChatErrorPresenter(ErrorLog *log, QObject *parent) : QObject(parent), m_log(log) {
  connect(log, &ErrorLog::entryAdded, this, [this](const QString &, const QString &title) {
    if (!m_window) {
      m_window = new ChatError(m_log);
      m_window->setAttribute(Qt::WA_DeleteOnClose);
      connect(m_window, &QObject::destroyed, m_log, [log = m_log] {
        if (log) log->reset();
      });
      Q_EMIT windowCreated(m_window);
    }
    m_window->showEntry(title);
  });
}

ChatErrorPresenter::~ChatErrorPresenter() {
  delete m_window;
}

void ChatError::showEntry(const QString &title) {
  if (!isVisible()) {
    show();
  } else {
    raise();
  }
  if (!title.isEmpty()) m_heading->setText(QStringLiteral("Tavemo Error Message: ") + title);
  // Only what is new goes into the view: redrawing the whole log for every
  // entry would stall the program under a flood of errors.
  const QString text = m_log ? m_log->text() : QString();
  const qsizetype dropped = m_log ? m_log->dropped() : 0;
  if (text.size() < m_shown || dropped != m_shownDropped) {
    // The log was emptied, or let go of its oldest entries (about half of
    // it at a time, so this is rare): the view starts again.
    m_text->clear();
    m_shown = 0;
    m_shownDropped = dropped;
  }
  QString added = text.sliced(m_shown);
  m_shown = text.size();
  added.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  QTextCursor end(m_text->document());
  end.movePosition(QTextCursor::End);
  end.insertText(added);
  m_text->moveCursor(QTextCursor::End);
  m_text->ensureCursorVisible();
}

void ChatError::closeLog() {
  if (m_log) m_log->clear();
  m_text->clear();
  m_shown = 0;
  m_shownDropped = 0;
  hide();
}
