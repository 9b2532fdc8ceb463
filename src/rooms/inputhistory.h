#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Why a line the member entered did not go out.
enum class NotSentWhy {
  LinkDown,   // the connection is down
  NotInRoom,  // the room is cut off
};
// The words that tell the member a line did not go out, plain text, the
// line as typed at their end.
QString NotSentWords(const QString &typed, NotSentWhy why);

// The lines the member sent from any room, oldest first, one history for
// every room tab. It outlives the room window, so a window opened again
// recalls the earlier lines; nothing is written to disk.
class InputHistory {
 public:
  static constexpr int kMaxEntries = 21;

  // A line was sent: it becomes the newest entry (the oldest goes past
  // kMaxEntries), and Up starts again from the newest.
  void DoHistory(const QString &text);
  // The older or newer entry for the input line, or nothing (a beep) at
  // either end; Down never goes past the newest entry.
  std::optional<QString> up();
  std::optional<QString> down();
  // A line entered that did not go out: it becomes the newest entry, so Up
  // brings it back. Returns the words that say so (NotSentWords).
  QString refuse(const QString &typed, NotSentWhy why);

  const QStringList &entries() const { return m_entries; }
  // 1-based position that Up and Down show; 0 before the first line.
  int cursor() const { return m_cursor; }

 private:
  QStringList m_entries;
  int m_cursor = 0;
};
