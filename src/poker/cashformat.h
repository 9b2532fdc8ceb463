#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// The money texts of a table: the seat's cash caption, the pot caption and
// the amounts written into action captions and messages.
namespace poker {

// A whole number with the locale's digit grouping ("1,234,567"; "0").
QString GroupedCash(double cash, const QLocale &locale = QLocale());
// "Cash: $1,234".
QString CashCaption(double cash, const QLocale &locale = QLocale());
// "Pot Size: $1234": plain digits, no grouping.
QString PotCaption(double amount);
// Plain decimal digits, a minus sign when negative: how amounts travel in
// captions, tags and payloads.
QString PlainAmount(double amount);

// The cash read back from a cash caption: the text from its sixth character
// on, blanks, "$" and the locale's group separators allowed, taken down to
// a whole number. None when it does not read as a number.
std::optional<qint64> CashFromCaption(const QString &caption, const QLocale &locale = QLocale());

}  // namespace poker
