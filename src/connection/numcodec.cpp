/*
 * Converts between numbers, big-endian byte fields and dotted IPv4 text. The four-byte form is
 * built from two two-byte halves, so EncodeNum4 and DecodeNum4 lean on EncodeNum2 and DecodeNum2,
 * and the address functions go through the four-byte form in turn. Encoding and parsing can fail,
 * and the first error found travels up unchanged in a CodecResult; decoding accepts input of any
 * length. Numbers of four bytes are held as double, because their upper half does not fit a signed
 * 32-bit integer.
 */
#include "connection/numcodec.h"

#include <cmath>
#include <limits>

// The switch has no default, so a compiler that checks enum switches can point out a missing case;
// a value outside the enum falls through to the last return.
const char *codecErrorText(CodecError e) {
  switch (e) {
    case CodecError::None: return "no error";
    case CodecError::InvalidArgument: return "Invalid procedure call or argument";
    case CodecError::DivisionByZero: return "Division by zero";
    case CodecError::SubscriptOutOfRange: return "Subscript out of range";
    case CodecError::TypeMismatch: return "Type mismatch";
    case CodecError::Overflow: return "Overflow";
  }
  return "unknown error";
}

namespace {

// Nearest integer, a tie to the even one, as the wire's number conversion does.
CodecResult<std::int32_t> toInt32(double x) {
  // NaN compares false with both limits below and would reach the cast, so it has to be caught
  // here.
  if (!std::isfinite(x)) return CodecResult<std::int32_t>::fail(CodecError::Overflow);
  const double r = std::nearbyint(x);  // default rounding mode: to nearest, ties to even
  // The range is checked after rounding and before the cast, since casting a double that does not
  // fit the integer is undefined behaviour.
  if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max())
    return CodecResult<std::int32_t>::fail(CodecError::Overflow);
  return {static_cast<std::int32_t>(r)};
}

}  // namespace

CodecResult<QByteArray> EncodeNum2(std::int32_t n) {
  // Outside this range the quotient below would not fit one byte. Example: 258 gives the bytes 1
  // and 2.
  if (n < 0 || n > 0xFFFF) return CodecResult<QByteArray>::fail(CodecError::InvalidArgument);
  QByteArray out(2, Qt::Uninitialized);
  out[0] = static_cast<char>(n / 256);
  out[1] = static_cast<char>(n % 256);
  return {out};
}

// Splits x into a high and a low half of 16 bits and encodes each. Example: 2130706433 has the
// high half 32512, bytes 127 and 0, and the low half 1, bytes 0 and 1. From 2^32 on the high half
// exceeds 65535 and EncodeNum2 refuses it; NaN and infinity end as Overflow in toInt32.
CodecResult<QByteArray> EncodeNum4(double x) {
  const auto low = FloorMod(x, 65536.0);
  if (!low) return CodecResult<QByteArray>::fail(low.error);
  const auto hi = toInt32(std::trunc(x / 65536.0));
  const auto lo = toInt32(low.value);
  if (!hi) return CodecResult<QByteArray>::fail(hi.error);
  if (!lo) return CodecResult<QByteArray>::fail(lo.error);
  auto a = EncodeNum2(hi.value);
  if (!a) return a;
  auto b = EncodeNum2(lo.value);
  if (!b) return b;
  return {a.value + b.value};
}

std::int32_t DecodeNum2(QByteArrayView s) {
  // The cast to unsigned char matters where char is signed: byte 200 would otherwise count as -56.
  // A lone byte is taken as the high one, so a single 1 decodes to 256.
  const int a = s.size() > 0 ? static_cast<unsigned char>(s[0]) : 0;
  const int b = s.size() > 1 ? static_cast<unsigned char>(s[1]) : 0;
  return a * 256 + b;
}

double DecodeNum4(QByteArrayView s) {
  // first() must not be asked for more bytes than there are, hence the clamp for inputs shorter
  // than two.
  const QByteArrayView high = s.first(std::min<qsizetype>(2, s.size()));
  const QByteArrayView low = s.size() > 2 ? s.sliced(2) : QByteArrayView();
  // The product is formed in double, as 65535 * 65536 would overflow a 32-bit int; a double holds
  // every result up to 2^32-1 exactly.
  return static_cast<double>(DecodeNum2(high)) * 65536.0 + DecodeNum2(low);
}

// For a positive m the result is never negative, unlike std::fmod: FloorMod(-1, 65536) is 65535,
// not -1.
CodecResult<double> FloorMod(double x, double m) {
  if (m == 0.0) return CodecResult<double>::fail(CodecError::DivisionByZero);
  return {x - std::floor(x / m) * m};
}

CodecResult<double> IpToNumber(QByteArrayView text) {
  // Split at "." into at most four parts; the fourth keeps the rest.
  QByteArrayView parts[4];
  qsizetype count = 0;
  qsizetype start = 0;
  // Stopping at three dots leaves room in parts for the remainder appended after the loop. After a
  // trailing dot start equals the size, which sliced() accepts, giving an empty part.
  while (count < 3) {
    const qsizetype dot = text.indexOf('.', start);
    if (dot < 0) break;
    parts[count++] = text.sliced(start, dot - start);
    start = dot + 1;
  }
  parts[count++] = text.sliced(start);
  if (count < 4) return CodecResult<double>::fail(CodecError::SubscriptOutOfRange);

  QByteArray bytes(4, Qt::Uninitialized);
  for (int i = 0; i < 4; ++i) {
    const QByteArray part = parts[i].toByteArray().trimmed();
    bool ok = false;
    const double value = part.isEmpty() ? 0.0 : part.toDouble(&ok);
    if (!ok) return CodecResult<double>::fail(CodecError::TypeMismatch);
    // Parts may carry a fraction or an exponent and are rounded before the range check, so "2e1"
    // counts as 20.
    const auto code = toInt32(value);
    if (!code) return CodecResult<double>::fail(code.error);
    if (code.value < 0 || code.value > 255) return CodecResult<double>::fail(CodecError::InvalidArgument);
    bytes[i] = static_cast<char>(code.value);
  }
  return {DecodeNum4(bytes)};
}

CodecResult<QByteArray> NumberToIp(double x) {
  const auto t = EncodeNum4(x);
  if (!t) return t;
  QByteArray out;
  for (int i = 0; i < 4; ++i) {
    if (i) out.append('.');
    // Without the cast a byte above 127 would print as a negative number where char is signed.
    out.append(QByteArray::number(static_cast<unsigned char>(t.value[i])));
  }
  return {out};
}
