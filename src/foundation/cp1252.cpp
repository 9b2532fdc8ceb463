/*
 * Converts between single-byte wire text and Unicode through one 32-entry table for bytes 0x80 to
 * 0x9F. Decoding indexes the table, encoding searches it, and the checks for unsendable characters
 * use the same search, so they agree with what the writer would replace by "?".
 */
#include "foundation/cp1252.h"

#include <array>

namespace cp1252 {
namespace {

// 0x80..0x9F; everything else is Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The euro sign is entry 0 and becomes byte 0x80. U+0081 is found as its own entry, but U+0080 is
// in neither range nor table and has no byte.
std::optional<char> encode(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == c) return static_cast<char>(0x80 + i);
  }
  return std::nullopt;
}

char byteFor(char16_t c) {
  return encode(c).value_or('?');
}

}  // namespace

QString toText(QByteArrayView bytes) {
  QString out(bytes.size(), Qt::Uninitialized);
  QChar *dst = out.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    dst[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
  }
  return out;
}

QByteArray toWire(QStringView text) {
  QByteArray out;
  out.reserve(text.size());
  appendWire(out, text);
  return out;
}

void appendWire(QByteArray &out, QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A surrogate pair is one character and gets one "?".
    if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()) continue;
    // The high half of a pair writes the "?" and the low half is skipped above; a lone half gets
    // its own.
    out.append(byteFor(text[i].unicode()));
  }
}

std::optional<Unsendable> findUnsendable(QStringView text) {
  qsizetype position = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    ++position;
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
      return Unsendable{QChar::surrogateToUcs4(c, text[i + 1]), position};
    // A lone surrogate half ends up here and is reported by its own code. For "ab" followed by a
    // pair, the check above reports position 3.
    if (!encode(c.unicode())) return Unsendable{c.unicode(), position};
  }
  return std::nullopt;
}

std::optional<char32_t> firstUnsendable(QStringView text) {
  const std::optional<Unsendable> bad = findUnsendable(text);
  return bad ? std::optional<char32_t>(bad->character) : std::nullopt;
}

}  // namespace cp1252
