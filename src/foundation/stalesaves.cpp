#include "foundation/stalesaves.h"

#include <QDir>
#include <QFileInfo>

#include <initializer_list>

namespace StaleSaves {

namespace {

// What the program writes in a place: one of `names`, or any name ending in
// `suffix`.
struct Place {
  const char *folder;  // under the data folder
  std::initializer_list<const char *> names;
  const char *suffix;
};

const Place kPlaces[] = {
    {".", {"settings.ini", "away.dat", "perform.dat", "ignore.dat"}, nullptr},
    {"schemes", {}, ".tvq"},
    {"smiles", {}, ".gif"},
    {"sounds", {}, ".wav"},
};

constexpr qsizetype kTempTail = 7;  // the dot and six letters or digits

bool isAsciiAlnum(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The temporary name QSaveFile makes for one of the place's files: the
// file's name, a dot and six letters or digits. Plain string tests: a
// regular expression would start the expression engine for this alone.
bool isLeftover(const Place &place, const QString &name) {
  if (name.size() <= kTempTail || name.at(name.size() - kTempTail) != u'.') return false;
  for (qsizetype i = name.size() - kTempTail + 1; i < name.size(); ++i)
    if (!isAsciiAlnum(name.at(i))) return false;
  const QStringView base = QStringView(name).first(name.size() - kTempTail);
  for (const char *known : place.names)
    if (base == QLatin1String(known)) return true;
  if (!place.suffix) return false;
  const QLatin1String suffix(place.suffix);
  return base.size() > suffix.size() && base.endsWith(suffix);
}

}  // namespace

QStringList remove(const QString &dataFolder, const QDateTime &now) {
  QStringList removed;
  for (const Place &place : kPlaces) {
    const QDir dir(QDir::cleanPath(QDir(dataFolder).filePath(QLatin1String(place.folder))));
    if (!dir.exists()) continue;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
      if (!isLeftover(place, entry.fileName())) continue;
      if (entry.lastModified().secsTo(now) < kMinimumAgeSeconds) continue;
      if (QFile::remove(entry.filePath())) removed.append(entry.filePath());
    }
  }
  return removed;
}

}  // namespace StaleSaves
