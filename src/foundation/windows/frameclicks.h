#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <functional>

// The member's clicks on the program's windows, the window manager's
// frames and title bars included. The window manager takes a click on a
// frame before the program sees it, so on X the clicks are read from the X
// server's raw pointer events while watched; elsewhere only the clicks the
// program's widgets get count, which the caller sees itself.
class FrameClicks : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit FrameClicks(std::function<void()> onClick, QObject *parent = nullptr);
  ~FrameClicks() override;
  FrameClicks(const FrameClicks &) = delete;
  FrameClicks &operator=(const FrameClicks &) = delete;

  void watch(bool on);

 protected:
  bool nativeEventFilter(const QByteArray &type, void *message, qintptr *result) override;

 private:
  // The pointer is over one of the program's windows or their frames.
  bool overProgramWindow() const;

  std::function<void()> m_onClick;
  bool m_watching = false;
  uint8_t m_opcode = 0;  // the X input extension's, 0 without it
};
