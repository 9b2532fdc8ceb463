#include "directconnect/windows/chatcapturerectangle.h"

#include "directconnect/cimage.h"
#include "directconnect/screenshotfile.h"
#include "directconnect/windows/imagebridge.h"
#include "foundation/clock.h"
#include "foundation/windows/notices.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScreen>
#include <QTimer>

namespace {

// Time for a just-minimised conversation window and the windows under it to
// repaint before the desktop is frozen.
constexpr int kSettleMs = 250;

// A crosshair with its hot spot at (5, 12) and a small camera beside it.
QCursor captureCursor() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(0, 12, 10, 12);
  p.drawLine(5, 7, 5, 17);
  p.setPen(QPen(Qt::white, 1));
  p.drawPoint(5, 12);
  p.setPen(Qt::black);
  p.setBrush(QColor(0x40, 0x40, 0x40));
  p.drawRect(13, 15, 12, 8);
  p.drawRect(16, 13, 4, 2);
  p.setBrush(QColor(0x90, 0xc0, 0xff));
  p.drawEllipse(QPoint(19, 19), 2, 2);
  return QCursor(pixmap, 5, 12);
}

CaptureSelection::Button buttonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return CaptureSelection::Button::Left;
    case Qt::RightButton:
      return CaptureSelection::Button::Right;
    default:
      return CaptureSelection::Button::Middle;
  }
}

}  // namespace

ChatCaptureRectangle::ChatCaptureRectangle(Target target, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_target(std::move(target)) {
  setObjectName(QStringLiteral("ChatCaptureRectangle"));
  setAttribute(Qt::WA_DeleteOnClose);
  setCursor(captureCursor());
  setFocusPolicy(Qt::StrongFocus);
  m_band = new QRubberBand(QRubberBand::Rectangle, this);
  m_band->setObjectName(QStringLiteral("Picture2"));
  m_band->hide();
}

ChatCaptureRectangle::~ChatCaptureRectangle() {
  // Gone before its screenshot was on disk: the file is finished all the same.
  if (m_writing) QApplication::restoreOverrideCursor();
}

bool ChatCaptureRectangle::CanStart(const Target &target) {
  // A screenshot still being written shows the busy cursor.
  if (QApplication::overrideCursor()) return false;
  return target.linkReady && target.linkReady();
}

void ChatCaptureRectangle::StartCapture(bool minimiseFirst) {
  m_modal = !minimiseFirst;
  if (minimiseFirst && m_target.pmWindow) m_target.pmWindow->showMinimized();
  QTimer::singleShot(Clock::interval(kSettleMs), this, &ChatCaptureRectangle::freezeDesktop);
}

void ChatCaptureRectangle::freezeDesktop() {
  QScreen *screen = QGuiApplication::primaryScreen();
  if (m_grab)
    m_frozen = m_grab();
  else if (screen)
    m_frozen = screen->grabWindow(0);
  setGeometry(screen ? screen->geometry() : QRect(QPoint(0, 0), m_frozen.deviceIndependentSize().toSize()));
  if (m_modal) setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
  setFocus();
}

void ChatCaptureRectangle::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  p.drawPixmap(0, 0, m_frozen);
}

void ChatCaptureRectangle::keyPressEvent(QKeyEvent *event) {
  if (event->key() != Qt::Key_F1) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_selection.stopDragging();
  SendScreenshot(m_frozen.toImage());
}

void ChatCaptureRectangle::mousePressEvent(QMouseEvent *event) {
  m_selection.press(event->position(), buttonOf(event->button()));
}

void ChatCaptureRectangle::mouseMoveEvent(QMouseEvent *event) {
  if (!m_selection.move(event->position())) return;
  m_band->setGeometry(m_selection.band());
  m_band->show();
}

void ChatCaptureRectangle::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::RightButton) {
    restoreConversation();
    close();
    return;
  }
  captureRegion();
}

void ChatCaptureRectangle::mouseDoubleClickEvent(QMouseEvent *) {
  close();
}

void ChatCaptureRectangle::captureRegion() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QRect copy = m_selection.copyRect();
  QImage canvas(m_selection.canvasSize(), QImage::Format_RGB32);
  if (!canvas.isNull()) {
    canvas.fill(Qt::black);
    QPainter p(&canvas);
    p.drawPixmap(QPoint(0, 0), m_frozen, copy);
  }
  m_selection.stopDragging();
  SendScreenshot(canvas);
}

void ChatCaptureRectangle::restoreConversation() {
  if (m_target.pmWindow) m_target.pmWindow->setWindowState(Qt::WindowNoState);
}

void ChatCaptureRectangle::SendScreenshot(const QImage &source) {
  restoreConversation();
  hide();
  cImage image;
  int bits = 0;
  CopyStdPicture(image, source, bits);
  const QDir folder(m_target.folder);
  // The member may have removed the folder since the program started.
  folder.mkpath(QStringLiteral("."));
  const QString name =
      ScreenshotName(m_target.nick, [&folder](const QString &n) { return QFileInfo::exists(folder.filePath(n)); });
  const QString path = name.isEmpty() ? QString() : folder.filePath(name);
  // The busy cursor stays until the file is on disk: no other capture starts meanwhile.
  m_writing = true;
  if (path.isEmpty()) {
    screenshotWritten(path, false);
    return;
  }
  WriteScreenshot(image, path, this, [this, path](bool written) { screenshotWritten(path, written); });
}

void ChatCaptureRectangle::screenshotWritten(const QString &path, bool written) {
  m_writing = false;
  QApplication::restoreOverrideCursor();
  if (!written) {
    OpenBox(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Error Taking Screenshot"));
  } else if (m_target.linkReady && m_target.linkReady() && m_target.send) {
    m_target.send(path);
  } else {
    // The link went down or got busy while the member was choosing.
    OpenBox(QMessageBox::Warning, QStringLiteral("Screenshot not sent"),
            QStringLiteral("The direct connection is no longer ready to send, so the screenshot was not "
                           "sent. It is saved as ") +
                QDir::toNativeSeparators(path));
  }
  Q_EMIT finished(written ? path : QString());
  close();
}
