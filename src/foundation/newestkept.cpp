/*
 * Adding only records an entry and may overshoot the bounds; trim then drops from the front and
 * returns the ids that went.
 */
#include "foundation/newestkept.h"

quint64 NewestKept::add(qsizetype text) {
  m_entries.push_back({++m_lastId, text});
  m_text += text;
  return m_lastId;
}

QList<quint64> NewestKept::trim() {
  QList<quint64> going;
  while (!m_entries.empty() && (count() > m_mostEntries || m_text > m_mostText)) {
    going.append(m_entries.front().id);
    m_text -= m_entries.front().text;
    m_entries.pop_front();
  }
  return going;
}

void NewestKept::clear() {
  m_entries.clear();
  m_text = 0;
}
