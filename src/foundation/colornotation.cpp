/*
 * Converts colours between decimal values, component lists and hex text. ConvertColor picks the
 * conversion by mode; the modes that split a number first turn it into six hex digits and then
 * read pairs by position. The order in which the pairs are read is what swaps red and blue between
 * the two layouts.
 */
#include "foundation/colornotation.h"

#include <QStringList>

#include <vector>

namespace {

// The value's six-digit upper-case hex form: zero-filled, rightmost six kept.
QString sixDigits(qint64 value) {
  // The mask drops the sign bits of a negative value, so -1 gives "FFFFFF".
  return QStringLiteral("%1").arg(static_cast<quint64>(value) & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

int pairAt(const QString &s, int index) {
  return s.mid(index, 2).toInt(nullptr, 16);
}

QString twoDigits(qint64 v) {
  return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

QString joinComponents(int a, int b, int c) {
  return QStringLiteral("%1,%2,%3").arg(a).arg(b).arg(c);
}

}  // namespace

QString ConvertColor(int mode, std::initializer_list<qint64> values) {
  const std::vector<qint64> v(values);
  // Missing components count as 0, so a short list never reads past the end.
  const auto at = [&v](size_t i) { return i < v.size() ? v[i] : 0; };
  switch (mode) {
    case 0:
      return QString::number(at(0) + 256 * at(1) + 65536 * at(2));
    case 1:
      return twoDigits(at(0)) + twoDigits(at(1)) + twoDigits(at(2));
    case 2: {
      const QString s = sixDigits(at(0));
      // Red is the last pair here: 255 becomes "0000FF" and then "255,0,0".
      return joinComponents(pairAt(s, 4), pairAt(s, 2), pairAt(s, 0));
    }
    case 3:
      return ColorToHex(at(0));
    case 4: {
      const QString s = sixDigits(at(0));
      return joinComponents(pairAt(s, 0), pairAt(s, 2), pairAt(s, 4));
    }
    case 5: {
      const QString s = sixDigits(at(0));
      // Red is the first pair here: 16711680 is "FF0000" and gives 255.
      return QString::number(pairAt(s, 0) + 256 * pairAt(s, 2) + 65536 * pairAt(s, 4));
    }
    default:
      return {};
  }
}

QString ColorToHex(qint64 colour) {
  // Every chat line writes two colours: no formatting machinery here.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const auto value = static_cast<quint64>(colour);
  char hex[6];
  for (int byte = 0; byte < 3; ++byte) {
    // Takes the low byte first, so red leads the text: 255 gives "FF0000".
    const auto b = static_cast<unsigned>((value >> (8 * byte)) & 0xFF);
    hex[2 * byte] = kDigits[b >> 4];
    hex[2 * byte + 1] = kDigits[b & 0xF];
  }
  return QString::fromLatin1(hex, 6);
}

QString ColorToHtml(qint64 colour) {
  return QLatin1Char('#') + ColorToHex(colour);
}
