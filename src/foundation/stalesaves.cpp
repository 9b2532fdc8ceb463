#include "foundation/stalesaves.h"

#include "foundation/autostart.h"
#include "foundation/settingsstore.h"
#include "foundation/tempfiles.h"
#include "foundation/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <algorithm>

namespace StaleSaves {

namespace {

// A lock is left when its program ended while it saved; QLockFile knows a
// lock whose program is gone (or that is older than this) for a stale one.
void removeStaleLock(const QString &lockPath, const QDateTime &now, QStringList &removed) {
  const QFileInfo info(lockPath);
  if (!info.exists() || info.lastModified().secsTo(now) < kMinimumAgeSeconds) return;
  QLockFile lock(lockPath);
  lock.setStaleLockTime(kMinimumAgeSeconds * 1000);
  if (!lock.tryLock(0)) return;
  lock.unlock();
  if (!QFileInfo::exists(lockPath)) removed.append(lockPath);
}

// A file another copy of the program still writes is locked (WholeFile
// holds it with flock): it stays.
bool removeUnlessHeld(const QString &path) {
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  const bool removed = free && ::unlink(name.constData()) == 0;
  ::close(fd);
  return removed;
}

// The noted folders, one a line, each percent-encoded. A file of its own,
// not the settings: the notes are written on the worker thread that copies.
QString notesPath() {
  return AppPath(QStringLiteral("copyfolders.dat"));
}

QStringList notedFolders() {
  QFile file(notesPath());
  QStringList out;
  if (!file.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray &line : file.readAll().split('\n'))
    if (!line.trimmed().isEmpty())
      out.append(QString::fromUtf8(QByteArray::fromPercentEncoding(line.trimmed())));
  return out;
}

bool storeNoted(const QStringList &folders, QString *error = nullptr) {
  if (folders.isEmpty()) {
    QFile::remove(notesPath());
    return true;
  }
  QByteArray lines;
  for (const QString &folder : folders) lines += folder.toUtf8().toPercentEncoding() + '\n';
  return WriteWholeFile(notesPath(), lines, error);
}

QStringList ownFolders() {
  const QDir data(AppFolder());
  QStringList out = {data.absolutePath()};
  for (const char *sub : {"schemes", "smiles", "sounds", "downloaded"})
    out.append(data.absoluteFilePath(QLatin1String(sub)));
  out.append(QFileInfo(SettingsStore::filePath()).absolutePath());
  out.append(QFileInfo(AutostartEntryPath()).absolutePath());
  return out;
}

bool holdsMarkedFile(const QString &folder) {
  const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
  return std::any_of(names.cbegin(), names.cend(),
                     [](const QString &name) { return TempFiles::isTempName(name); });
}

}  // namespace

QStringList folders() {
  return ownFolders() + notedFolders();
}

bool noteFolder(const QString &folder, QString *error) {
  const QString real = QFileInfo(folder).canonicalFilePath();
  // No such folder: no file can be made in it either.
  if (real.isEmpty()) return true;
  for (const QString &known : folders())
    if (QFileInfo(known).canonicalFilePath() == real) return true;
  QString why;
  if (storeNoted(notedFolders() << real, &why)) return true;
  if (error)
    *error = QStringLiteral(
                 "The note that lets the next start clean up after a copy cut short in %1 could not be "
                 "written to %2: %3")
                 .arg(QDir::toNativeSeparators(real), QDir::toNativeSeparators(notesPath()), why);
  return false;
}

QStringList remove(const QStringList &folders, const QDateTime &now) {
  QStringList removed;
  QStringList seen;
  for (const QString &folder : folders) {
    // A folder reached twice (a link, the settings in the data folder) is looked at once.
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || seen.contains(real)) continue;
    seen.append(real);
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
      if (!TempFiles::isTempName(entry.fileName())) continue;
      if (entry.lastModified().secsTo(now) < kMinimumAgeSeconds) continue;
      if (removeUnlessHeld(entry.filePath())) removed.append(entry.filePath());
    }
  }
  removeStaleLock(SettingsStore::filePath() + QStringLiteral(".lock"), now, removed);
  return removed;
}

QStringList removeLeftovers(const QDateTime &now) {
  const QStringList noted = notedFolders();
  const QStringList removed = remove(ownFolders() + noted, now);
  QStringList kept;
  for (const QString &folder : noted)
    if (QFileInfo(folder).isDir() && holdsMarkedFile(folder)) kept.append(folder);
  if (kept != noted) storeNoted(kept);
  return removed;
}

}  // namespace StaleSaves
