/*
 * Stands in for the C library's sync, rename, write and open calls in the test process, so that a
 * test can make them fail, wait, cost time or kill the process. Guard objects such as FullDisk set
 * a folder and a flag in process-wide state. The replacement calls at the end consult that state
 * on whichever thread they run, then go on to the kernel by raw system call. As the state is
 * shared, two living guards of one type would overwrite each other's folder, and the first to end
 * would switch both off.
 */
#include "support/failingwrites.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {
std::atomic<bool> syncFails{false};

// The folder a FullDisk or ReadOnlyDisk stands for; empty while none lives.
char fullFolder[PATH_MAX] = {};
std::atomic<bool> diskFull{false};
char readOnlyFolder[PATH_MAX] = {};
std::atomic<bool> diskReadOnly{false};
char slowFolder[PATH_MAX] = {};
std::atomic<bool> diskSlow{false};
std::atomic<int> slowMs{0};
std::atomic<qint64> slowPerBytes{0};
std::atomic<int> slowSyncMs{0};

// What a HeldSyncs watches.
struct SyncWatch {
  // Guards the fields below; `released` is waited on with it.
  std::mutex lock;
  std::condition_variable released;
  bool watching = false;
  bool holding = false;
  char folder[PATH_MAX] = {};
  int waiting = 0;
  QStringList synced;
};
// Built on first use, so a sync made while other statics are still being set up finds it ready.
SyncWatch &syncWatch() {
  static SyncWatch watch;
  return watch;
}

// Steps left before the kill; zero means unarmed.
std::atomic<int> syncsToKill{0};
std::atomic<int> renamesToKill{0};
// The folder the kill counts steps in; empty: every file.
char killFolder[PATH_MAX] = {};

// Stores the canonical path because the paths it is compared with come from /proc, where links are
// already resolved. Clearing the buffer and copying at most its size less one keeps the closing
// zero.
void setFolder(char (&to)[PATH_MAX], const QString &folder) {
  const QByteArray path = QFile::encodeName(QFileInfo(folder).canonicalFilePath());
  std::memset(to, 0, sizeof to);
  std::memcpy(to, path.constData(), std::min<size_t>(size_t(path.size()), sizeof to - 1));
}

// Matches whole path components: "/tmp/a" covers "/tmp/a" and "/tmp/a/f" but not "/tmp/ab". An
// empty folder matches nothing.
bool under(const char *folder, const char *path) {
  const size_t length = std::strlen(folder);
  return length > 0 && std::strncmp(path, folder, length) == 0 && (path[length] == '/' || path[length] == 0);
}

// The path of the file open as `fd`; false when it cannot be told.
bool pathOf(int fd, char (&path)[PATH_MAX]) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  // readlink() writes no closing zero, so the cleared buffer and the byte held back supply it.
  std::memset(path, 0, sizeof path);
  return ::readlink(link, path, sizeof path - 1) > 0;
}

// Whether `fd` is a file under `folder`.
bool fileUnder(const char *folder, int fd) {
  char path[PATH_MAX];
  return pathOf(fd, path) && under(folder, path);
}

// Notes a sync of `fd` for a HeldSyncs, and waits while it holds the file's folder.
void watchSync(int fd) {
  SyncWatch &watch = syncWatch();
  std::unique_lock<std::mutex> locked(watch.lock);
  if (!watch.watching) return;
  char path[PATH_MAX];
  if (!pathOf(fd, path)) return;
  // Noted before the folder is looked at, so the list also has files outside it and syncs that are
  // still waiting.
  watch.synced << QFile::decodeName(path);
  if (!watch.holding || !under(watch.folder, path)) return;
  ++watch.waiting;
  // The wait gives up the lock while it sleeps, which lets release(), waiting() and synced() run
  // meanwhile.
  watch.released.wait(locked, [&watch] { return !watch.holding; });
  --watch.waiting;
}

// Whether an open of `path` with `flags` writes under the read-only folder.
bool refusedOpen(int dirfd, const char *path, int flags) {
  if (!diskReadOnly || !(flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC))) return false;
  if (path[0] == '/') return under(readOnlyFolder, path);
  // A relative path is judged by the directory it starts from: the one open as `dirfd`, or else
  // the working directory.
  if (dirfd != AT_FDCWD) return fileUnder(readOnlyFolder, dirfd);
  char cwd[PATH_MAX] = {};
  return ::getcwd(cwd, sizeof cwd) && under(readOnlyFolder, cwd);
}

// Keeps the calling thread at work for `ms` of its own processor time.
void spendProcessorMs(qint64 ms) {
  const auto cpuNs = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
  };
  // Spins, since sleeping would not advance the thread's processor clock. 5 ms becomes 5,000,000
  // ns past the present reading.
  const qint64 until = cpuNs() + ms * 1000000;
  while (cpuNs() < until) {
  }
}

// Kept per thread and not reset when a SlowDisk ends, so a caller measures a stretch by the
// difference of two readings. It adds up the milliseconds asked for, not measured ones.
thread_local qint64 slowSpent = 0;

void spendOnSlowDisk(qint64 ms) {
  spendProcessorMs(ms);
  slowSpent += ms;
}

// A sync of `fd` on the slow disk costs its thread processor time.
void slowSync(int fd) {
  if (diskSlow && slowSyncMs > 0 && fileUnder(slowFolder, fd)) spendOnSlowDisk(slowSyncMs);
}

// With 3 armed, two calls leave 2 and then 1, and the third reaches 0 and kills. The first test
// keeps an unarmed zero from going negative.
void countDown(std::atomic<int> &left) {
  if (left.load() > 0 && --left == 0) ::kill(::getpid(), SIGKILL);
}

void countSync(int fd) {
  if (syncsToKill.load() > 0 && (killFolder[0] == 0 || fileUnder(killFolder, fd))) countDown(syncsToKill);
}

void countRename(int dirfd, const char *from) {
  if (renamesToKill.load() <= 0) return;
  if (killFolder[0] != 0) {
    // The file is still at `from`: its real path, whatever the spelling.
    const int fd = int(::syscall(SYS_openat, dirfd, from, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    // A `from` that cannot be opened is not counted. O_NOFOLLOW above opens a symbolic link
    // itself, which is also what a rename moves.
    const bool counted = fd >= 0 && fileUnder(killFolder, fd);
    if (fd >= 0) ::close(fd);
    if (!counted) return;
  }
  countDown(renamesToKill);
}

}  // namespace

FullDisk::FullDisk(const QString &folder) {
  setFolder(fullFolder, folder);
  // Set after the folder, so a thread that sees the flag finds the path complete.
  diskFull = true;
}

FullDisk::~FullDisk() {
  diskFull = false;
}

HeldSyncs::HeldSyncs(const QString &folder) {
  SyncWatch &watch = syncWatch();
  const std::lock_guard<std::mutex> locked(watch.lock);
  setFolder(watch.folder, folder);
  watch.synced.clear();
  watch.watching = watch.holding = true;
}

HeldSyncs::~HeldSyncs() {
  // Must come before the lock below: release() takes the same mutex, which is not recursive.
  release();
  const std::lock_guard<std::mutex> locked(syncWatch().lock);
  syncWatch().watching = false;
}

void HeldSyncs::release() {
  SyncWatch &watch = syncWatch();
  {
    // Changed under the lock, so a sync between its check and its sleep cannot miss the wake-up.
    // Syncs are still noted afterwards, as `watching` stays set.
    const std::lock_guard<std::mutex> locked(watch.lock);
    watch.holding = false;
  }
  watch.released.notify_all();
}

int HeldSyncs::waiting() const {
  const std::lock_guard<std::mutex> locked(syncWatch().lock);
  return syncWatch().waiting;
}

QStringList HeldSyncs::synced() const {
  const std::lock_guard<std::mutex> locked(syncWatch().lock);
  return syncWatch().synced;
}

SlowDisk::SlowDisk(const QString &folder, int ms, qint64 perBytes, int syncMs) {
  setFolder(slowFolder, folder);
  slowMs = ms;
  slowPerBytes = perBytes;
  slowSyncMs = syncMs;
  diskSlow = true;
}

SlowDisk::~SlowDisk() {
  diskSlow = false;
}

double SlowDisk::spentMs() {
  return double(slowSpent);
}

ReadOnlyDisk::ReadOnlyDisk(const QString &folder) {
  setFolder(readOnlyFolder, folder);
  diskReadOnly = true;
}

ReadOnlyDisk::~ReadOnlyDisk() {
  diskReadOnly = false;
}

// Both steps share one folder, so arming the second also changes where the first counts. A count
// of 0 disarms the step.
void KillAt::arm(Step step, int count, const QString &folder) {
  if (folder.isEmpty())
    killFolder[0] = 0;
  else
    setFolder(killFolder, folder);
  (step == Step::Sync ? syncsToKill : renamesToKill) = count;
}

FileSizeLimit::FileSizeLimit(qint64 bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &m_oldAction);
  ::getrlimit(RLIMIT_FSIZE, &m_old);
  // Only the soft limit is lowered; the hard one stays, so the destructor may raise it again
  // without privileges.
  rlimit limit = m_old;
  limit.rlim_cur = rlim_t(bytes);
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

// The limit goes back before the signal's action, so no write can meet the lowered limit while
// SIGXFSZ could end the process.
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
      // An unreadable file gets a marker instead of being left out, so it still counts as present
      // in a comparison.
      out.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
  }
  return out;
}

// Lists removed and altered files first, then added ones. From {a:1, b:2} to {b:3, c:4} it gives
// a, b, c.
QStringList filesChanged(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after) {
  QStringList changed;
  for (auto it = before.cbegin(); it != before.cend(); ++it)
    if (!after.contains(it.key()) || after.value(it.key()) != it.value()) changed << it.key();
  for (auto it = after.cbegin(); it != after.cend(); ++it)
    if (!before.contains(it.key())) changed << it.key();
  return changed;
}

// Each shared_ptr<void> remembers its real type's deleter, so dropping the last copy ends the
// guard and lifts the refusal.
const QList<DiskRefusal> &diskRefusals() {
  static const QList<DiskRefusal> refusals = {
      {"the disk is full", [] { return std::make_shared<FileSizeLimit>(0); }},
      {"the sync to disk fails", [] { return std::make_shared<FailingSync>(); }},
  };
  return refusals;
}

// The kill count comes first, so the fatal sync does not reach the kernel. Watching precedes the
// failure, so a sync that fails is still noted and can be held. Calling fsync() here would only
// re-enter this function.
extern "C" int fsync(int fd) {
  countSync(fd);
  watchSync(fd);
  if (syncFails) {
    errno = EIO;
    return -1;
  }
  slowSync(fd);
  return int(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
  countSync(fd);
  watchSync(fd);
  if (syncFails) {
    errno = EIO;
    return -1;
  }
  slowSync(fd);
  return int(::syscall(SYS_fdatasync, fd));
}

extern "C" int rename(const char *from, const char *to) {
  countRename(AT_FDCWD, from);
  // With flags 0, renameat2 behaves as a plain rename, replacing an existing target.
  return int(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
}

extern "C" int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags) {
  countRename(fromDir, from);
  return int(::syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
}

extern "C" ssize_t write(int fd, const void *bytes, size_t count) {
  if (diskFull && count > 0 && fileUnder(fullFolder, fd)) {
    errno = ENOSPC;
    return -1;
  }
  if (diskSlow && count > 0 && fileUnder(slowFolder, fd)) {
    const qint64 per = slowPerBytes;
    // Rounds up to begun blocks: 2500 bytes at 1024 per block make (2500 + 1023) / 1024 = 3, so 2
    // ms each costs 6 ms. Without a block size, a write costs `slowMs` once.
    spendOnSlowDisk(slowMs * (per > 0 ? (qint64(count) + per - 1) / per : 1));
  }
  return ::syscall(SYS_write, fd, bytes, count);
}

namespace {
int openAt(int dirfd, const char *path, int flags, va_list rest) {
  // The mode argument is passed only when a file may be made, and reading an absent one is
  // undefined. O_TMPFILE has several bits, one shared with O_DIRECTORY, so the whole mask is
  // compared.
  const bool takesMode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
  const mode_t mode = takesMode ? mode_t(va_arg(rest, int)) : 0;
  if (refusedOpen(dirfd, path, flags)) {
    errno = EROFS;
    return -1;
  }
  return int(::syscall(SYS_openat, dirfd, path, flags, mode));
}
}  // namespace

extern "C" int open(const char *path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = openAt(AT_FDCWD, path, flags, rest);
  va_end(rest);
  return fd;
}

// Programs built with 64-bit file offsets may call this name instead of open(), so both need the
// same check.
extern "C" int open64(const char *path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = openAt(AT_FDCWD, path, flags, rest);
  va_end(rest);
  return fd;
}

extern "C" int openat(int dirfd, const char *path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = openAt(dirfd, path, flags, rest);
  va_end(rest);
  return fd;
}

extern "C" int openat64(int dirfd, const char *path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = openAt(dirfd, path, flags, rest);
  va_end(rest);
  return fd;
}
