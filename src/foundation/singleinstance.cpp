#include "foundation/singleinstance.h"

#include "foundation/settingsstore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

QString SingleInstance::lockPath() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  const QByteArray id =
      QCryptographicHash::hash(QDir(AppFolder()).absolutePath().toUtf8(), QCryptographicHash::Sha1)
          .toHex()
          .left(16);
  return QDir(folder).filePath(QStringLiteral("tavemo-") + QString::fromLatin1(id) + QStringLiteral(".lock"));
}

bool SingleInstance::tryAcquire() {
  if (held()) return true;
  m_lock = std::make_unique<QLockFile>(lockPath());
  m_lock->setStaleLockTime(0);  // only a lock whose process is gone is stale
  return m_lock->tryLock(0);
}
