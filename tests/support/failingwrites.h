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
