/*
 * Turns raw byte fields into texts, numbers and truth values, and describes what went wrong as a
 * Failure with a number and a text. Reader fetches a field by index and passes it to the free
 * functions, which report bad input as an empty optional; Reader turns that into a failure and
 * returns a neutral value. Splitting and trimming work on bytes, before any conversion to text.
 */
#include "connection/wirefields.h"

#include "foundation/cp1252.h"

#include <cmath>
#include <limits>

Failure Failure::missingField(int index) {
  return {9, QStringLiteral("Subscript out of range (field %1 is missing)").arg(index)};
}

Failure Failure::notANumber(const QString &field) {
  // Only the first 20 characters of the field are quoted, which keeps the message short however
  // long the input is.
  return {13, QStringLiteral("Type mismatch (\"%1\" is not a number)").arg(field.left(20))};
}

Failure Failure::notATruthValue(const QString &field) {
  return {13, QStringLiteral("Type mismatch (\"%1\" is not True or False)").arg(field.left(20))};
}

Failure Failure::outOfRange(const QString &field) {
  return {6, QStringLiteral("Overflow (\"%1\" is out of range)").arg(field.left(20))};
}

Failure Failure::listCut() {
  return overflow(
      QStringLiteral("only the first %1 records of the list are taken").arg(wire::kMaxListRecords));
}

Failure Failure::textCut(qsizetype size, qsizetype most) {
  return overflow(QStringLiteral("a text of %1 characters was cut to the first %2").arg(size).arg(most));
}

Failure Failure::nameTooLong(qsizetype size) {
  return overflow(QStringLiteral("a name of %1 characters is longer than the %2 a name may have")
                      .arg(size)
                      .arg(wire::kMostName));
}

Failure Failure::listTextCut(qsizetype taken) {
  return overflow(
      QStringLiteral("only the first %1 records of the list are taken: the rest would pass %2 characters")
          .arg(taken)
          .arg(wire::kMostListText));
}

Failure Failure::overflow(const QString &what) {
  return {6, QStringLiteral("Overflow (") + what + u')'};
}

// The result keeps the first failure's number; the second survives only in the text. Numbers 13
// and 6 give 13, with both descriptions joined by a semicolon.
Failure Failure::both(const Failure &first, const Failure &second) {
  return {first.number, first.description + QStringLiteral("; ") + second.description};
}

Failure Failure::fromCodec(CodecError e) {
  int number = 5;
  switch (e) {
    case CodecError::None:
    case CodecError::InvalidArgument:
      number = 5;
      break;
    case CodecError::Overflow:
      number = 6;
      break;
    case CodecError::SubscriptOutOfRange:
      number = 9;
      break;
    case CodecError::DivisionByZero:
      number = 11;
      break;
    case CodecError::TypeMismatch:
      number = 13;
      break;
  }
  return {number, QString::fromLatin1(codecErrorText(e))};
}

namespace wire {

// The limit is the greatest number of parts, and zero or less means no limit. Splitting "a,b,c" at
// commas with limit 2 gives "a" and "b,c". Empty text gives no parts at all, while a separator at
// the end gives an empty last part.
QList<QByteArray> split(QByteArrayView text, QByteArrayView sep, int limit) {
  QList<QByteArray> out;
  if (text.isEmpty()) return out;
  if (sep.isEmpty()) return {text.toByteArray()};
  qsizetype start = 0;
  while (limit <= 0 || out.size() < limit - 1) {
    const qsizetype at = text.indexOf(sep, start);
    if (at < 0) break;
    out.append(text.sliced(start, at - start).toByteArray());
    start = at + sep.size();
  }
  out.append(text.sliced(start).toByteArray());
  return out;
}

// The view points at the local parameter, which is fine because the parts returned are copies.
QList<QByteArray> split(QByteArrayView text, char sep, int limit) {
  return split(text, QByteArrayView(&sep, 1), limit);
}

QList<QByteArray> splitList(QByteArrayView text, char sep, bool *cut) {
  QList<QByteArray> records;
  forEachListRecord(text, sep, cut,
                    [&records](QByteArrayView record) { records.append(record.toByteArray()); });
  return records;
}

QByteArray Reader::raw(int index) {
  if (!m_f.has(index)) fail(Failure::missingField(index));
  return m_f.raw(index);
}

QString Reader::text(int index) {
  return cp1252::toText(raw(index));
}

// A cut text is still returned. The cut is noted in m_cut, apart from m_failure, and only the
// first one is kept.
QString Reader::text(int index, qsizetype most) {
  std::optional<Failure> cut;
  QString t = boundedText(raw(index), most, &cut);
  if (cut && !m_cut) m_cut = std::move(cut);
  return t;
}

// An overlong name is refused with an empty result instead of being cut, since a shortened name
// could be a different one.
QString Reader::name(int index) {
  const QByteArray r = raw(index);
  if (r.size() > kMostName) {
    fail(Failure::nameTooLong(r.size()));
    return {};
  }
  return cp1252::toText(r);
}

// The optional is written only when the text is cut, so the caller's earlier value stays
// otherwise. Exactly the permitted number of bytes passes whole.
QString boundedText(QByteArrayView bytes, qsizetype most, std::optional<Failure> *cut) {
  // One byte per character: only what is kept is converted.
  if (bytes.size() <= most) return cp1252::toText(bytes);
  *cut = Failure::textCut(bytes.size(), most);
  return cp1252::toText(bytes.first(most));
}

qint64 Reader::whole(int index) {
  const QByteArray r = raw(index);
  // A failure already noted, even for an earlier field, gives 0 here.
  if (m_failure) return 0;
  const auto v = toWholeFloor(r);
  if (!v) fail(Failure::notANumber(cp1252::toText(r)));
  return v.value_or(0);
}

int Reader::small(int index) {
  const qint64 v = whole(index);
  // The range is -32768 to 32767: a field of 32768 is noted as out of range and gives 0.
  if (!m_failure && (v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max()))
    fail(Failure::outOfRange(QString::number(v)));
  return m_failure ? 0 : static_cast<int>(v);
}

// The words count in any letter case; otherwise any number but zero is true. So "TRUE" and "-1"
// are true, "0" is false, and "yes" or an empty field has no value.
std::optional<bool> toTruth(QByteArrayView field) {
  const QByteArray t = field.toByteArray().trimmed().toLower();
  if (t == "true") return true;
  if (t == "false") return false;
  const auto n = toNumber(field);
  if (!n) return std::nullopt;
  return *n != 0.0;
}

std::optional<double> toNumber(QByteArrayView field) {
  const QByteArray t = trimSpaces(field);
  if (t.isEmpty()) return std::nullopt;
  // Plain decimal notation only: no hex, no exponent, no "inf"/"nan".
  for (char c : t) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+')) return std::nullopt;
  }
  // The character test still lets through texts such as "1-2" or a lone point; the conversion
  // refuses those.
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

namespace {
constexpr double kWholeLimit = 9.0e15;  // beyond this doubles stop being whole numbers
}

// The limit lies just under 2 to the power of 53, so the cast to qint64 cannot overflow. Rounding
// goes down, not towards zero: "3.7" gives 3 and "-1.5" gives -2.
std::optional<qint64> toWholeFloor(QByteArrayView field) {
  const auto v = toNumber(field);
  if (!v || std::fabs(*v) > kWholeLimit) return std::nullopt;
  return static_cast<qint64>(std::floor(*v));
}

// In the default rounding mode halves go to the even neighbour: "2.5" gives 2 and "3.5" gives 4.
std::optional<qint64> toWholeNearest(QByteArrayView field) {
  const auto v = toNumber(field);
  if (!v || std::fabs(*v) > kWholeLimit) return std::nullopt;
  return static_cast<qint64>(std::nearbyint(*v));
}

// Only the space character is removed; tabs and line breaks stay. The second loop stops at b, so a
// text of nothing but spaces gives an empty result.
QByteArray trimSpaces(QByteArrayView text) {
  qsizetype b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  return text.sliced(b, e - b).toByteArray();
}

QString trimSpacesText(const QString &text) {
  qsizetype b = 0, e = text.size();
  while (b < e && text[b] == u' ') ++b;
  while (e > b && text[e - 1] == u' ') --e;
  return text.sliced(b, e - b);
}

QString crlfLineBreaks(const QString &text) {
  QString wire = text;
  // Existing pairs are reduced to a bare line feed first; otherwise the next step would turn them
  // into two carriage returns and a line feed. A carriage return on its own is left as it is.
  wire.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  wire.replace(u'\n', QStringLiteral("\r\n"));
  return wire;
}

}  // namespace wire
