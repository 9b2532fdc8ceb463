#include "foundation/windows/formpos.h"

#include "foundation/placement.h"
#include "foundation/settingsstore.h"
#include "foundation/twips.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

const QString kSizes = QStringLiteral("Sizes");
constexpr qint64 kTwips = twips::kPerPixel;

Placement::Screen screenTwips() {
  const QScreen *screen = QGuiApplication::primaryScreen();
  const QSize size = screen ? screen->geometry().size() : QSize(1024, 768);
  return {size.width() * kTwips, size.height() * kTwips};
}

// The window's outer corner and its inner size, in twips. The frame is not
// known before a window is first shown, and restoring happens before that:
// an outer size would make the window grow by its frame at every reopening.
Placement::Geometry placementTwips(const QWidget *w, QPoint corner) {
  return {corner.x() * kTwips, corner.y() * kTwips, w->width() * kTwips, w->height() * kTwips};
}

std::optional<double> stored(const QString &name, const char *measure) {
  const QString key = name + QLatin1Char('.') + QLatin1String(measure);
  if (!SettingsStore::contains(kSizes, key)) return std::nullopt;
  return Placement::number(SettingsStore::read(kSizes, key));
}

// What the window manager's frame adds to a window: the last frame seen on
// one of ours, and before any a generous guess (too much only keeps a window
// a little further from the screen's edges). A window the member can resize
// gets a frame with grips that one of fixed size lacks: each kind keeps its
// own.
QMargins g_frame[2] = {QMargins(8, 40, 8, 8), QMargins(8, 40, 8, 8)};

QMargins frameOf(const QWidget *w) {
  QMargins &kind = g_frame[w->minimumSize() == w->maximumSize() ? 1 : 0];
  if (const QWindow *handle = w->windowHandle(); handle && w->isVisible()) {
    const QMargins known = handle->frameMargins();
    if (!known.isNull()) kind = known;
  }
  return kind;
}

// The available area of the screen the point is on.
QRect areaAt(const QWidget *w, const QPoint &at) {
  const QScreen *screen = QGuiApplication::screenAt(at);
  if (!screen) screen = w->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

// A window the window manager placed carries no position of its own, and
// the manager places it anew at every show: shown again, it asks for the
// place it was left at, as a window the program placed does.
class PlacementKeeper : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // The place for the next show, the window's own corner (no frame); none
  // leaves it to Qt.
  void placeAt(std::optional<QPoint> corner) { m_corner = corner; }
  // Moved by the program before its first show, the window comes back to
  // that place by itself.
  void placedByProgram() { m_byProgram = true; }
  bool shownBefore() const { return m_shown; }
  bool placedByManager() const { return m_shown && !m_byProgram; }
  // The corner of the window's frame. Qt's pos() takes off the frame known
  // at the last move or resize, which may date from before the window
  // manager framed the window: the inner corner last reported less the
  // frame's present extents. Shown again, a window is unframed for a moment,
  // its corner then its inner one: the corner last seen framed holds until
  // it is framed again or the program moves it.
  QPoint outerCorner(const QWidget *w) {
    if (const QWindow *handle = w->windowHandle(); handle && w->isVisible()) {
      if (const QMargins frame = handle->frameMargins(); !frame.isNull())
        m_framed = w->geometry().topLeft() - QPoint(frame.left(), frame.top());
      if (m_framed) return *m_framed;
    }
    return w->pos();
  }
  void movedByProgram() { m_framed.reset(); }
  // Shown the first time with nothing stored, the window opens beside
  // `parent` when that is on screen.
  void openBeside(QWidget *parent) { m_beside = parent; }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Expose && m_beside && watched == m_beside->windowHandle()) {
      if (!m_beside->windowHandle()->isExposed()) return false;
      watched->removeEventFilter(this);
      if (auto *w = qobject_cast<QWidget *>(parent()); w && w->isVisible()) placeBeside(w);
      return false;
    }
    if (watched != parent()) return false;
    auto *w = static_cast<QWidget *>(watched);
    switch (event->type()) {
      case QEvent::Move:
        frameOf(w);
        outerCorner(w);
        break;
      case QEvent::Hide:
        // The inner corner last reported: the platform window's may still
        // hold a frame corner the program asked for.
        if (w->windowHandle() && !m_byProgram) m_corner = w->geometry().topLeft();
        break;
      case QEvent::Show:
        // Sent before the window is mapped.
        if (!m_shown && !m_corner && m_beside && m_beside->isVisible()) {
          m_shown = true;
          // Shown at the same time as the window, the parent stands where
          // the window manager puts it only once it has placed it.
          QWindow *parentHandle = m_beside->windowHandle();
          if (parentHandle && !parentHandle->isExposed())
            parentHandle->installEventFilter(this);
          else
            placeBeside(w);
          break;
        }
        // Withdrawn, the window was put back at its frame's corner behind
        // Qt's back, and Qt skips a move to where it believes the window
        // is: step aside first. The widget's own geometry, which the show
        // then asks for, goes there too: it may hold that frame's corner,
        // or a move made while the frame was unknown.
        m_shown = true;
        // Not a window shown minimised (an invitation waiting while the
        // main window is in the tray): moving it now maps it at once,
        // restored, and the window manager gives it the keyboard.
        if (w->isMinimized()) break;
        if (QWindow *handle = w->windowHandle(); handle && m_corner) {
          handle->setPosition(*m_corner + QPoint(1, 0));
          handle->setPosition(*m_corner);
          w->setGeometry(QRect(*m_corner, w->size()));
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // The window's frame beside the parent's; the parent moves over when the
  // screen leaves room on neither side.
  void placeBeside(QWidget *w) {
    const QMargins frame = frameOf(w);
    const QRect parent = FrameOnScreen(m_beside);
    const Placement::Beside placed =
        Placement::besideFrame(parent, w->size().grownBy(frame), areaAt(w, parent.center()));
    if (placed.parent != parent) m_beside->move(placed.parent.topLeft());
    MoveFrameTo(w, placed.window.topLeft(), frame);
  }

  std::optional<QPoint> m_corner;
  QPointer<QWidget> m_beside;
  std::optional<QPoint> m_framed;
  bool m_byProgram = false;
  bool m_shown = false;
};

PlacementKeeper *keepPlacement(QWidget *window) {
  auto *keeper = window->findChild<PlacementKeeper *>(QString(), Qt::FindDirectChildrenOnly);
  if (!keeper) {
    keeper = new PlacementKeeper(window);
    window->installEventFilter(keeper);
  }
  return keeper;
}

int windowStateOf(const QWidget *w) {
  if (w->isMinimized()) return 1;
  if (w->isMaximized()) return 2;
  return 0;
}

}  // namespace

QRect FrameOnScreen(const QWidget *window) {
  const QWindow *handle = window->windowHandle();
  return handle && handle->handle() ? handle->frameGeometry() : window->frameGeometry();
}

void MoveFrameTo(QWidget *window, QPoint corner, const QMargins &frame) {
  // The window's own corner goes inside the frame.
  const QPoint inner = corner + QPoint(frame.left(), frame.top());
  window->move(inner - (window->geometry().topLeft() - window->pos()));
}

QString FormName(const QWidget *window) {
  return window->objectName().isEmpty() ? QLatin1String(window->metaObject()->className())
                                        : window->objectName();
}

bool RestoreFormPos(QWidget *window, bool positionOnly) {
  PlacementKeeper *keeper = keepPlacement(window);
  const QString name = FormName(window);
  const Placement::Geometry current = placementTwips(window, window->pos());
  const Placement::Stored values{stored(name, "top"), stored(name, "left"), stored(name, "height"),
                                 stored(name, "width")};
  // Nothing stored: where its design puts it.
  if (!values.top && !values.left && !values.height && !values.width) return false;
  const Placement::Geometry target = Placement::restore(current, values, screenTwips(), positionOnly);
  if (!positionOnly)
    window->resize(static_cast<int>(target.width / kTwips), static_cast<int>(target.height / kTwips));
  // The whole frame opens inside the available area of its screen.
  const QPoint corner(static_cast<int>(target.left / kTwips), static_cast<int>(target.top / kTwips));
  const QMargins frame = frameOf(window);
  if (!positionOnly) {
    // A stored size that with its frame would not fit shrinks to the area.
    const QSize room = areaAt(window, corner).size().shrunkBy(frame);
    window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
  }
  const QRect outer(corner, window->size().grownBy(frame));
  const QPoint inside = Placement::fitInto(outer, areaAt(window, outer.center())).topLeft();
  // A window the window manager placed may stand elsewhere than Qt
  // believes (see PlacementKeeper); one never shown goes where move() puts it.
  if (keeper->placedByManager()) {
    keeper->placeAt(inside + QPoint(frame.left(), frame.top()));
  } else {
    keeper->placeAt(std::nullopt);
    if (!keeper->shownBefore()) keeper->placedByProgram();
  }
  // Moved even to where Qt already has it: before the first show that is
  // not where the window manager would put it, and a move is what makes
  // Qt ask for this place.
  keeper->movedByProgram();
  window->move(inside);
  return true;
}

void RestoreFormPosBeside(QWidget *window, QWidget *parent) {
  if (!RestoreFormPos(window, false) && parent) keepPlacement(window)->openBeside(parent);
}

void SaveFormPos(QWidget *window) {
  const QString name = FormName(window);
  const Placement::ToSave out =
      Placement::save(window->isVisible(), windowStateOf(window),
                      placementTwips(window, keepPlacement(window)->outerCorner(window)), screenTwips());
  QList<SettingsStore::Entry> entries{
      {kSizes, name + QStringLiteral(".WindowState"), QString::number(out.windowState)}};
  const std::pair<const char *, std::optional<qint64>> measures[] = {
      {"top", out.top}, {"left", out.left}, {"height", out.height}, {"width", out.width}};
  for (const auto &[measure, value] : measures) {
    if (value)
      entries.append({kSizes, name + QLatin1Char('.') + QLatin1String(measure), QString::number(*value)});
  }
  SettingsStore::writeAll(entries);
}

#include "formpos.moc"
