#include "foundation/stalesaves.h"

#include "foundation/autostart.h"
#include "foundation/settingsstore.h"
#include "foundation/tempfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

}  // namespace

QStringList folders() {
  const QDir data(AppFolder());
  QStringList out = {data.absolutePath()};
  for (const char *sub : {"schemes", "smiles", "sounds", "downloaded"})
    out.append(data.absoluteFilePath(QLatin1String(sub)));
  out.append(QFileInfo(SettingsStore::filePath()).absolutePath());
  out.append(QFileInfo(AutostartEntryPath()).absolutePath());
  return out;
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
  return remove(folders(), now);
}

}  // namespace StaleSaves
