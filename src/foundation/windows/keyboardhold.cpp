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
constexpr int kBoxMargin = 4;
constexpr const char *kNoticeText =
    "The connection to the server was lost and the window you typed in went. What you type goes "
    "nowhere until you click into a window or press Escape.";

}  // namespace

KeyboardHold::KeyboardHold(QObject *parent)
    : QObject(parent), m_clicks([this](FrameClicks::Where where, QWidget *) {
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
  m_toldOf = nullptr;
  m_typedAt = typedAt;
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
  m_toldOf = window;
  // Against the window's frame, not over what it says: a box's text stays
  // readable under the note.
  tellAt(FrameOf(window), window->screen());
}

void KeyboardHold::tellAt(const QRect &window, const QScreen *screen) {
  if (!m_notice) return;
  const int width = qBound(200, window.width(), kNoticeWidth);
  m_notice->setFixedWidth(width);
  m_notice->setFixedHeight(m_notice->heightForWidth(width));
  const QSize size = m_notice->size();
  const QRect area = screen ? screen->availableGeometry() : QRect();
  // With a margin: a frame the window manager just made may stand a pixel
  // or two off the one Qt last took.
  QList<QRect> boxes = BoxesShown();
  for (QRect &box : boxes) box = box.marginsAdded({kBoxMargin, kBoxMargin, kBoxMargin, kBoxMargin});
  const auto onScreen = [&](QPoint at) {
    if (area.isValid()) {
      at.setX(qBound(area.left(), at.x(), area.right() - size.width() + 1));
      at.setY(qBound(area.top(), at.y(), area.bottom() - size.height() + 1));
    }
    return at;
  };
  // Against the window: above it, else below it, else beside it, where the
  // screen has room; along each side first where the window starts, then
  // past each box of the program (a table closed), whose words it would
  // hide.
  QList<int> across{window.left(), window.right() - size.width() + 1};
  QList<int> down{window.top(), window.bottom() - size.height() + 1};
  for (const QRect &box : boxes) {
    across << box.right() + 1 << box.left() - size.width();
    down << box.bottom() + 1 << box.top() - size.height();
  }
  const auto room = [&](const QRect &place) { return !area.isValid() || area.contains(place); };
  QList<QPoint> places;
  for (const int y : {window.top() - size.height(), window.bottom() + 1}) {
    if (!room({QPoint(area.isValid() ? area.left() : 0, y), QSize(1, size.height())})) continue;
    for (const int x : across)
      if (x > window.left() - size.width() && x <= window.right()) places << onScreen({x, y});
  }
  for (const int x : {window.left() - size.width(), window.right() + 1}) {
    if (!room({QPoint(x, area.isValid() ? area.top() : 0), QSize(size.width(), 1)})) continue;
    for (const int y : down)
      if (y > window.top() - size.height() && y <= window.bottom()) places << onScreen({x, y});
  }
  const auto clear = std::find_if(places.begin(), places.end(), [&](QPoint at) {
    return std::none_of(boxes.begin(), boxes.end(), [&](const QRect &box) {
      return box.intersects({at, size});
    });
  });
  // Nowhere clear: the first place, or over the window's top edge.
  const QPoint place = clear != places.end() ? *clear
                       : places.isEmpty()    ? onScreen(window.topLeft())
                                             : places.front();
  m_notice->move(place);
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
    case QEvent::Move:
    case QEvent::Resize:
      // Where the window manager put the window in use or a box, as it
      // says it.
      if (event->spontaneous() && watched->isWidgetType() && watched != m_notice) {
        const auto *window = static_cast<QWidget *>(watched);
        if (window->isWindow() && (window == m_toldOf || window->windowType() == Qt::Dialog)) {
          if (m_toldOf)
            tell(m_toldOf);
          else if (!m_typedAt.isNull())
            tellAt(m_typedAt, QGuiApplication::screenAt(m_typedAt.center()));
        }
      }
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
