/*
 * Packs a tip into the fixed field and takes it out again.
 */
#include "traycontrol/tipfield.h"

namespace TipField {

QString blank() {
  return QString(kFieldLength, QChar(0));
}

// "abc" gives 3 characters, the zero and 60 spaces; a text of 64 or more fills the field and
// leaves no zero in it.
QString fromText(const QString &text) {
  QString field = text;
  field.append(QChar(0));
  return field.leftJustified(kFieldLength, QLatin1Char(' '), true);
}

QString readBack(const QString &field) {
  return field.left(kFieldLength - 1);
}

QString shown(const QString &field) {
  const QString text = readBack(field);
  const qsizetype end = text.indexOf(QChar(0));
  return end < 0 ? text : text.left(end);
}

}  // namespace TipField
