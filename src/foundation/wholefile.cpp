#include "foundation/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace {

constexpr int kNameTries = 100;
const QLatin1String kUnique("XXXXXX");

mode_t modeOf(QFileDevice::Permissions p) {
  mode_t mode = 0;
  if (p & QFileDevice::ReadOwner) mode |= S_IRUSR;
  if (p & QFileDevice::WriteOwner) mode |= S_IWUSR;
  if (p & QFileDevice::ExeOwner) mode |= S_IXUSR;
  if (p & QFileDevice::ReadGroup) mode |= S_IRGRP;
  if (p & QFileDevice::WriteGroup) mode |= S_IWGRP;
  if (p & QFileDevice::ExeGroup) mode |= S_IXGRP;
  if (p & QFileDevice::ReadOther) mode |= S_IROTH;
  if (p & QFileDevice::WriteOther) mode |= S_IWOTH;
  if (p & QFileDevice::ExeOther) mode |= S_IXOTH;
  return mode;
}

QString uniqueName(QString name) {
  if (!name.endsWith(kUnique)) name += kUnique;
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (qsizetype i = name.size() - kUnique.size(); i < name.size(); ++i)
    name[i] = QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
  return name;
}

}  // namespace

WholeFile::WholeFile(const QString &path, const WholeFileOptions &options)
    : m_path(path), m_options(options) {
  if (options.followLinks) {
    QFileInfo info(path);
    int depth = 128;
    while (--depth > 0 && info.isSymLink()) info.setFile(info.symLinkTarget());
    if (depth > 0) m_path = info.filePath();
  }
}

WholeFile::~WholeFile() {
  cancel();
}

bool WholeFile::fail(const QString &error) {
  m_error = error;
  m_failed = true;
  cancel();
  return false;
}

bool WholeFile::failErrno() {
  return fail(qt_error_string(errno));
}

bool WholeFile::open() {
  cancel();
  m_failed = false;
  m_finished = false;
  m_error.clear();
  const QByteArray target = QFile::encodeName(m_path);
  struct stat old {};
  const bool follow = m_options.followLinks;
  const bool exists = (follow ? ::stat(target.constData(), &old) : ::lstat(target.constData(), &old)) == 0;
  if (exists && S_ISDIR(old.st_mode)) return fail(qt_error_string(EISDIR));
  // A file the member made read-only stays as it is, as with QSaveFile.
  if (exists && follow && ::access(target.constData(), W_OK) != 0) return failErrno();

  mode_t mode = 0666;
  bool setMode = false;
  if (m_options.permissions) {
    mode = modeOf(m_options.permissions);
    setMode = true;
  } else if (exists && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
    setMode = true;
  }
  const QFileInfo info(m_path);
  const QString name =
      m_options.tempName.isEmpty() ? info.fileName() + QLatin1Char('.') + kUnique : m_options.tempName;
  const QDir folder = info.absoluteDir();
  for (int i = 0; i < kNameTries && m_fd < 0; ++i) {
    const QString candidate = folder.filePath(uniqueName(name));
    m_fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  setMode ? S_IRUSR | S_IWUSR : mode);
    if (m_fd >= 0) {
      m_tempPath = candidate;
    } else if (errno != EEXIST) {
      return failErrno();
    }
  }
  if (m_fd < 0) return fail(qt_error_string(EEXIST));
  // Set after the open, past the umask; until then only the owner reads it.
  if (setMode && ::fchmod(m_fd, mode) != 0) return failErrno();
  return true;
}

bool WholeFile::write(QByteArrayView bytes) {
  if (m_failed || m_fd < 0 || m_finished) return false;
  const char *data = bytes.data();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(m_fd, data, size_t(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return failErrno();
    }
    data += n;
    left -= n;
  }
  return true;
}

bool WholeFile::finish() {
  if (m_finished) return true;
  if (m_failed || m_fd < 0) return false;
  if (::fsync(m_fd) != 0) return failErrno();
  const int fd = std::exchange(m_fd, -1);
  if (::close(fd) != 0) return failErrno();
  m_finished = true;
  return true;
}

bool WholeFile::commit() {
  if (!finish()) return false;
  // rename() puts the whole file in place at once, replacing any file there.
  if (std::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_path).constData()) != 0)
    return failErrno();
  m_tempPath.clear();
  return true;
}

void WholeFile::cancel() {
  if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
  if (!m_tempPath.isEmpty()) ::unlink(QFile::encodeName(std::exchange(m_tempPath, QString())).constData());
  m_finished = false;
}

bool WriteWholeFile(const QString &path, QByteArrayView bytes, QString *error,
                    const WholeFileOptions &options) {
  WholeFile file(path, options);
  if (file.open() && file.write(bytes) && file.commit()) return true;
  if (error) *error = file.errorString();
  return false;
}
