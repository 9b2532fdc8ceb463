/*
 * Makes and recognises the names of temporary files. newName and isTempName must agree on the
 * mark, the length and the letters used, or left-over files would no longer be found.
 */
#include "foundation/tempfiles.h"

#include <QLatin1StringView>
#include <QRandomGenerator>

namespace TempFiles {

namespace {

constexpr qsizetype kUnique = 6;

bool isAsciiAlnum(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

}  // namespace

QString newName() {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString name = QLatin1StringView(kMark);
  for (qsizetype i = 0; i < kUnique; ++i)
    name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
  return name;
}

// Plain string tests: a regular expression would start the expression
// engine for this alone.
bool isTempName(QStringView name) {
  const QLatin1StringView mark(kMark);
  if (!name.startsWith(mark) || name.size() < mark.size() + kUnique) return false;
  for (qsizetype i = mark.size(); i < mark.size() + kUnique; ++i)
    if (!isAsciiAlnum(name.at(i))) return false;
  // After ".tavemo-temp-Ab3xY9" only the end or a dot may follow: with ".lock" added it matches,
  // with a seventh letter it does not.
  return name.size() == mark.size() + kUnique || name.at(mark.size() + kUnique) == u'.';
}

}  // namespace TempFiles
