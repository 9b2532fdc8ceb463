#include "foundation/windows/keyboardhold.h"

#include "foundation/windows/notices.h"
#include "foundation/windows/typedkeys.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int kNoticeWidth = 360;
constexpr const char *kNoticeText =
    "The connection to the server was lost and the window you typed in went. What you type goes "
    "nowhere until you click into a window or press Escape.";

}  // namespace

KeyboardHold::KeyboardHold(QObject *parent)
    : QObject(parent), m_clicks([this](FrameClicks::Where where) {
        if (where == FrameClicks::Where::Ours) release();
      }) {
  // Made once, up front: a drop then shows it without building a window.
  // Above every window, framed by nothing, taking no key and no focus.
  m_notice = new QLabel(QString::fromLatin1(kNoticeText), nullptr,
                        Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  m_notice->setObjectName(QStringLiteral("keyboardHoldNotice"));
  m_notice->setAttribute(Qt::WA_ShowWithoutActivating);
  m_notice->setTextFormat(Qt::PlainText);
  m_notice->setWordWrap(true);
  m_notice->setMargin(6);
  m_notice->setFrameStyle(QFrame::Box | QFrame::Plain);
  m_notice->setPalette(QToolTip::palette());
  m_notice->setAutoFillBackground(true);
}

KeyboardHold::~KeyboardHold() {
  release();
  delete m_notice;
}

void KeyboardHold::hold(const QRect &typedAt) {
  if (m_held || !qApp) return;
  m_held = true;
  forgetComposition();
  qApp->installEventFilter(this);
  m_clicks.watch(true);
  if (QWidget *window = QApplication::activeWindow())
    tell(window);
  else if (!typedAt.isNull())
    tellAt(typedAt, QGuiApplication::screenAt(typedAt.center()));
}

void KeyboardHold::release() {
  if (!m_held) return;
  m_held = false;
  m_clicks.watch(false);
  if (qApp) qApp->removeEventFilter(this);
  if (m_notice) m_notice->hide();
  // A dead key struck while held is dropped whole, not left to mark the
  // first letter after.
  forgetComposition();
}

void KeyboardHold::forgetComposition() {
  if (!qApp) return;
  if (QInputMethod *method = QGuiApplication::inputMethod()) method->reset();
}

void KeyboardHold::tell(QWidget *window) {
  if (!window || window == m_notice) return;
  // Against the window's frame, not over what it says: a box's text stays
  // readable under the note.
  tellAt(window->frameGeometry(), window->screen());
}

void KeyboardHold::tellAt(const QRect &window, const QScreen *screen) {
  if (!m_notice) return;
  const int width = qBound(200, window.width(), kNoticeWidth);
  m_notice->setFixedWidth(width);
  m_notice->setFixedHeight(m_notice->heightForWidth(width));
  const QSize size = m_notice->size();
  const QRect area = screen ? screen->availableGeometry() : QRect();
  const auto onScreen = [&](QPoint place) {
    if (area.isValid()) {
      place.setX(qBound(area.left(), place.x(), area.right() - size.width()));
      place.setY(qBound(area.top(), place.y(), area.bottom() - size.height()));
    }
    return QRect(place, size);
  };
  // Above the window, else below it, else beside it, else over its top
  // edge; and clear of a box the program shows (a table closed), whose words
  // it would hide.
  QList<QRect> places;
  const int above = window.top() - size.height();
  if (!area.isValid() || above >= area.top()) places.append(onScreen({window.left(), above}));
  if (!area.isValid() || window.bottom() + size.height() <= area.bottom())
    places.append(onScreen({window.left(), window.bottom() + 1}));
  if (!area.isValid() || window.left() - size.width() >= area.left())
    places.append(onScreen({window.left() - size.width(), window.top()}));
  if (!area.isValid() || window.right() + size.width() <= area.right())
    places.append(onScreen({window.right() + 1, window.top()}));
  places.append(onScreen(window.topLeft()));
  const QList<QRect> boxes = BoxesShown();
  const auto clear = std::find_if(places.begin(), places.end(), [&](const QRect &place) {
    return std::none_of(boxes.begin(), boxes.end(), [&](const QRect &box) { return box.intersects(place); });
  });
  m_notice->move(clear != places.end() ? clear->topLeft() : places.front().topLeft());
  m_notice->show();
  m_notice->raise();
}

bool KeyboardHold::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (watched->isWidgetType()) release();
      return false;
    case QEvent::WindowActivate:
      if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
        tell(static_cast<QWidget *>(watched));
      return false;
    default:
      break;
  }
  const typedkeys::Kind kind = typedkeys::kindOf(watched, event);
  if (kind == typedkeys::Kind::None) return false;
  // Taken here, so no shortcut or menu key acts on it; the key press that
  // follows is dropped below.
  if (kind == typedkeys::Kind::Override) {
    event->accept();
    return true;
  }
  if (kind == typedkeys::Kind::Press && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
    release();
    return true;
  }
  if (kind == typedkeys::Kind::Press || kind == typedkeys::Kind::Composed) tell(typedkeys::windowOf(watched));
  return true;
}
