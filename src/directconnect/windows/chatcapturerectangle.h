#pragma once

#include "directconnect/captureselection.h"
#include "foundation/windows/skinnable.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QRubberBand;

// The full-screen overlay of a screenshot: the desktop frozen as it looked
// when the capture started; the member drags out a rectangle with the left
// button (or presses F1 for the whole screen), and the region goes to the
// partner as a JPEG from the "downloaded" folder. The right button cancels,
// a double click closes. One at a time; it deletes itself when done.
class ChatCaptureRectangle : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  // The conversation the capture was started from.
  struct Target {
    // The tab's link may send a file now (up, nothing moving).
    std::function<bool()> linkReady;
    // Hands the finished JPEG to the tab's link.
    std::function<void(const QString &path)> send;
    QPointer<QWidget> pmWindow;  // kept out of the picture or restored after
    QString nick;                // names the file
    QString folder;              // the "downloaded" folder
  };
  using Grabber = std::function<QPixmap()>;

  explicit ChatCaptureRectangle(Target target, QWidget *parent = nullptr);
  ~ChatCaptureRectangle() override;

  // Whether a capture may start: the link is ready and no screenshot is
  // being written (the busy cursor shows while one is).
  static bool CanStart(const Target &target);
  // Freezes the desktop and shows the overlay; `minimiseFirst` minimises
  // the conversation window first, so it is not in the picture, and shows
  // the overlay without blocking the rest of the program.
  void StartCapture(bool minimiseFirst);

  // Tests freeze a picture of their own instead of the screen.
  void setGrabber(Grabber grab) { m_grab = std::move(grab); }
  QPixmap frozen() const { return m_frozen; }
  const CaptureSelection &selection() const { return m_selection; }

  void DoSkin() override {}  // the frozen screen is all it shows

 Q_SIGNALS:
  // The JPEG is on disk and was handed to the link (or the capture failed
  // with its box).
  void finished(const QString &path);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;

 private:
  void freezeDesktop();
  void captureRegion();
  void SendScreenshot(const QImage &source);
  void screenshotWritten(const QString &path, bool written);
  void restoreConversation();

  Target m_target;
  Grabber m_grab;
  QPixmap m_frozen;
  CaptureSelection m_selection;
  QRubberBand *m_band = nullptr;
  bool m_modal = false;
  bool m_writing = false;  // its file is being finished, under the busy cursor
};
