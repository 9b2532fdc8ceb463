#include "rooms/windows/roomtypeahead.h"

#include "foundation/clock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace {

// Longer than a server takes to answer a join; a refused join is not
// answered at all.
constexpr int kAnswerMs = 4000;

}  // namespace

RoomTypeAhead::RoomTypeAhead(QObject *parent) : QObject(parent) {
  m_giveUp.setSingleShot(true);
  connect(&m_giveUp, &QTimer::timeout, this, &RoomTypeAhead::giveUp);
}

RoomTypeAhead::~RoomTypeAhead() {
  stop();
}

void RoomTypeAhead::hold(const QString &room) {
  if (room.isEmpty()) return;
  if (!holding()) qApp->installEventFilter(this);
  if (m_room.compare(room, Qt::CaseInsensitive) != 0) m_line = nullptr;
  m_room = room;
  m_giveUp.start(Clock::interval(kAnswerMs));
}

void RoomTypeAhead::open(const QString &room, QWidget *line) {
  if (!holding() || !line || m_room.compare(room, Qt::CaseInsensitive) != 0) return;
  m_line = line;
  std::vector<std::unique_ptr<QKeyEvent>> keys;
  keys.swap(m_keys);
  for (const std::unique_ptr<QKeyEvent> &key : keys) deliver(key.get());
  if (m_line && m_line->window()->isActiveWindow()) stop();
}

void RoomTypeAhead::deliver(QKeyEvent *key) {
  if (!m_line) return;
  std::unique_ptr<QEvent> copy(key->clone());
  QCoreApplication::sendEvent(m_line, copy.get());
}

void RoomTypeAhead::giveUp() {
  std::vector<std::unique_ptr<QKeyEvent>> keys;
  keys.swap(m_keys);
  stop();
  for (const std::unique_ptr<QKeyEvent> &key : keys) {
    QWidget *inUse = QApplication::focusWidget();
    if (!inUse) break;
    std::unique_ptr<QEvent> copy(key->clone());
    QCoreApplication::sendEvent(inUse, copy.get());
  }
}

void RoomTypeAhead::stop() {
  if (holding()) qApp->removeEventFilter(this);
  m_room.clear();
  m_line = nullptr;
  m_keys.clear();
  m_giveUp.stop();
}

bool RoomTypeAhead::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  // The room's window has the keyboard: the keys after go there by
  // themselves, and a window the member turns to next keeps its own.
  if (type == QEvent::WindowActivate && m_line && watched == m_line->window()) {
    stop();
    return false;
  }
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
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
    if (m_line)
      deliver(key);
    else
      m_keys.emplace_back(static_cast<QKeyEvent *>(key->clone()));
  }
  return true;
}
