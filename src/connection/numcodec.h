#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

// Big-endian number fields of the server frame and the peer file frame, and
// IPv4 addresses carried as numbers. Failures are values, never exceptions.
enum class CodecError {
  None,
  InvalidArgument,      // a byte code outside 0..255
  DivisionByZero,
  SubscriptOutOfRange,  // fewer parts than needed
  TypeMismatch,         // a part that is not a number
  Overflow,             // a value no integer of the codec can hold
};

const char *codecErrorText(CodecError e);

template <typename T>
struct CodecResult {
  T value{};
  CodecError error = CodecError::None;

  bool ok() const { return error == CodecError::None; }
  explicit operator bool() const { return ok(); }
  static CodecResult fail(CodecError e) { return {T{}, e}; }
};

// Two bytes, high first; defined for 0..65535.
CodecResult<QByteArray> EncodeNum2(std::int32_t n);
// Four bytes, high first; whole numbers 0..2^32-1. Halves are rounded to the
// nearest integer, a tie to the even one.
CodecResult<QByteArray> EncodeNum4(double x);
// Missing bytes count as 0; bytes past the second are ignored. Never fails.
std::int32_t DecodeNum2(QByteArrayView s);
// Missing bytes count as 0; 0..2^32-1. Never fails.
double DecodeNum4(QByteArrayView s);
// x - floor(x / m) * m.
CodecResult<double> FloorMod(double x, double m);

// "a.b.c.d" -> number, a the most significant byte. The text splits into at
// most four parts, the fourth keeping any further dots.
CodecResult<double> IpToNumber(QByteArrayView text);
CodecResult<QByteArray> NumberToIp(double x);
