#pragma once

class QWidget;

// Hiding to the tray for the two windows that go there when the member
// minimises them.
//
// Leaving the minimised state asks the X server to map the window. Done
// while the window is iconic, it races the window manager's own unmapping
// and flashes the window back on screen, or leaves it mapped outside its
// frame. And a window shown while Qt still holds it minimised goes out
// marked hidden, so the window manager may keep it iconic. So the window
// goes out of sight still minimised, and leaves that state just before it
// is shown again, when mapping it is what is wanted anyway.
class TrayHiding {
 public:
  explicit TrayHiding(QWidget *window) : m_window(window) {}

  // Minimised with a tray to come back from: out of sight, state untouched.
  void hideMinimised();
  // Call before the window's setVisible(true): a window that went to the
  // tray minimised comes back in its normal state.
  void showing();

 private:
  QWidget *m_window;
  bool m_inTray = false;
};
