/*
 * Turns theme values into colours and writes style rules; an invalid colour leaves its property
 * out, so two invalid ones give an empty rule.
 */
#include "mainwindow/schemecolor.h"

#include "foundation/themecolor.h"

QColor SchemeColor(qint32 value) {
  return ThemeColor(value);
}

QString ColorSheet(const char *selector, const QColor &back, const QColor &text) {
  QString sheet = QLatin1String(selector) + QStringLiteral(" { ");
  if (back.isValid()) sheet += QStringLiteral("background-color: %1; ").arg(back.name());
  if (text.isValid()) sheet += QStringLiteral("color: %1; ").arg(text.name());
  return sheet + QLatin1Char('}');
}
