#include "foundation/windows/escapekey.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

// Sees the key once the widget with the focus has passed it up to the window.
class EscapeCloses : public QObject {
 public:
  explicit EscapeCloses(QWidget *window) : QObject(window), m_window(window) {}

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
      return QObject::eventFilter(watched, event);
    m_window->close();
    return true;
  }

 private:
  QWidget *m_window;
};

}  // namespace

void closeOnEscape(QWidget *window) {
  window->installEventFilter(new EscapeCloses(window));
}
