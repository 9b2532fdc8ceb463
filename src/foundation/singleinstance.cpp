/*
 * Lets one copy run per data folder: the folder's absolute path is hashed into a lock file's name,
 * and flock on that file decides which copy holds it.
 */
#include "foundation/singleinstance.h"

#include "foundation/settingsstore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QString SingleInstance::lockPath() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  const QByteArray id =
      QCryptographicHash::hash(QDir(AppFolder()).absolutePath().toUtf8(), QCryptographicHash::Sha1)
          .toHex()
          .left(16);
  return QDir(folder).filePath(QStringLiteral("tavemo-") + QString::fromLatin1(id) + QStringLiteral(".lock"));
}

SingleInstance::~SingleInstance() {
  if (m_fd >= 0) ::close(m_fd);
}

bool SingleInstance::tryAcquire() {
  if (m_held) return true;
  m_fd = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // With no file to lock, the copy counts as holding it while m_fd stays -1, so the destructor has
  // nothing to close.
  if (m_fd < 0) {
    m_held = true;
    return true;
  }
  // LOCK_NB makes a taken lock fail at once instead of waiting for its holder to end.
  if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
    m_held = true;
    return true;
  }
  ::close(m_fd);
  m_fd = -1;
  return false;
}
