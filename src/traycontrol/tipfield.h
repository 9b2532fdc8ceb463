#pragma once

#include <QString>

// The icon's tip is kept as a fixed field of 64 characters: the text, one
// zero character, then spaces, cut at 64. Hosts read back 63 of them, and the
// notification area shows what comes before the zero character.
namespace TipField {

inline constexpr int kFieldLength = 64;

// The field before any tip was set: all zero characters.
QString blank();
QString fromText(const QString &text);
// What `IconText` reads: all but the last character of the field.
QString readBack(const QString &field);
// What the notification area shows: at most 63 characters, up to the zero.
QString shown(const QString &field);

}  // namespace TipField
