/*
 * Keeps an entry for each notify() call and announces it as a line of text, while activate() sends
 * clicks the other way through the same mapping the real tray uses.
 */
#include "traycontrol/windows/faketraybackend.h"

#include "traycontrol/tipfield.h"

FakeTrayBackend::FakeTrayBackend(bool trayAvailable, QObject *parent)
    : TrayBackend(parent), m_available(trayAvailable) {
  setObjectName(QStringLiteral("NotibarFakeTray"));
}

void FakeTrayBackend::notify(Op op, const TrayRecord &record) {
  const Entry entry{op, record.id, record.icon.isNull() ? 0 : record.icon.cacheKey(),
                    record.tip.isEmpty() ? QString() : TipField::shown(record.tip)};
  // Stored before the signal, so a listener that reads log() finds the new line in it.
  m_entries.append(entry);
  Q_EMIT logged(lineFor(entry));
}

QStringList FakeTrayBackend::log() const {
  QStringList lines;
  for (const Entry &entry : m_entries) lines.append(lineFor(entry));
  return lines;
}

void FakeTrayBackend::activate(int reason) {
  for (TrayMouseEvent event : mouseEventsFor(static_cast<TrayActivation>(reason)))
    Q_EMIT mouseEvent(static_cast<int>(event));
}

QString FakeTrayBackend::lineFor(const Entry &entry) {
  // Indexed by the value of Op, so the order must stay Add, Modify, Delete.
  static const char *const names[] = {"add", "modify", "delete"};
  // The tip is filled in last: a "%1" inside it stays as text and is not taken for a place marker.
  return QStringLiteral("%1 id=%2 icon=%3 tip=%4")
      .arg(QLatin1String(names[static_cast<int>(entry.op)]))
      .arg(entry.id)
      .arg(entry.iconKey)
      .arg(entry.shownTip);
}
