/*
 * Drives the screenshot overlay with mouse and key events and checks what it sends, writes and
 * leaves behind. A Target hands it the link check, the send callback, the window to minimise, the
 * nick and the folder. StartCapture puts up a frozen picture of the screen, and a drag or F1 picks
 * the part that goes to a JPEG, whose path is then passed to send. Four tests use a rig with a
 * painted picture in place of the screen, so the expected pixels are known. Results arrive through
 * the event loop, so the tests wait for them before checking.
 */
#include "directconnect/windows/chatcapturerectangle.h"

#include "foundation/clock.h"
#include "support/testhelpers.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A frozen "screen" of four coloured quarters.
QPixmap quarters() {
  // A new pixmap has undefined content; the four rectangles together cover all 400 by 300 pixels.
  QPixmap p(400, 300);
  QPainter painter(&p);
  painter.fillRect(0, 0, 200, 150, QColor(220, 30, 30));
  painter.fillRect(200, 0, 200, 150, QColor(30, 200, 40));
  painter.fillRect(0, 150, 200, 150, QColor(40, 40, 220));
  painter.fillRect(200, 150, 200, 150, QColor(240, 240, 240));
  return p;
}

// The overlay can delete itself, so it is held by a QPointer. Its callbacks use the rig's members
// through this, so the rig must not be copied or moved and must outlive the overlay.
struct Rig {
  QTemporaryDir dir;
  QWidget pm;
  bool ready = true;
  QStringList sent;
  QPointer<ChatCaptureRectangle> overlay;

  Rig() {
    Clock::setScale(0.01);
    ChatCaptureRectangle::Target t;
    t.linkReady = [this] { return ready; };
    t.send = [this](const QString &path) { sent << path; };
    t.pmWindow = &pm;
    t.nick = QStringLiteral("Ann");
    t.folder = dir.path();
    overlay = new ChatCaptureRectangle(t);
    overlay->setGrabber(quarters);
  }
  ~Rig() {
    // Goes first, while the members its callbacks use still exist. If the overlay has already
    // deleted itself the pointer is null and this does nothing.
    delete overlay.data();
    // The scale is shared by the whole process, so it is put back for the tests that follow.
    Clock::setScale(1);
    for (QWidget *w : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox *>(w)) delete w;
  }
  bool start(bool minimiseFirst) {
    overlay->StartCapture(minimiseFirst);
    return waitUntil([this] { return overlay && overlay->isVisible(); });
  }
  QMessageBox *box() const {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible()) return b;
    return nullptr;
  }
};

QColor colourNear(const QImage &image, int x, int y) {
  return image.pixelColor(x, y);
}

// JPEG is lossy, so each channel may be off by up to 23.
bool close(const QColor &a, const QColor &b) {
  return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 && qAbs(a.blue() - b.blue()) < 24;
}

}  // namespace

TEST(ChatCaptureRectangle, ADraggedRegionGoesOutAsAJpegOfThatRegion) {
  Rig rig;
  rig.pm.show();
  ASSERT_TRUE(rig.start(true));
  EXPECT_TRUE(rig.pm.isMinimized());
  // Drag up-left across the meeting point of the four quarters.
  QTest::mousePress(rig.overlay, Qt::LeftButton, {}, QPoint(260, 200));
  // A move made during a drag has no button of its own but reports the left one as held.
  QMouseEvent move(QEvent::MouseMove, QPointF(140, 100), QPointF(140, 100), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(rig.overlay, &move);
  QTest::mouseRelease(rig.overlay, Qt::LeftButton, {}, QPoint(140, 100));
  ASSERT_TRUE(waitUntil([&] { return rig.sent.size() == 1; }));
  EXPECT_EQ(rig.sent[0], QDir(rig.dir.path()).filePath("Ann_ss0.jpg"));
  EXPECT_FALSE(rig.pm.isMinimized());
  const QImage jpeg(rig.sent[0]);
  // 260 - 140 by 200 - 100.
  ASSERT_EQ(jpeg.size(), QSize(120, 100));
  // The picture starts at screen point 140, 100, so the quarters meet at 60, 50 inside it. The
  // samples keep well away from that point, where compression mixes the colours; 100, 20 for
  // instance is screen point 240, 120, in the green quarter.
  EXPECT_TRUE(close(colourNear(jpeg, 20, 20), QColor(220, 30, 30)));
  EXPECT_TRUE(close(colourNear(jpeg, 100, 20), QColor(30, 200, 40)));
  EXPECT_TRUE(close(colourNear(jpeg, 20, 80), QColor(40, 40, 220)));
  EXPECT_TRUE(close(colourNear(jpeg, 100, 80), QColor(240, 240, 240)));
  EXPECT_TRUE(waitUntil([&] { return rig.overlay.isNull(); }));
  // CanStart refuses while an override cursor is set, so one left behind would block the next
  // capture.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ChatCaptureRectangle, F1SendsTheWholeFrozenScreenUnderTheNextFreeName) {
  Rig rig;
  QFile taken(QDir(rig.dir.path()).filePath("Ann_ss0.jpg"));
  // An empty file is enough to take the name.
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.close();
  ASSERT_TRUE(rig.start(false));
  QTest::keyClick(rig.overlay, Qt::Key_F1);
  ASSERT_TRUE(waitUntil([&] { return rig.sent.size() == 1; }));
  EXPECT_TRUE(rig.sent[0].endsWith("Ann_ss1.jpg"));
  EXPECT_EQ(QImage(rig.sent[0]).size(), QSize(400, 300));
}

TEST(ChatCaptureRectangle, TheRightButtonCancelsAndNothingIsWritten) {
  Rig rig;
  rig.pm.show();
  ASSERT_TRUE(rig.start(true));
  QTest::mousePress(rig.overlay, Qt::RightButton, {}, QPoint(10, 10));
  QTest::mouseRelease(rig.overlay, Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_TRUE(waitUntil([&] { return rig.overlay.isNull(); }));
  EXPECT_TRUE(rig.sent.isEmpty());
  EXPECT_TRUE(QDir(rig.dir.path()).entryList(QDir::Files).isEmpty());
  // The window minimised for the capture has to come back after a cancel as well.
  EXPECT_FALSE(rig.pm.isMinimized());
}

TEST(ChatCaptureRectangle, ALinkThatWentDownMeanwhileSendsNothingAndSaysSo) {
  Rig rig;
  ASSERT_TRUE(rig.start(false));
  // The callback reads this flag at each call, so the link is lost only after the overlay is up.
  rig.ready = false;
  QTest::keyClick(rig.overlay, Qt::Key_F1);
  ASSERT_TRUE(waitUntil([&] { return rig.box() != nullptr; }));
  EXPECT_TRUE(rig.sent.isEmpty());
  EXPECT_TRUE(rig.box()->text().contains(QStringLiteral("Ann_ss0.jpg")));
}

TEST(ChatCaptureRectangle, NoStartWhileTheLinkIsBusyOrAScreenshotIsBeingWritten) {
  ChatCaptureRectangle::Target t;
  bool ready = false;
  t.linkReady = [&] { return ready; };
  EXPECT_FALSE(ChatCaptureRectangle::CanStart(t));
  ready = true;
  EXPECT_TRUE(ChatCaptureRectangle::CanStart(t));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  EXPECT_FALSE(ChatCaptureRectangle::CanStart(t));
  // Override cursors are stacked for the whole application, so the one set here has to be taken
  // off again.
  QApplication::restoreOverrideCursor();
}

// The real screen, frozen through the platform: a window of a known pattern
// is in the picture where it stands.
TEST(ChatCaptureRectangle, TheFrozenScreenHoldsWhatIsOnScreen) {
  QWidget pattern(nullptr, Qt::FramelessWindowHint);
  pattern.setAutoFillBackground(true);
  QPalette p = pattern.palette();
  p.setColor(QPalette::Window, QColor(250, 140, 0));
  pattern.setPalette(p);
  // With no frame the painted area is exactly this rectangle, and its centre is at 180, 140.
  pattern.setGeometry(100, 80, 160, 120);
  pattern.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pattern));

  QTemporaryDir dir;
  QStringList sent;
  ChatCaptureRectangle::Target t;
  t.linkReady = [] { return true; };
  t.send = [&](const QString &path) { sent << path; };
  t.nick = QStringLiteral("Ann");
  t.folder = dir.path();
  QPointer<ChatCaptureRectangle> overlay = new ChatCaptureRectangle(t);
  overlay->StartCapture(false);
  ASSERT_TRUE(waitUntil([&] { return overlay && overlay->isVisible(); }));
  const QImage frozen = overlay->frozen().toImage();
  ASSERT_FALSE(frozen.isNull());
  // The image counts device pixels: at a ratio of 2 the centre 180, 140 is found at pixel 360,
  // 280.
  const qreal ratio = overlay->frozen().devicePixelRatio();
  EXPECT_TRUE(close(frozen.pixelColor(int(180 * ratio), int(140 * ratio)), QColor(250, 140, 0)));
  QTest::keyClick(overlay, Qt::Key_F1);
  ASSERT_TRUE(waitUntil([&] { return sent.size() == 1; }));
  const QImage jpeg(sent[0]);
  // Sampled at the same device pixel, so the file must keep the resolution of the frozen picture.
  EXPECT_TRUE(close(jpeg.pixelColor(int(180 * ratio), int(140 * ratio)), QColor(250, 140, 0)));
}
