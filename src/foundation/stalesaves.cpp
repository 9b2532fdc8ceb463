#include "foundation/stalesaves.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace StaleSaves {

namespace {

struct Place {
  const char *folder;  // under the data folder
  const char *files;   // what the program writes there
};

const Place kPlaces[] = {
    {".", R"((settings\.ini|away\.dat|perform\.dat|ignore\.dat))"},
    {"schemes", R"([^/]+\.tvq)"},
    {"smiles", R"([^/]+\.gif)"},
    {"sounds", R"([^/]+\.wav)"},
};

}  // namespace

QStringList remove(const QString &dataFolder, const QDateTime &now) {
  QStringList removed;
  for (const Place &place : kPlaces) {
    const QDir dir(QDir::cleanPath(QDir(dataFolder).filePath(QLatin1String(place.folder))));
    if (!dir.exists()) continue;
    // The temporary name QSaveFile makes: the file's name, a dot and six
    // letters or digits.
    const QRegularExpression leftover(
        QStringLiteral("^%1\\.[A-Za-z0-9]{6}$").arg(QLatin1String(place.files)));
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
      if (!leftover.match(entry.fileName()).hasMatch()) continue;
      if (entry.lastModified().secsTo(now) < kMinimumAgeSeconds) continue;
      if (QFile::remove(entry.filePath())) removed.append(entry.filePath());
    }
  }
  return removed;
}

}  // namespace StaleSaves
