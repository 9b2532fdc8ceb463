#include "foundation/settingsstore.h"

#include "foundation/tempfiles.h"
#include "foundation/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QVariant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <memory>
#include <optional>
#include <utility>

namespace {

std::unique_ptr<QSettings> openStore() {
  const QString home = qEnvironmentVariable("TAVEMO_HOME");
  if (!home.isEmpty())
    return std::make_unique<QSettings>(QDir(home).filePath(QStringLiteral("settings.ini")),
                                       QSettings::IniFormat);
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tavemo"),
                                     QStringLiteral("Tavemo"));
}

// The file that changes go to.
QString storePath() {
  const QString home = qEnvironmentVariable("TAVEMO_HOME");
  if (!home.isEmpty()) return QDir(home).filePath(QStringLiteral("settings.ini"));
  return openStore()->fileName();
}

std::function<void(const QString &)> &failureReport() {
  static std::function<void(const QString &)> report;
  return report;
}
bool failing = false;

bool failed(const QString &why) {
  if (!std::exchange(failing, true) && failureReport())
    failureReport()(QStringLiteral("The settings could not be saved; the previous settings were kept: ") +
                    why);
  return false;
}

using Contents = QMap<QString, QVariant>;

Contents contentsOf(const QSettings &settings) {
  Contents out;
  for (const QString &key : settings.allKeys()) {
    QVariant value = settings.value(key);
    // A list of one item reads back as its text.
    if (value.typeId() == QMetaType::QStringList && value.toStringList().size() == 1)
      value = value.toStringList().constFirst();
    out.insert(key, value);
  }
  return out;
}

struct Layout {
  QByteArray bytes;
  Contents contents;
};

// A new empty file of the program's own temporary name beside `path`.
std::optional<QString> makeScratch(const QString &path, QString *error) {
  const QDir folder = QFileInfo(path).absoluteDir();
  for (int tries = 0; tries < 100; ++tries) {
    QFile file(folder.filePath(TempFiles::newName()));
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return file.fileName();
    if (file.error() != QFileDevice::OpenError || !file.exists()) {
      *error = file.errorString();
      return std::nullopt;
    }
  }
  *error = qt_error_string(EEXIST);
  return std::nullopt;
}

// The store's contents with `edit` made, in QSettings' own layout, so every
// file it wrote before still reads: QSettings writes them to a scratch file
// beside the store, read back here. Its write is not trusted; what it
// meant to write is kept to check the new file against. The scratch file,
// and the lock and temporary files QSettings makes beside it, carry the
// program's temporary name: one left by a crash is removed at the next start.
std::optional<Layout> layOut(const QString &path, const std::function<void(QSettings &)> &edit,
                             QString *error) {
  const std::optional<QString> scratchName = makeScratch(path, error);
  if (!scratchName) return std::nullopt;
  const QString scratchPath = *scratchName;
  struct Removed {
    QString path;
    ~Removed() { QFile::remove(path); }
  } const scratchFile{scratchPath};
  Layout out;
  {
    const QSettings current(path, QSettings::IniFormat);
    QSettings scratch(scratchPath, QSettings::IniFormat);
    for (const QString &key : current.allKeys()) scratch.setValue(key, current.value(key));
    edit(scratch);
    scratch.sync();
    if (scratch.status() != QSettings::NoError) {
      *error = QStringLiteral("the settings could not be laid out in %1").arg(scratchPath);
      return std::nullopt;
    }
    out.contents = contentsOf(scratch);
  }
  QFile laidOut(scratchPath);
  if (!laidOut.open(QIODevice::ReadOnly)) {
    *error = laidOut.errorString();
    return std::nullopt;
  }
  out.bytes = laidOut.readAll();
  if (laidOut.error() != QFileDevice::NoError) {
    *error = laidOut.errorString();
    return std::nullopt;
  }
  return out;
}

// Why no file can be written in `folder`, in words the member can act on;
// empty when one can. QLockFile gives no reason of its own, so a file of
// the program's temporary name is made and given a byte: a full disk takes
// the empty file but not the byte.
QString whyUnwritable(const QString &folder) {
  const QByteArray probe = QFile::encodeName(QDir(folder).filePath(TempFiles::newName()));
  int error = 0;
  const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = errno;
  } else {
    if (::write(fd, "x", 1) != 1) error = errno;
    ::close(fd);
    ::unlink(probe.constData());
  }
  const QString where = QDir::toNativeSeparators(folder);
  switch (error) {
    case 0:
      return {};
    case ENOSPC:
    case EDQUOT:
      return QStringLiteral("no space is left on the disk that holds %1").arg(where);
    case EROFS:
      return QStringLiteral("the folder %1 is on a read-only disk").arg(where);
    case EACCES:
    case EPERM:
      return QStringLiteral("the folder %1 is read-only: nothing may be written in it").arg(where);
    default:
      return QStringLiteral("nothing can be written in the folder %1: %2").arg(where, qt_error_string(error));
  }
}

// QSettings keeps a file it read and reads it again only when its size or
// time changed: a new store of the old one's size, written within the same
// millisecond (file times move in steps of a few), would pass for the old
// one. The new file is dated after the old one.
bool dateAfter(const QString &newPath, const QString &oldPath) {
  struct stat oldFile {
  }, newFile{};
  if (::stat(QFile::encodeName(oldPath).constData(), &oldFile) != 0) return true;
  if (::stat(QFile::encodeName(newPath).constData(), &newFile) != 0) return false;
  const auto ms = [](const timespec &t) { return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000; };
  const qint64 after = ms(oldFile.st_mtim) + 1;
  if (ms(newFile.st_mtim) >= after) return true;
  const timespec times[2] = {{0, UTIME_OMIT}, {after / 1000, (after % 1000) * 1000000}};
  return ::utimensat(AT_FDCWD, QFile::encodeName(newPath).constData(), times, 0) == 0;
}

// Makes `edit` on the store: a new file with every value, checked on disk,
// replaces the old one, or the old one stays.
bool change(const std::function<void(QSettings &)> &edit) {
  const QString path = storePath();
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) return failed(QStringLiteral("the folder %1 cannot be made").arg(folder));
  // Other copies of the program may share the store; QSettings takes the same lock.
  QLockFile lock(path + QStringLiteral(".lock"));
  if (!lock.lock()) {
    const QString why = whyUnwritable(folder);
    return failed(why.isEmpty() ? QStringLiteral("its lock file cannot be made") : why);
  }
  QString error;
  const std::optional<Layout> layout = layOut(path, edit, &error);
  if (!layout) return failed(error);
  WholeFile file(path);
  if (!file.open() || !file.write(layout->bytes) || !file.finish()) return failed(file.errorString());
  {
    // Read from the disk: QSettings has never seen this name.
    const QSettings written(file.tempPath(), QSettings::IniFormat);
    if (written.status() != QSettings::NoError || contentsOf(written) != layout->contents)
      return failed(QStringLiteral("the new settings file did not hold every value"));
  }
  if (!dateAfter(file.tempPath(), file.path())) return failed(qt_error_string(errno));
  if (!file.commit()) return failed(file.errorString());
  failing = false;
  return true;
}

}  // namespace

namespace SettingsStore {

QString read(const QString &section, const QString &key, const QString &fallback) {
  auto s = openStore();
  s->beginGroup(section);
  return s->value(key, fallback).toString();
}

bool write(const QString &section, const QString &key, const QString &value) {
  return writeAll({{section, key, value}});
}

bool writeAll(const QList<Entry> &entries) {
  return change([&](QSettings &s) {
    for (const Entry &e : entries) s.setValue(e.section + QLatin1Char('/') + e.key, e.value);
  });
}

void remove(const QString &section, const QString &key) {
  change([&](QSettings &s) {
    s.beginGroup(section);
    s.remove(key);
    s.endGroup();
  });
}

bool contains(const QString &section, const QString &key) {
  auto s = openStore();
  s->beginGroup(section);
  return s->contains(key);
}

QString filePath() {
  return storePath();
}

void setFailureReport(std::function<void(const QString &)> report) {
  failureReport() = std::move(report);
  failing = false;
}

QString folderKey(const QString &prefix) {
  return prefix + QString::fromLatin1(QUrl::toPercentEncoding(AppFolder()));
}

}  // namespace SettingsStore

QString AppFolder() {
  const QString home = qEnvironmentVariable("TAVEMO_HOME");
  if (!home.isEmpty()) return QDir(home).absolutePath();
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString AppPath(const QString &name) {
  return QDir(AppFolder()).filePath(name);
}
