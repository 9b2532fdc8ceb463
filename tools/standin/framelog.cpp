/*
 * Turns each frame into one log line and hands it to the sink, if there is one. Passwords are
 * masked by direction and frame id, so a new frame that carries one needs its own case in redact.
 * Masking runs before escaping, on the separators as sent.
 */
#include "framelog.h"

#include "foundation/cp1252.h"

#include <QTime>

namespace {

const QString kHidden = QStringLiteral("***");

// Replaces field `index` of `text` cut on `sep` (at most `limit` fields).
QString hideField(const QString &text, QChar sep, int limit, int index) {
  // With ':' , limit 2 and index 1, "Lobby:a:b" becomes "Lobby:***", so a password holding the
  // separator is hidden whole.
  QList<QString> fields = msg::split(text, sep, limit);
  if (index < fields.size()) fields[index] = kHidden;
  return fields.join(sep);
}

QString redact(msg::Direction direction, msg::Id id, const QString &text) {
  using namespace msg;
  if (direction == Direction::FromClient) {
    if (id == in::SessionLogin || id == in::RoomJoin) return hideField(text, ':', 2, 1);
    if (id == in::RoomCreate) return hideField(text, ':', 3, 1);
    // An empty payload stays empty, so the log still shows that no fields were sent.
    if (id == in::AccountChangePassword) return text.isEmpty() ? text : kHidden + ';' + kHidden;
    if (id == in::RegisterSubmit || id == in::TableCreate) return hideField(text, kField, -1, 1);
    if (id == in::TableJoin) return hideField(text, kField, 2, 1);
    return text;
  }
  if (id == out::AccountStoredPassword) return text.isEmpty() ? text : kHidden;
  if (id == out::RegisterSucceeded) {
    QList<QString> parts = split(text, ':', 2);
    if (!parts.isEmpty()) parts[0] = hideField(parts[0], ';', 2, 1);
    return parts.join(':');
  }
  return text;
}

}  // namespace

QString FrameLog::printable(msg::Direction direction, int type, int subtype, const QByteArray &payload) {
  const QString text = redact(direction, msg::Id{type, subtype}, cp1252::toText(payload));
  QString shown;
  shown.reserve(text.size());
  for (QChar c : text) {
    // The backslash is escaped as well, as \x5c, so typed text cannot pass for an escaped byte; a
    // line feed shows as \x0a.
    if (c.unicode() < 32 || c.unicode() == 127 || c == '\\')
      shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar('0'));
    else
      shown += c;
  }
  return shown;
}

void FrameLog::record(int connection, msg::Direction direction, int type, int subtype,
                      const QByteArray &payload) {
  if (!m_sink) return;
  const bool fromClient = direction == msg::Direction::FromClient;
  // The payload goes in last, because a later arg call would replace a "%1" inside it.
  m_sink(QStringLiteral("%1 #%2 %3 %4/%5 %6 %7")
             .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")))
             .arg(connection)
             .arg(fromClient ? QStringLiteral("<-") : QStringLiteral("->"))
             .arg(type)
             .arg(subtype)
             .arg(QLatin1String(msg::name(direction, type, subtype)))
             .arg(printable(direction, type, subtype, payload)));
}

void FrameLog::note(int connection, const QString &text) {
  if (!m_sink) return;
  m_sink(QStringLiteral("%1 #%2 -- %3")
             .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")))
             .arg(connection)
             .arg(text));
}
