#pragma once

#include "connection/numcodec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstring>
#include <optional>

// Why a server message could not be applied: a number and a description for
// the error log. The numbers follow the classic run-time error numbers.
struct Failure {
  int number = 0;
  QString description;

  static Failure missingField(int index);
  static Failure notANumber(const QString &field);
  static Failure notATruthValue(const QString &field);
  static Failure outOfRange(const QString &field);
  static Failure fromCodec(CodecError e);
  static Failure listCut();
  // The records of a list past wire::kMostListText characters were left out.
  static Failure listTextCut(qsizetype taken);
  // A text past its bound was cut there; a name past its bound refuses the
  // message.
  static Failure textCut(qsizetype size, qsizetype most);
  static Failure nameTooLong(qsizetype size);
  // What the client keeps of a list is bounded: `what` says which bound held.
  static Failure overflow(const QString &what);
  // One message's two failures, the first's number with both descriptions.
  static Failure both(const Failure &first, const Failure &second);
  // The same for `count` records a bound kept out, told by `what(count)`;
  // nothing when none were.
  template <typename Text>
  static std::optional<Failure> keptOut(int count, Text what) {
    if (count <= 0) return std::nullopt;
    return overflow(what(count));
  }
};

// The result of applying one step; empty means it worked.
using StepResult = std::optional<Failure>;

// A parsed message. `value` without `failure`: apply it. `failure` without
// `value`: refused, nothing applies. Both: `value` holds what was read before
// the failure (the records before a bad one); it is applied, then the
// failure is reported. Neither: the message is ignored without a trace.
template <typename T>
struct Parsed {
  std::optional<T> value;
  std::optional<Failure> failure;

  static Parsed ok(T v) { return {std::move(v), std::nullopt}; }
  static Parsed fail(Failure f) { return {std::nullopt, std::move(f)}; }
  static Parsed partial(T v, Failure f) { return {std::move(v), std::move(f)}; }
  static Parsed ignored() { return {}; }
};

namespace wire {

inline constexpr char kSep1 = '\x01';
inline constexpr char kSep2 = '\x02';
inline constexpr char kSep3 = '\x03';

// Cuts at the first `limit` - 1 separators (every one when limit <= 0); the
// last field keeps the rest. An empty text gives no fields at all.
QList<QByteArray> split(QByteArrayView text, char sep, int limit = 0);
QList<QByteArray> split(QByteArrayView text, QByteArrayView sep, int limit = 0);

// The most records one list message brings in. Every record costs time
// and memory in the windows that show it, so a longer list (a frame may
// carry 16 MiB, a million short records) is cut here: the records before
// the cut are applied and the cut is reported. A roster of 32,000 still
// comes in whole (the inbox keeps fewer mails: mailinbox.h).
inline constexpr int kMaxListRecords = 32768;
// The longest texts one field of a message brings in. A frame may carry
// 16 MiB and windows keep what they are given (ten profiles, a hundred
// conversations, thirty rooms, eight tables), so a longer text is cut at
// its bound and the message applied, with one error-log entry. A longer
// name refuses the message: cut, it would be another member's, room's or
// table's.
inline constexpr qsizetype kMostName = 256;     // a nick, a room, a table, a password
inline constexpr qsizetype kMostShort = 4'000;  // a panel, an away text, a box, a table's description
inline constexpr qsizetype kMostLine = 20'000;  // a line of chat
// A winner's line is a sentence: eight players' names, the pot and the hand.
inline constexpr qsizetype kMostWinner = 1'000;
inline constexpr qsizetype kMostPage = 100'000;  // a page of the server
// A member's profile, another's or the member's own: three times the 10,000
// characters a member can save.
inline constexpr qsizetype kMostProfile = 30'000;
// A console reply: more than the console keeps, which lets a longer line go.
inline constexpr qsizetype kMostReply = 1'000'000;
// The room and table lists the server sends whole. The longest record a
// member can make: a name of 25 characters, a topic or description of 60,
// two flags and the separators, with room for the count.
inline constexpr qsizetype kMostListRecord = 128;
// Records past this many characters of them are left out: as many records
// as one message brings in pass whole at the longest a member makes them,
// and what the list holds stays bounded by what such records hold.
inline constexpr qsizetype kMostListText = kMaxListRecords * kMostListRecord;

// `split` of a list's records, at most kMaxListRecords of them; `cut` tells
// whether anything came after the last.
QList<QByteArray> splitList(QByteArrayView text, char sep, bool *cut);
// The same records handed to `record` one by one as views into `text`,
// for a list that comes too often to copy each record of.
template <typename Record>
void forEachListRecord(QByteArrayView text, char sep, bool *cut, Record record) {
  *cut = false;
  if (text.isEmpty()) return;
  const char *start = text.data();
  const char *const end = start + text.size();
  for (int taken = 0;; ++taken) {
    if (taken == kMaxListRecords) {
      // The rest is never looked at: only whether there is one counts.
      *cut = start < end;
      return;
    }
    const auto *at = static_cast<const char *>(std::memchr(start, sep, size_t(end - start)));
    if (!at) break;
    record(QByteArrayView(start, at));
    start = at + 1;
  }
  record(QByteArrayView(start, end));
}

// Fields of one record; a missing one reads as empty.
class Fields {
 public:
  Fields(QByteArrayView text, char sep, int limit = 0) : m_parts(split(text, sep, limit)) {}
  explicit Fields(QList<QByteArray> parts) : m_parts(std::move(parts)) {}

  qsizetype size() const { return m_parts.size(); }
  bool has(int index) const { return index < m_parts.size(); }
  QByteArray raw(int index) const { return has(index) ? m_parts.at(index) : QByteArray(); }

 private:
  QList<QByteArray> m_parts;
};

// Reads the fields of one record and keeps the first failure: a missing
// field, or a number that is none or out of range. A missing field reads as
// empty, and a number after a failure as 0.
class Reader {
 public:
  Reader(QByteArrayView text, char sep, int limit = 0) : m_f(text, sep, limit) {}

  qsizetype size() const { return m_f.size(); }
  bool has(int index) const { return m_f.has(index); }
  QByteArray raw(int index);
  QString text(int index);
  // The text cut to `most` characters; a cut is reported with the message.
  QString text(int index, qsizetype most);
  // A nick, room or table: one longer than kMostName refuses the message.
  QString name(int index);
  // A decimal number taken down to the next whole number.
  qint64 whole(int index);
  double amount(int index) { return static_cast<double>(whole(index)); }
  // A seat, card or flag: a whole number that fits a signed 16-bit value.
  int small(int index);

  const std::optional<Failure> &failure() const { return m_failure; }
  void fail(Failure failure) {
    if (!m_failure) m_failure = std::move(failure);
  }

  // `m` unless a read failed: then the message is refused. A text cut to
  // its bound is applied and reported.
  template <typename T>
  Parsed<T> result(T m) const {
    if (m_failure) return Parsed<T>::fail(*m_failure);
    return m_cut ? Parsed<T>::partial(std::move(m), *m_cut) : Parsed<T>::ok(std::move(m));
  }
  // `m` as far as it was read, with the failure when a read failed.
  template <typename T>
  Parsed<T> partial(T m) const {
    if (m_failure) return Parsed<T>::partial(std::move(m), *m_failure);
    return m_cut ? Parsed<T>::partial(std::move(m), *m_cut) : Parsed<T>::ok(std::move(m));
  }

 private:
  Fields m_f;
  std::optional<Failure> m_failure;
  std::optional<Failure> m_cut;
};

// A text of at most `most` characters, and whether it was cut.
QString boundedText(QByteArrayView bytes, qsizetype most, std::optional<Failure> *cut);

// "True"/"False" in any letter case, or a decimal number (0 is false).
std::optional<bool> toTruth(QByteArrayView field);
// A decimal number; blanks around it are allowed.
std::optional<double> toNumber(QByteArrayView field);
// A decimal number taken down to the next whole number (12.7 -> 12, -2.5 -> -3).
std::optional<qint64> toWholeFloor(QByteArrayView field);
// A decimal number rounded to the nearest whole number, a tie to the even one.
std::optional<qint64> toWholeNearest(QByteArrayView field);

// Blanks (spaces only) removed from both ends, as the protocol trims.
QByteArray trimSpaces(QByteArrayView text);
QString trimSpacesText(const QString &text);
// A typed text with each line break as the wire writes it: CR LF.
QString crlfLineBreaks(const QString &text);

}  // namespace wire
