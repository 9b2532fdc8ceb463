/*
 * Works out a profile's length and line ends and words the texts around it. CrLf() and
 * EditorText() share one pass over the text, and UpdateProblem() measures through Count(), so the
 * limit applies to the CR LF form whatever the editor holds.
 */
#include "mainwindow/profilerules.h"

namespace profile {

namespace {

QString withLineEnds(const QString &text, const QString &end) {
  QString out;
  out.reserve(text.size() + text.size() / 16);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      // Steps over the LF of a pair so it counts as one line end: "a\r\n\nb" has two.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += end;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

QString CrLf(const QString &text) {
  return withLineEnds(text, QStringLiteral("\r\n"));
}

QString EditorText(const QString &text) {
  return withLineEnds(text, QStringLiteral("\n"));
}

// "a\nb" counts as 4, since its line end becomes two characters.
int Count(const QString &text) {
  return static_cast<int>(CrLf(text).size());
}

QString CountText(int count) {
  return QStringLiteral("Count: (%1)").arg(count);
}

std::optional<Refusal> UpdateProblem(const QString &text) {
  if (text.isEmpty())
    return Refusal{QStringLiteral("Profile Updated Failed."), QStringLiteral("No profile to updated!")};
  const int count = Count(text);
  // Exactly 10000 characters still pass.
  if (count > kLimit)
    return Refusal{QStringLiteral("Profile Limit Exceeded!"),
                   QStringLiteral("Profile Limit is 10000 characters...\r\nCurrent Size is %1").arg(count)};
  return std::nullopt;
}

QString RefusedText(const QString &nick) {
  return QStringLiteral("the profile of %1 was not shown: %2 profile windows are open, the most at once")
      .arg(nick)
      .arg(kMostWindows);
}

QString ViewerTitle(const QString &nick) {
  return nick + QStringLiteral("'s Profile.");
}

QString WaitText(int percent) {
  return QStringLiteral("Please Wait...(%1%)").arg(percent);
}

// The ids are matched with letter case; an unknown or empty one means Open.
LinkAction ActionFor(const QString &linkId) {
  if (linkId == QLatin1String("radio")) return LinkAction::Radio;
  if (linkId == QLatin1String("nick")) return LinkAction::Nothing;
  return LinkAction::Open;
}

}  // namespace profile
