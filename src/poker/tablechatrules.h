#pragma once

#include <QString>

// The table chat's rules that need no window: the speech bubble's two
// lines, the input's "/clear", the escaping of a relayed line, the colours.
namespace poker {

inline constexpr int kBubbleMs = 8000;
inline constexpr int kTableChatInputMax = 50;
// The table chat's background, 0x00BBGGRR.
inline constexpr qint64 kTableChatColour = 0x385044;
inline constexpr int kTableChatSound = 14;

struct TableChatColours {
  qint64 nick;
  qint64 text;
};
// The member's own lines and everybody else's.
TableChatColours TableChatColoursOf(bool mine);

// The bubble caption after `text` is said: the previous line kept, the
// oldest of three dropped; every line ends with CR LF.
QString BubbleCaption(const QString &caption, const QString &text);
// The caption as a label shows it.
QString BubbleDisplay(const QString &caption);

// An input whose first six characters are "/clear" in any letter case.
bool IsClearCommand(const QString &input);
// "<" and ">" shown as themselves; the rest (smiley codes, "&") reaches
// the line builder as typed.
QString EscapeAngles(const QString &text);

}  // namespace poker
