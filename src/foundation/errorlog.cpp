#include "foundation/errorlog.h"

#include "foundation/clock.h"

#include <QLocale>

namespace {
constexpr int kErrorSound = 8;
}

QString ErrorLog::formatEntry(const QDateTime &when, const QString &message) {
  const QString time = QLocale::c().toString(when.time(), QStringLiteral("h:mm:ss AP"));
  return QStringLiteral("(") + time + QStringLiteral(") ~ ") + message + QStringLiteral("\r\n");
}

void ErrorLog::ShowErrorLog(const QString &message, const QString &title) {
  Q_EMIT soundRequested(kErrorSound);
  if (!title.isEmpty()) m_title = title;
  const QString entry = formatEntry(Clock::now(), message);
  m_text += entry;
  ++m_count;
  Q_EMIT entryAdded(entry, m_title);
}

void ErrorLog::clear() {
  m_text.clear();
  m_count = 0;
  Q_EMIT cleared();
}

void ErrorLog::reset() {
  m_title.clear();
  clear();
}
