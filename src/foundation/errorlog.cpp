/*
 * Holds the log as one string and reports changes through signals. ShowErrorLog asks for the sound
 * first, then stamps and appends the entry, trims the front if the text has grown too long, and
 * announces the entry last, when text(), count() and dropped() already include it.
 */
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
  const QString entry = formatEntry(
      Clock::now(), message.size() > kMaxEntry ? message.left(kMaxEntry) + QStringLiteral(" ...") : message);
  m_text += entry;
  ++m_count;
  if (m_text.size() > kMaxText) {
    // Cut at an entry's start: the first "\r\n(" past the cut's length.
    const qsizetype cut = m_text.indexOf(QLatin1String("\r\n("), m_text.size() - kMaxText / 2);
    // With no entry start past the mark, just the newest entry stays; cut + 2 steps over the CR
    // LF.
    const qsizetype from = cut < 0 ? m_text.size() - entry.size() : cut + 2;
    m_text.remove(0, from);
    m_dropped += from;
  }
  Q_EMIT entryAdded(entry, m_title);
}

void ErrorLog::clear() {
  m_text.clear();
  m_dropped = 0;
  m_count = 0;
  Q_EMIT cleared();
}

void ErrorLog::reset() {
  m_title.clear();
  clear();
}
