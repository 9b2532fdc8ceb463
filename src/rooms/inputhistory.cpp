/*
 * Keeps a bounded list of refused lines and a cursor that steps through them, and words the
 * refusal for the output.
 */
#include "rooms/inputhistory.h"

void InputHistory::DoHistory(const QString &text) {
  if (m_entries.size() >= kMaxEntries) m_entries.removeFirst();
  m_entries.append(text);
  // The cursor counts from 1 and now stands past the newest: with three entries it is 4, and up
  // moves it to 3 and returns index 2.
  m_cursor = static_cast<int>(m_entries.size()) + 1;
}

std::optional<QString> InputHistory::up() {
  if (m_cursor <= 1) return std::nullopt;
  --m_cursor;
  return m_entries.value(m_cursor - 1);
}

std::optional<QString> InputHistory::down() {
  if (m_cursor >= m_entries.size()) return std::nullopt;
  ++m_cursor;
  return m_entries.value(m_cursor - 1);
}

QString NotSentWords(const QString &typed, NotSentWhy why) {
  const QString reason = why == NotSentWhy::LinkDown ? QStringLiteral("the connection is down")
                                                     : QStringLiteral("you are not in this room");
  return QStringLiteral("Not sent, ") + reason + QStringLiteral(" (Up brings it back): ") + typed;
}

QString InputHistory::refuse(const QString &typed, NotSentWhy why) {
  DoHistory(typed);
  return NotSentWords(typed, why);
}
