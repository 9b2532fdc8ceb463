#include "support/failingwrites.h"

#include <QDirIterator>
#include <QFile>

#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>

namespace {
std::atomic<bool> syncFails{false};
}  // namespace

FileSizeLimit::FileSizeLimit(qint64 bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &m_oldAction);
  ::getrlimit(RLIMIT_FSIZE, &m_old);
  rlimit limit = m_old;
  limit.rlim_cur = rlim_t(bytes);
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &m_old);
  ::sigaction(SIGXFSZ, &m_oldAction, nullptr);
}

FailingSync::FailingSync() {
  syncFails = true;
}

FailingSync::~FailingSync() {
  syncFails = false;
}

QMap<QString, QByteArray> filesUnder(const QStringList &folders) {
  QMap<QString, QByteArray> out;
  for (const QString &folder : folders) {
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      out.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
  }
  return out;
}

QStringList filesChanged(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after) {
  QStringList changed;
  for (auto it = before.cbegin(); it != before.cend(); ++it)
    if (!after.contains(it.key()) || after.value(it.key()) != it.value()) changed << it.key();
  for (auto it = after.cbegin(); it != after.cend(); ++it)
    if (!before.contains(it.key())) changed << it.key();
  return changed;
}

const QList<DiskRefusal> &diskRefusals() {
  static const QList<DiskRefusal> refusals = {
      {"the disk is full", [] { return std::make_shared<FileSizeLimit>(0); }},
      {"the sync to disk fails", [] { return std::make_shared<FailingSync>(); }},
  };
  return refusals;
}

extern "C" int fsync(int fd) {
  if (syncFails) {
    errno = EIO;
    return -1;
  }
  return int(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
  if (syncFails) {
    errno = EIO;
    return -1;
  }
  return int(::syscall(SYS_fdatasync, fd));
}
