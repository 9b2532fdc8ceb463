#pragma once

#include <QColor>

// A theme value (0x00BBGGRR, or a system colour when the top bit is set) as
// the colour to draw with.
QColor SchemeColor(qint32 value);
// The style sheet fragment that paints a widget's background and text.
QString ColorSheet(const char *selector, const QColor &back, const QColor &text = QColor());
