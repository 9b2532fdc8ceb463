/*
 * Shows a buddy's tooltip text in a label inside a frame inside a borderless window. ShowTip sizes
 * the three from the inside out, keeps the window on the screen and shows it. Showing puts an
 * event filter on the whole application and hiding takes it off again.
 */
#include "mainwindow/windows/chatbuddylisttooltip.h"

#include "foundation/chatsettings.h"
#include "foundation/windows/plaintext.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/themecolor.h"
#include "foundation/windows/transparency.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace {

constexpr int kMargin = 4;

}  // namespace

ChatBuddylistTooltip::ChatBuddylistTooltip(const ChatSettings *settings, QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus),
      m_settings(settings) {
  setObjectName(QStringLiteral("ChatBuddylistTooltip"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  m_frame = new QFrame(this);
  m_frame->setObjectName(QStringLiteral("frameTTip3"));
  m_label = plainLabel({}, m_frame);
  m_label->setObjectName(QStringLiteral("LabelTooltip"));
  m_label->setFont(QFont(QStringLiteral("Arial"), 8));
  // A label gets moves with no button held only while it tracks the mouse, and eventFilter needs
  // them.
  m_label->setMouseTracking(true);
  m_label->installEventFilter(this);
  m_label->move(kMargin, kMargin);
  if (m_settings) ApplyTransparency(this, *m_settings);
  DoSkin();
}

QString ChatBuddylistTooltip::shownText() const {
  return m_label->text();
}

void ChatBuddylistTooltip::ShowTip(const QString &text, const QPoint &topLeft) {
  m_text = text;
  QString lines = text;
  // The pair goes first: replacing lone CRs before it would turn each CR LF into two breaks.
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  m_label->setText(lines);
  m_label->adjustSize();
  // The frame fits the label, the window the frame.
  m_frame->setGeometry(1, 1, m_label->width() + 2 * kMargin, m_label->height() + 2 * kMargin);
  // Leaves a one-pixel rim for the border: a 100 by 13 label gives a 108 by 21 frame and a 110 by
  // 23 window.
  const QSize size = m_frame->size() + QSize(2, 2);
  resize(size);
  QPoint at = topLeft;
  if (const QScreen *screen = QGuiApplication::screenAt(topLeft)) {
    const QRect room = screen->availableGeometry();
    // QRect::right() is the last pixel inside, hence the + 1: with right() at 1919, a window 110
    // wide starts at 1810 at most. For a window wider than the screen the outer qMax wins, so its
    // left edge stays in view.
    at.setX(qMax(room.left(), qMin(at.x(), room.right() + 1 - size.width())));
    at.setY(qMax(room.top(), qMin(at.y(), room.bottom() + 1 - size.height())));
  }
  move(at);
  show();
}

void ChatBuddylistTooltip::DoSkin() {
  const ColorScheme scheme = Skin::schemeOf(m_settings);
  Skin::setBack(this, scheme.ChatBackColor);
  Skin::setBack(m_frame, scheme.ChatBackColor);
  Skin::setBack(m_label, scheme.ChatBackColor);
  Skin::setFore(m_label, scheme.BodyTextColor);
  update();
}

bool ChatBuddylistTooltip::eventFilter(QObject *watched, QEvent *event) {
  // The pointer on the tooltip itself takes it away.
  if (watched == m_label && event->type() == QEvent::MouseMove) hide();
  // So does any other window of ours opening, which it would float over.
  if (event->type() == QEvent::Show && watched != this && watched->isWidgetType() &&
      static_cast<QWidget *>(watched)->isWindow())
    hide();
  return QWidget::eventFilter(watched, event);
}

void ChatBuddylistTooltip::showEvent(QShowEvent *event) {
  // Every window's showing is watched only while the tooltip is up.
  qApp->installEventFilter(this);
  QWidget::showEvent(event);
}

void ChatBuddylistTooltip::hideEvent(QHideEvent *event) {
  qApp->removeEventFilter(this);
  QWidget::hideEvent(event);
}

void ChatBuddylistTooltip::paintEvent(QPaintEvent *event) {
  QWidget::paintEvent(event);
  // A one-pixel border around the frame, in the title bar colour.
  QPainter p(this);
  p.setPen(ThemeColor(Skin::schemeOf(m_settings).TitleBarColor));
  // An outline drawn with this pen reaches one pixel beyond the rectangle's size, so the rectangle
  // is shrunk to keep the right and bottom lines inside.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}
