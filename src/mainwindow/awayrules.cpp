/*
 * Builds the away and back command lines and checks and cleans the texts of a saved away message,
 * in functions that keep no state.
 */
#include "mainwindow/awayrules.h"

namespace away {

QString Command(const QString &text) {
  return QStringLiteral("/away ") + text;
}

QString BackCommand() {
  return QStringLiteral("/back");
}

QString DefaultText() {
  return QStringLiteral("I'm away from the computer right now, be back in a little bit..");
}

QString OneLine(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      // A CR LF pair counts as one line end: "a\r\nb" becomes "a b", while "a\n\nb" keeps two
      // blanks.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += u' ';
    } else if (c.unicode() >= 0x20 && c.unicode() != 0x7f) {
      out += c;
    }
  }
  return out;
}

std::optional<QString> FinishProblem(const QString &title, const QString &message) {
  if (!title.isEmpty() && !message.isEmpty()) return std::nullopt;
  return QStringLiteral("Please Enter a Name and check that the new away message is there...");
}

QString FinishProblemTitle() {
  return QStringLiteral("Away Message...");
}

}  // namespace away
