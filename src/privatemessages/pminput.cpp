/*
 * Classifies what was typed and builds its wire and echo forms. WireText() is the base of both
 * echoes, so an echo has the same CR LF breaks as the text sent.
 */
#include "privatemessages/pminput.h"

InputKind inputKind(const QString &typed) {
  const QString trimmed = typed.trimmed();
  if (trimmed.isEmpty()) return InputKind::Empty;
  const QString lower = trimmed.toLower();
  if (lower == QLatin1String("/clear")) return InputKind::Clear;
  if (lower == QLatin1String("/back")) return InputKind::Back;
  // A prefix test, so "/away lunch" and "/awayfoo" both count, while "/back" and "/clear" must
  // stand alone.
  if (lower.startsWith(QLatin1String("/away"))) return InputKind::Away;
  return InputKind::Message;
}

QString EchoText(const QString &typed) {
  QString echo = WireText(typed);
  const auto swap = [&echo](const char *from, const char *to) {
    echo.replace(QLatin1String(from), QLatin1String(to), Qt::CaseInsensitive);
  };
  // The angle brackets are escaped first, so that only the tags put in or restored by the lines
  // below remain as markup.
  swap("<", "&lt;");
  swap(">", "&gt;");
  swap("ip;", "<i>IP Address</i>");
  swap("&lt;b&gt;", "<b>");
  swap("&lt;/b&gt;", "</b>");
  swap("&lt;u&gt;", "<u>");
  swap("&lt;/u&gt;", "</u>");
  swap("&lt;i&gt;", "<i>");
  swap("&lt;/i&gt;", "</i>");
  return echo;
}

QString AwayEchoText(const QString &typed) {
  QString echo = WireText(typed);
  echo.replace(QLatin1String("&#ip"), QLatin1String("<i>IP Address</i>"), Qt::CaseSensitive);
  return echo;
}

QString WireText(const QString &typed) {
  QString out;
  out.reserve(typed.size() + typed.count(u'\n'));
  for (qsizetype i = 0; i < typed.size(); ++i) {
    const QChar c = typed[i];
    // A CR is added only where none precedes: "a\nb" becomes "a\r\nb", and a pair already there
    // stays as it is.
    if (c == u'\n' && (i == 0 || typed[i - 1] != u'\r')) out += u'\r';
    out += c;
  }
  return out;
}
