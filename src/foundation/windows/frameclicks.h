#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <functional>

class QWidget;

// The member's clicks on the program's windows, the window manager's
// frames and title bars included, and the member's turning to another
// program's window. The window manager takes a click on a frame before the
// program sees it, so on X the clicks are read from the X server's raw
// pointer events while watched, and a window of another program picked
// without a click from the window manager's note of the active window;
// elsewhere only the clicks the program's widgets get count, which the
// caller sees itself. A click on the program names the window it is on
// (the frame's window for a frame): the raw press comes in order with the
// keys typed after it, while the window manager may hold the click itself.
class FrameClicks : public QObject, public QAbstractNativeEventFilter {
 public:
  enum class Where { Ours, Elsewhere };
  explicit FrameClicks(std::function<void(Where, QWidget *window)> onTurn, QObject *parent = nullptr);
  ~FrameClicks() override;
  FrameClicks(const FrameClicks &) = delete;
  FrameClicks &operator=(const FrameClicks &) = delete;

  void watch(bool on);

 protected:
  bool nativeEventFilter(const QByteArray &type, void *message, qintptr *result) override;

 private:
  std::function<void(Where, QWidget *window)> m_onTurn;
  bool m_watching = false;
  uint8_t m_opcode = 0;       // the X input extension's, 0 without it
  uint32_t m_activeAtom = 0;  // _NET_ACTIVE_WINDOW
};
