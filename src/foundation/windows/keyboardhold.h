#pragma once

#include <QObject>

// Keys typed for a window the program closed or hid by itself (a drop
// closes the tables and hides the buddy list while the member types there)
// go nowhere: while held, no key reaches any window of the program, nor
// its shortcuts, whichever window the window manager gave the keyboard to
// meanwhile (the newest: the login window, a room that came back). The
// member's click into a window of the program ends the hold, and the keys
// go where the member clicked.
class KeyboardHold : public QObject {
 public:
  explicit KeyboardHold(QObject *parent = nullptr);
  ~KeyboardHold() override;
  KeyboardHold(const KeyboardHold &) = delete;
  KeyboardHold &operator=(const KeyboardHold &) = delete;

  void hold();
  void release();
  bool held() const { return m_held; }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  bool m_held = false;
};
