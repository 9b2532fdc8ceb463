#pragma once

#include "connection/outmessage.h"

#include <QObject>
#include <QTimer>

#include <functional>

// The "Sit out next hand." box and its label. Ticking asks the server to
// sit the member out ("+"), unticking to deal him in again ("-"); after a
// tick by hand the box and label stay greyed for two seconds.
class SitOutBox : public QObject {
  Q_OBJECT
 public:
  static constexpr int kGuardMs = 2000;
  using Sender = std::function<void(const OutMessage &)>;

  explicit SitOutBox(Sender send, QObject *parent = nullptr);

  bool checked() const { return m_checked; }
  bool enabled() const { return m_enabled; }

  // The box released with a mouse button; `nowChecked` is the value the
  // click has just given it. Only the left button sends.
  void boxReleased(Qt::MouseButton button, bool nowChecked);
  void labelClicked();
  // The turn timed out: "+" and ticked, without the guard.
  void sitOutAfterTimeout();

 Q_SIGNALS:
  void changed();

 private:
  void sitOut(bool guard);
  void comeBack();

  Sender m_send;
  QTimer m_guard;
  bool m_checked = false;
  bool m_enabled = true;
};
