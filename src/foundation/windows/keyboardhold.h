#pragma once

#include "foundation/windows/frameclicks.h"

#include <QObject>
#include <QPointer>
#include <QRect>

class QLabel;
class QScreen;
class QWidget;

// Keys typed for a window the program closed or hid by itself (a drop
// closes the tables and hides the buddy list while the member types there)
// go nowhere: while held, no key reaches any window of the program, nor its
// shortcuts, nor an input method's letters, whichever window the window
// manager gave the keyboard to meanwhile (the newest: the login window, a
// room that came back). The window that has the keyboard says so. The
// member's click into a window of the program, its frame or title bar,
// ends the hold, and so does Escape; the keys after go where the keyboard
// is.
class KeyboardHold : public QObject {
 public:
  explicit KeyboardHold(QObject *parent = nullptr);
  ~KeyboardHold() override;
  KeyboardHold(const KeyboardHold &) = delete;
  KeyboardHold &operator=(const KeyboardHold &) = delete;

  // `typedAt`: where the window typed in stood, to say so there while no
  // window of the program has the keyboard.
  void hold(const QRect &typedAt = {});
  void release();
  bool held() const { return m_held; }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  // Says so where the member looks: against the window that has the
  // keyboard.
  void tell(QWidget *window);
  // Against `window` (its frame, global): above, else below, else beside
  // it, clear of the program's boxes where there is such a place.
  void tellAt(const QRect &window, const QScreen *screen);
  // The input method's sequence begun (a dead key's) is forgotten: the
  // input method takes the keys before the hold sees them.
  static void forgetComposition();

  bool m_held = false;
  FrameClicks m_clicks;
  QPointer<QLabel> m_notice;
  // What the note stands against: placed again as it or a box moves.
  QPointer<QWidget> m_toldOf;
  QRect m_typedAt;
};
