#include "rooms/windows/jointypeahead.h"

#include "foundation/clock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <QWindow>

namespace {

// Longer than a server takes to answer a join.
constexpr int kAnswerMs = 10000;
// A pause in the member's typing that ends a burst.
constexpr int kPauseMs = 1500;
// The longest a burst after a miss is held, however the member types on.
constexpr int kMostMissMs = 10000;
// The most keys held: a page of text, not a flood from a stuck key.
constexpr std::size_t kMostKeys = 4000;

bool isEnter(const QKeyEvent &key) {
  return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

}  // namespace

JoinTypeAhead::JoinTypeAhead(QObject *parent) : QObject(parent) {
  m_answer.setSingleShot(true);
  connect(&m_answer, &QTimer::timeout, this, [this] { miss(Miss::NoAnswer); });
  m_pause.setSingleShot(true);
  connect(&m_pause, &QTimer::timeout, this, &JoinTypeAhead::finishMiss);
}

JoinTypeAhead::~JoinTypeAhead() {
  stop();
}

void JoinTypeAhead::hold(JoinPlace place, const QString &name) {
  if (name.isEmpty()) return;
  // A new join: what the last one missed is told now, and the keys from
  // here on are the new one's.
  if (m_missed) finishMiss();
  if (!holding()) qApp->installEventFilter(this);
  if (place != m_place || m_name.compare(name, Qt::CaseInsensitive) != 0) m_line = nullptr;
  m_place = place;
  m_name = name;
  m_answer.start(Clock::interval(kAnswerMs));
}

void JoinTypeAhead::open(JoinPlace place, const QString &name, QWidget *line) {
  if (!holding() || !line || place != m_place || m_name.compare(name, Qt::CaseInsensitive) != 0) return;
  // Answered late, even after a miss: the keys are still the place's.
  m_missed = false;
  m_pause.stop();
  m_answer.stop();
  m_line = line;
  std::vector<std::unique_ptr<QKeyEvent>> keys;
  keys.swap(m_keys);
  for (const std::unique_ptr<QKeyEvent> &key : keys) deliver(key.get());
  if (m_line && m_line->window()->isActiveWindow()) stop();
}

void JoinTypeAhead::miss(Miss why) {
  if (!waiting()) return;
  m_missed = true;
  m_why = why;
  m_answer.stop();
  m_sinceMiss.start();
  m_pause.start(Clock::interval(kPauseMs));
}

void JoinTypeAhead::miss(Miss why, JoinPlace place, const QString &name) {
  if (place == m_place && m_name.compare(name, Qt::CaseInsensitive) == 0) miss(why);
}

void JoinTypeAhead::alreadyOpen(JoinPlace place, const QString &name, QWidget *line) {
  hold(place, name);
  open(place, name, line);
}

void JoinTypeAhead::deliver(QKeyEvent *key) {
  if (!m_line) return;
  std::unique_ptr<QEvent> copy(key->clone());
  QCoreApplication::sendEvent(m_line, copy.get());
}

void JoinTypeAhead::finishMiss() {
  const QStringList lines = typedLines(m_keys);
  const JoinPlace place = m_place;
  const QString name = m_name;
  const Miss why = m_why;
  stop();
  if (!lines.isEmpty() && m_showUnsent)
    m_showUnsent(QStringLiteral("Error: Not Sent.."), unsentText(place, name, why, lines));
}

void JoinTypeAhead::stop() {
  if (holding()) qApp->removeEventFilter(this);
  m_name.clear();
  m_line = nullptr;
  m_keys.clear();
  m_answer.stop();
  m_pause.stop();
  m_missed = false;
}

QStringList JoinTypeAhead::typedLines(const std::vector<std::unique_ptr<QKeyEvent>> &keys) {
  // The keys edit a line as the input line would have: a Backspace takes
  // back what it took back there.
  QLineEdit editor;
  QStringList lines;
  const auto endLine = [&] {
    if (!editor.text().isEmpty()) lines << editor.text();
    editor.clear();
  };
  for (const std::unique_ptr<QKeyEvent> &key : keys) {
    if (key->type() != QEvent::KeyPress) continue;
    if (isEnter(*key)) {
      endLine();
      continue;
    }
    std::unique_ptr<QEvent> copy(key->clone());
    QCoreApplication::sendEvent(&editor, copy.get());
  }
  endLine();
  return lines;
}

QString JoinTypeAhead::unsentText(JoinPlace place, const QString &name, Miss why, const QStringList &lines) {
  const QString where =
      (place == JoinPlace::Room ? QStringLiteral("the channel ") : QStringLiteral("the table ")) + name;
  QString lead;
  switch (why) {
    case Miss::Refused:
      lead = QStringLiteral("The server did not let you into %1.");
      break;
    case Miss::LinkLost:
      lead = QStringLiteral("The connection to the server ended before you were in %1.");
      break;
    case Miss::NoAnswer:
      lead = QStringLiteral("The server did not answer your join of %1 in time.");
      break;
    case Miss::CannotOpen:
      lead = QStringLiteral("%1 could not be opened: too many are open.");
      break;
  }
  QString text = lead.arg(where);
  text[0] = text[0].toUpper();
  return text + QStringLiteral(" What you typed for it was not sent:\n\n") + lines.join(u'\n');
}

bool JoinTypeAhead::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  // The place's window has the keyboard: the keys after go there by
  // themselves, and a window the member turns to next keeps its own.
  if (type == QEvent::WindowActivate && m_line && watched == m_line->window()) {
    stop();
    return false;
  }
  // After a miss, a click is the member turning to a window: the burst is over.
  if (m_missed && type == QEvent::MouseButtonPress && event->spontaneous()) {
    finishMiss();
    return false;
  }
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
    return false;
  // Keys from the keyboard reach the window first; the ones handed on
  // here are sent, not spontaneous, and pass.
  if (!event->spontaneous()) return false;
  if (m_line && m_line->window()->isActiveWindow()) {
    stop();
    return false;
  }
  // A shortcut of the window in use would act on the key before it is held.
  if (type == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  if (!qobject_cast<QWindow *>(watched)) return false;
  if (type == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    if (m_line) {
      deliver(key);
    } else {
      if (m_keys.size() < kMostKeys) m_keys.emplace_back(static_cast<QKeyEvent *>(key->clone()));
      if (m_missed) {
        if (m_sinceMiss.elapsed() >= Clock::interval(kMostMissMs))
          finishMiss();
        else
          m_pause.start(Clock::interval(kPauseMs));
      }
    }
  }
  return true;
}
