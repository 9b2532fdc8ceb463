#include "mainwindow/schemecolor.h"

#include <QGuiApplication>
#include <QPalette>

QColor SchemeColor(qint32 value) {
  if (value < 0) {
    const QPalette palette = QGuiApplication::palette();
    switch (value & 0xFF) {
      case 5:  // window background
        return palette.color(QPalette::Base);
      case 13:
        return palette.color(QPalette::Highlight);
      case 14:
        return palette.color(QPalette::HighlightedText);
      case 15:
        return palette.color(QPalette::Button);
      case 18:
        return palette.color(QPalette::ButtonText);
      default:
        return palette.color(QPalette::WindowText);
    }
  }
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QString ColorSheet(const char *selector, const QColor &back, const QColor &text) {
  QString sheet = QLatin1String(selector) + QStringLiteral(" { ");
  if (back.isValid()) sheet += QStringLiteral("background-color: %1; ").arg(back.name());
  if (text.isValid()) sheet += QStringLiteral("color: %1; ").arg(text.name());
  return sheet + QLatin1Char('}');
}
