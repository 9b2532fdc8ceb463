#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <sys/resource.h>
#include <csignal>
#include <functional>
#include <memory>

// Writes that fail under the test's control, in this process.

// While it lives, no file of the process grows past `bytes`, as on a disk
// with that much room left: a write past it fails with EFBIG (SIGXFSZ is
// ignored meanwhile). Files already larger stay as they are.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(qint64 bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit &) = delete;
  FileSizeLimit &operator=(const FileSizeLimit &) = delete;

 private:
  rlimit m_old{};
  struct sigaction m_oldAction {};
};

// While it lives, fsync() and fdatasync() fail with EIO everywhere in the
// process (Qt's own calls too), as when the disk cannot take the data after
// all: the test program's own definitions of the two stand before the C
// library's.
class FailingSync {
 public:
  FailingSync();
  ~FailingSync();
  FailingSync(const FailingSync &) = delete;
  FailingSync &operator=(const FailingSync &) = delete;
};

// While it lives, a sync (fsync, fdatasync) of a file in `folder` (or below
// it) waits until release(), as on a disk that takes its time, and every
// sync of a file anywhere in the process is noted. Its end releases them.
class HeldSyncs {
 public:
  explicit HeldSyncs(const QString &folder);
  ~HeldSyncs();
  HeldSyncs(const HeldSyncs &) = delete;
  HeldSyncs &operator=(const HeldSyncs &) = delete;

  void release();
  // Syncs waiting now.
  int waiting() const;
  // The files synced (or syncing) since its making, each by its path then.
  QStringList synced() const;
};

// While it lives, the disk that holds `folder` behaves as full: a write to
// a file in it (or below it) fails with ENOSPC. Files are still made, as on
// a full disk that has inodes left.
class FullDisk {
 public:
  explicit FullDisk(const QString &folder);
  ~FullDisk();
  FullDisk(const FullDisk &) = delete;
  FullDisk &operator=(const FullDisk &) = delete;
};

// While it lives, a write to a file in `folder` (or below it) takes `ms`
// milliseconds of the writing thread's processor time, as on a disk that
// cannot keep up with its writer and makes the writer do the work (so what
// the write holds its thread for shows however loaded the machine); with
// `perBytes`, `ms` for each `perBytes` (begun) that the write carries. A
// sync (fsync, fdatasync) of a file there takes `syncMs` of the syncing
// thread's processor time the same way.
class SlowDisk {
 public:
  SlowDisk(const QString &folder, int ms, qint64 perBytes = 0, int syncMs = 0);
  ~SlowDisk();
  SlowDisk(const SlowDisk &) = delete;
  SlowDisk &operator=(const SlowDisk &) = delete;
  // What the slow disk has made the calling thread spend so far, in
  // milliseconds: a clock of the disk's share of a turn alone, which the
  // kernel's work for other sockets on a loaded machine does not stretch.
  static double spentMs();
};

// While it lives, `folder` behaves as on a read-only disk: opening a file in
// it (or below it) to write, or making one, fails with EROFS.
class ReadOnlyDisk {
 public:
  explicit ReadOnlyDisk(const QString &folder);
  ~ReadOnlyDisk();
  ReadOnlyDisk(const ReadOnlyDisk &) = delete;
  ReadOnlyDisk &operator=(const ReadOnlyDisk &) = delete;
};

// A write cut short by a kill: once armed, the process kills itself with
// SIGKILL, as a crash or "kill -9" would, at its `count`th sync of a file
// (fsync, fdatasync) or its `count`th rename (rename, renameat2): mid-way
// through a save, before or after its bytes reached the disk. Given a
// folder, it counts only the files under it: Qt's own writes on another
// thread (a file dialog's history) would take the count at their own pace.
namespace KillAt {
enum class Step { Sync, Rename };
void arm(Step step, int count, const QString &folder = {});
}  // namespace KillAt

// A way the disk refuses a write, for tables of cases: it holds while what
// `arm` gives lives.
struct DiskRefusal {
  const char *name;
  std::function<std::shared_ptr<void>()> arm;
};
// A full disk, and a disk whose sync fails.
const QList<DiskRefusal> &diskRefusals();

// Every file under the folders and their subfolders, with its bytes: what to
// compare before and after a refused write.
QMap<QString, QByteArray> filesUnder(const QStringList &folders);
// The files added, removed or changed between two such looks.
QStringList filesChanged(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after);
