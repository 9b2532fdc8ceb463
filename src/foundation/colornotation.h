#pragma once

#include <QString>

#include <initializer_list>

// Colour values are held in the Windows layout, red in the low byte
// (0x00BBGGRR); HTML wants RRGGBB. Only the low 24 bits ever count.
//
// Modes: 0 r,g,b -> decimal colour; 1 r,g,b -> "RRGGBB"; 2 colour -> "r,g,b";
// 3 colour -> "RRGGBB"; 4 RRGGBB number -> "r,g,b"; 5 RRGGBB number -> decimal
// colour. Any other mode gives the empty text.
QString ConvertColor(int mode, std::initializer_list<qint64> values);

// "#RRGGBB" of a colour value.
QString ColorToHtml(qint64 colour);
// "RRGGBB" of a colour value.
QString ColorToHex(qint64 colour);
