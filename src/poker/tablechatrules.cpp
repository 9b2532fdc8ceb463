/*
 * Holds small pure functions for chat text and colours; BubbleCaption() builds the stored CR LF
 * form that BubbleDisplay() turns into label text.
 */
#include "poker/tablechatrules.h"

#include <QStringList>

namespace poker {

namespace {
const QString kLineEnd = QStringLiteral("\r\n");
}  // namespace

TableChatColours TableChatColoursOf(bool mine) {
  if (mine) return {0xD4B000, 0xFFFFFF};
  return {0xD7C7B6, 0xFFCCA2};
}

QString BubbleCaption(const QString &caption, const QString &text) {
  if (caption.contains(kLineEnd)) {
    const QStringList parts = caption.split(kLineEnd);
    if (parts.size() >= 2) {
      QString kept;
      // A caption ending in CR LF splits with an empty last part, so "a", "b" and "" leave only
      // "b" here; the blank test stops that tail from adding an empty line.
      for (qsizetype i = parts.size() - 2; i < parts.size(); ++i)
        if (!parts[i].trimmed().isEmpty()) kept += parts[i] + kLineEnd;
      return kept + text + kLineEnd;
    }
  }
  return caption + text + kLineEnd;
}

QString BubbleDisplay(const QString &caption) {
  QString shown = caption;
  shown.replace(kLineEnd, QStringLiteral("\n"));
  // Without this the label would show an empty last line.
  if (shown.endsWith(u'\n')) shown.chop(1);
  return shown;
}

bool IsClearCommand(const QString &input) {
  return input.left(6).toLower() == QLatin1String("/clear");
}

QString EscapeAngles(const QString &text) {
  QString out = text;
  out.replace(u'<', QStringLiteral("&lt;"));
  out.replace(u'>', QStringLiteral("&gt;"));
  return out;
}

}  // namespace poker
