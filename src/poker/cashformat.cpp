/*
 * Turns amounts into table captions and reads the cash back out of one. Writing and reading need
 * the same locale, or the group separators are not recognised.
 */
#include "poker/cashformat.h"

#include <cmath>

namespace poker {
namespace {

qint64 whole(double v) {
  // In the default rounding mode a half goes to the even number: 2.5 gives 2, 3.5 gives 4.
  return static_cast<qint64>(std::nearbyint(v));
}

}  // namespace

QString GroupedCash(double cash, const QLocale &locale) {
  QLocale l = locale;
  l.setNumberOptions(l.numberOptions() & ~QLocale::OmitGroupSeparator);
  return l.toString(whole(cash));
}

QString CashCaption(double cash, const QLocale &locale) {
  return QStringLiteral("Cash: $") + GroupedCash(cash, locale);
}

QString PotCaption(double amount) {
  return QStringLiteral("Pot Size: $") + PlainAmount(amount);
}

QString PlainAmount(double amount) {
  return QString::number(whole(amount));
}

std::optional<qint64> CashFromCaption(const QString &caption, const QLocale &locale) {
  // Skips the five characters of "Cash:"; "Cash: $1,234" becomes 1234 once the "$", comma and
  // blank are gone.
  QString t = caption.mid(5);
  t.remove(QLatin1Char('$'));
  t.remove(locale.groupSeparator());
  t = t.trimmed();
  bool ok = false;
  const double v = locale.toDouble(t, &ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return static_cast<qint64>(std::floor(v));
}

}  // namespace poker
