/*
 * Counts recorded files under a normalised absolute path, so that different spellings of one path
 * meet the same entry, and checks link targets against that table.
 */
#include "privatemessages/writtenfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString WrittenFiles::key(const QString &path) {
  if (path.isEmpty()) return {};
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

int WrittenFiles::record(const QString &path) {
  const QString k = key(path);
  // A new key starts at 0, so the first recording returns 1; 0 means the path was empty.
  return k.isEmpty() ? 0 : ++m_paths[k];
}

bool WrittenFiles::contains(const QString &path) const {
  const QString k = key(path);
  return !k.isEmpty() && m_paths.contains(k);
}

QString WrittenFiles::localPath(const QString &target) {
  const QUrl url(target, QUrl::StrictMode);
  if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty()) return {};
  return url.toLocalFile();
}

QString WrittenFiles::allowedPath(const QString &target) const {
  const QString path = localPath(target);
  return contains(path) ? key(path) : QString();
}
