#include "foundation/windows/formpos.h"

#include "foundation/placement.h"
#include "foundation/settingsstore.h"
#include "foundation/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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
Placement::Geometry placementTwips(const QWidget *w) {
  const QPoint corner = w->pos();
  return {corner.x() * kTwips, corner.y() * kTwips, w->width() * kTwips, w->height() * kTwips};
}

std::optional<double> stored(const QString &name, const char *measure) {
  const QString key = name + QLatin1Char('.') + QLatin1String(measure);
  if (!SettingsStore::contains(kSizes, key)) return std::nullopt;
  return Placement::number(SettingsStore::read(kSizes, key));
}

int windowStateOf(const QWidget *w) {
  if (w->isMinimized()) return 1;
  if (w->isMaximized()) return 2;
  return 0;
}

}  // namespace

QString FormName(const QWidget *window) {
  return window->objectName().isEmpty() ? QLatin1String(window->metaObject()->className())
                                        : window->objectName();
}

void RestoreFormPos(QWidget *window, bool positionOnly) {
  const QString name = FormName(window);
  const Placement::Geometry current = placementTwips(window);
  const Placement::Stored values{stored(name, "top"), stored(name, "left"), stored(name, "height"),
                                 stored(name, "width")};
  if (!values.top && !values.left && !values.height && !values.width) return;  // where its design puts it
  const Placement::Geometry target = Placement::restore(current, values, screenTwips(), positionOnly);
  if (!positionOnly)
    window->resize(static_cast<int>(target.width / kTwips), static_cast<int>(target.height / kTwips));
  // Moved even to where Qt already has it: before the first show that is
  // not where the window manager would put it, and a move is what makes
  // Qt ask for this place.
  window->move(static_cast<int>(target.left / kTwips), static_cast<int>(target.top / kTwips));
}

void SaveFormPos(QWidget *window) {
  const QString name = FormName(window);
  const Placement::ToSave out =
      Placement::save(window->isVisible(), windowStateOf(window), placementTwips(window), screenTwips());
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
