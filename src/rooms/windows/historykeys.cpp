/*
 * Steps through an input line's history by key code alone, so Shift+Up walks it just as Up does,
 * and leaves other keys alone.
 */
#include "rooms/windows/historykeys.h"

#include "rooms/inputhistory.h"

#include <QApplication>
#include <QKeyEvent>

bool HistoryKey(const QKeyEvent *event, InputHistory &history,
                const std::function<void(const QString &)> &show) {
  if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down) return false;
  const std::optional<QString> entry = event->key() == Qt::Key_Up ? history.up() : history.down();
  if (entry)
    show(*entry);
  else
    QApplication::beep();
  return true;
}
