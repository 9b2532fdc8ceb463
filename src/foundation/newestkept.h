#pragma once

#include <QList>
#include <QtGlobal>

#include <deque>

// The newest entries of a list the server keeps adding to, within a number
// of entries and of characters: past either, the oldest entries go first,
// however new (an entry longer than the bound alone is not kept). Entries
// are known by the ids handed out as they come, one larger than the last.
class NewestKept {
 public:
  NewestKept(qsizetype mostEntries, qsizetype mostText) : m_mostEntries(mostEntries), m_mostText(mostText) {}

  // Takes an entry of `text` characters; its id.
  quint64 add(qsizetype text);
  // The entries that go to come back within the bounds, oldest first.
  QList<quint64> trim();
  void clear();

  qsizetype count() const { return static_cast<qsizetype>(m_entries.size()); }
  qsizetype text() const { return m_text; }

 private:
  struct Entry {
    quint64 id;
    qsizetype text;
  };
  qsizetype m_mostEntries;
  qsizetype m_mostText;
  std::deque<Entry> m_entries;  // oldest first
  qsizetype m_text = 0;
  quint64 m_lastId = 0;
};
