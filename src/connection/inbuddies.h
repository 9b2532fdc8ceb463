#pragma once

#include "connection/inmessage.h"

#include <QList>

// Server-to-client messages of the buddy list and the away state (type 2).
namespace in {

// 2/12: entries joined by ":", each group "." nick or a bare nick of the
// group "Buddies". Without any ":" the list carries no entry (the editor
// tree is still emptied).
struct BuddyRoster {
  static constexpr int kType = 2, kSubtype = 12;
  static constexpr const char *kDefaultGroup = "Buddies";
  struct Entry {
    QString group;
    QString nick;
  };
  QList<Entry> entries;
  static Parsed<BuddyRoster> parse(QByteArrayView payload);
};

// 2/13: one record, or several joined by ":" (applied quietly: no lines,
// no sounds). Each record has seven fields on ";".
struct BuddyStatusChanged {
  static constexpr int kType = 2, kSubtype = 13;
  struct Record {
    QString code;  // "+" online, "-" offline, "u" update
    QString entry;
    QString away;
    QString inRoom;
    QString idle;
    QString version;
    QString awayText;  // broken after 20 characters, at most 40 kept
  };
  bool quiet = false;
  QList<Record> records;
  // The away message as the tooltip shows it.
  static QString wrapAwayText(const QString &text);
  static Parsed<BuddyStatusChanged> parse(QByteArrayView payload);
};

// 2/15: "True" ";" away text, or "False". Any other first field changes
// nothing.
struct AwayChanged {
  static constexpr int kType = 2, kSubtype = 15;
  enum class State { Away, Back, Unknown };
  State state = State::Unknown;
  QString awayText;
  static Parsed<AwayChanged> parse(QByteArrayView payload);
};

}  // namespace in
