/*
 * Keeps each colour scheme as a file in one folder, which is looked up afresh on each call, with
 * no list held in memory. Saving takes a bare scheme name, while loading and removing take a file
 * name as list returns it. These three refuse an unusable name before touching the disk.
 */
#include "foundation/schemefiles.h"

#include "foundation/listfiles.h"
#include "foundation/settingsstore.h"
#include "foundation/utilities.h"
#include "foundation/wholefile.h"

#include <QDir>
#include <QFile>

namespace SchemeFiles {

QString folder() {
  return AppPath(QStringLiteral("schemes"));
}

QString pathOf(const QString &name) {
  return folder() + QLatin1Char('/') + name + QStringLiteral(".tvq");
}

bool isUsableName(const QString &name) {
  // A name starting with "." makes a hidden file, which is neither listed nor loaded.
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         !name.startsWith(QLatin1Char('.')) && !name.contains(QChar(0));
}

QStringList list() {
  return QDir(folder()).entryList({QStringLiteral("*.tvq")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QString nameOfFile(const QString &fileName) {
  // "blue.tvq" has 8 characters, so the first 4 are kept: "blue".
  return fileName.contains(QLatin1Char('.')) ? fileName.left(fileName.size() - 4) : fileName;
}

LoadResult load(const QString &fileName, ColorScheme *scheme) {
  if (!isUsableName(fileName)) return LoadResult::Missing;
  const QString path = folder() + QLatin1Char('/') + fileName;
  QByteArray bytes;
  // A file that exists but cannot be read also counts as Missing; Improper means its bytes were
  // read but did not parse.
  if (!FileExists(path) || !ListFiles::readFile(path, &bytes)) return LoadResult::Missing;
  const auto parsed = ColorScheme::parse(bytes);
  if (!parsed) return LoadResult::Improper;
  *scheme = *parsed;
  return LoadResult::Loaded;
}

bool save(const QString &name, const ColorScheme &scheme, QString *error) {
  if (!isUsableName(name)) {
    if (error) *error = QStringLiteral("\"%1\" cannot be a scheme name.").arg(name);
    return false;
  }
  if (!QDir().mkpath(folder())) {
    if (error) *error = QStringLiteral("The folder %1 could not be created.").arg(folder());
    return false;
  }
  return WriteWholeFile(pathOf(name), scheme.toBytes(), error);
}

bool remove(const QString &fileName, QString *error) {
  if (!isUsableName(fileName)) return false;
  QFile file(folder() + QLatin1Char('/') + fileName);
  // A file already gone counts as removed, so repeating a removal succeeds.
  if (!file.exists()) return true;
  if (file.remove()) return true;
  if (error) *error = file.errorString();
  return false;
}

}  // namespace SchemeFiles
