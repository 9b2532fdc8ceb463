#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Wire text is one byte per character in the Windows-1252 code page. These
// two functions are the only place where bytes become text and back.
namespace cp1252 {

// Every byte has a character, so bytes -> text -> bytes is lossless. The five
// bytes that Windows-1252 leaves undefined map to the C1 control of the same
// value, as the Windows conversion does.
QString toText(QByteArrayView bytes);

// A character without a single-byte form becomes "?". Text a member typed
// is checked with firstUnsendable() first, so it never reaches this.
QByteArray toWire(QStringView text);
// The same at the end of `out`, with no string of its own.
void appendWire(QByteArray &out, QStringView text);

// The first character of `text` that has no single-byte form (a surrogate
// pair as one code point), or none when all of it can go on the wire.
std::optional<char32_t> firstUnsendable(QStringView text);

// The same with its place: 1 for the first character, a surrogate pair
// counting as one character.
struct Unsendable {
  char32_t character = 0;
  qsizetype position = 0;
  bool operator==(const Unsendable &) const = default;
};
std::optional<Unsendable> findUnsendable(QStringView text);

}  // namespace cp1252
