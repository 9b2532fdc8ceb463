/*
 * Separate helpers that share no state: tests and guarded opening of files, fixed answers about
 * the system, nick marks, size texts and delayed calls.
 */
#include "foundation/utilities.h"

#include "foundation/clock.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>
#include <QTimer>

#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool FileExists(const QString &path) {
  if (path.isEmpty()) return false;
  return FileExistsSafe(path);
}

bool FileExistsSafe(const QString &path) {
  const QFileInfo info(path);
  // isFile follows links, so a link to an ordinary file passes, while a broken one already fails
  // exists.
  return info.exists() && info.isFile() && !info.isHidden();
}

int OpenRegularFile(const QString &path, qint64 maxSize, qint64 *size) {
  const QByteArray name = QFile::encodeName(path);
  const auto fits = [maxSize](const struct stat &info) {
    return S_ISREG(info.st_mode) && info.st_size <= maxSize;
  };
  struct stat info {};
  if (::stat(name.constData(), &info) != 0 || !fits(info)) return -1;
  // Should the path have become a pipe since the stat, O_NONBLOCK keeps the open from waiting for
  // a writer, and O_NOCTTY keeps a terminal from becoming the program's own.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &info) != 0 || !fits(info)) {
    ::close(fd);
    return -1;
  }
  // Set on success only; the caller must close the descriptor returned.
  if (size) *size = info.st_size;
  return fd;
}

QString GetWindowsVersionName() {
  return QSysInfo::prettyProductName();
}

QString GetWindowsVersionCode() {
  return QStringLiteral("260");
}

bool InIDE() {
  return false;
}

bool IsNickMark(QChar c) {
  return c == u'@' || c == QChar(0x00B9) || c == QChar(0x00B2) || c == QChar(0x00B3);
}

// One pass, and no copy of a name without marks: a room's whole list of
// names comes through here at every join and leave.
QString StripNickMarks(const QString &name) {
  QString out = name;
  out.removeIf(IsNickMark);
  return out;
}

namespace {

// Decimals of a "###0.0"-style pattern: the digit places after its point.
int decimalsOf(const QString &pattern) {
  const int dot = pattern.indexOf(QLatin1Char('.'));
  if (dot < 0) return 0;
  int n = 0;
  // Counting stops at the first other character: "###0.0" gives 1, "###0" gives 0.
  for (int i = dot + 1; i < pattern.size() && (pattern[i] == u'0' || pattern[i] == u'#'); ++i) ++n;
  return n;
}

// The user's decimal mark, but no group separators: "1024 KB", not "1,024 KB".
QLocale numberLocale() {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale;
}

QString formatted(double value, const QString &pattern) {
  return numberLocale().toString(value, 'f', decimalsOf(pattern));
}

}  // namespace

QString FormatFileSize(double bytes, const QString &format) {
  // Fifteen digits print a whole count in full, never with an exponent.
  if (bytes >= 0 && bytes <= 1023) return numberLocale().toString(bytes, 'g', 15) + QStringLiteral(" bytes");
  // The limits are whole numbers, so 1023.5 matches no row. 1536 bytes is 1.5 KB, shown as "2 KB"
  // by the default pattern, which has no decimals.
  if (bytes >= 1024 && bytes <= 1048575)
    return formatted(bytes / 1024, format.isEmpty() ? QStringLiteral("###0") : format) +
           QStringLiteral(" KB");
  if (bytes >= 1048576 && bytes <= 1073741823)
    return formatted(bytes / 1048576, format.isEmpty() ? QStringLiteral("###0.0") : format) +
           QStringLiteral(" MB");
  if (bytes > 1073741823)
    return formatted(bytes / 1073741824, format.isEmpty() ? QStringLiteral("###0.0") : format) +
           QStringLiteral(" GB");
  return {};
}

void Pause(double seconds, QObject *context, std::function<void()> next) {
  if (!next) return;
  // Written as a negation so that NaN, like zero and negative times, runs `next` here. It has then
  // finished before Pause returns, and `context` is not looked at.
  if (!(seconds > 0)) {
    next();
    return;
  }
  // Rounded to whole milliseconds: 0.25 seconds becomes 250.
  const int ms = static_cast<int>(std::lround(seconds * 1000));
  QTimer::singleShot(Clock::interval(ms), context, std::move(next));
}
