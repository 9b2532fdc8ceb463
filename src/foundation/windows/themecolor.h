#pragma once

#include <QColor>
#include <QPalette>

// A theme colour value as drawn: 0x00BBGGRR, or with the top bit set a
// system colour by its index in the low byte, which maps onto the role of
// the application palette that plays the same part.
QColor ThemeColor(qint32 value);
// The palette role that stands for system colour `index`.
QPalette::ColorRole SystemColorRole(int index);
// The 0x00BBGGRR value of a colour picked by the member.
qint32 ThemeValue(const QColor &colour);
