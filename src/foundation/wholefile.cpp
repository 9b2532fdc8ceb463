#include "foundation/wholefile.h"

#include "foundation/copiesinprogress.h"
#include "foundation/onethread.h"
#include "foundation/stalesaves.h"
#include "foundation/tempfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QStringList>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>

namespace {

constexpr int kNameTries = 100;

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

// The last steps of a commit, on whichever thread: sync, close, rename.
// Fails with the reason; the temporary file is then removed.
struct Finishing {
  int fd = -1;  // -1 once closed
  QString tempPath;
  QString path;
  bool replace = true;

  QString errorNow() const { return qt_error_string(errno); }

  bool sync(QString *error) {
    if (fd < 0) return true;
    if (::fsync(fd) != 0) return failed(error);
    if (::close(std::exchange(fd, -1)) != 0) return failed(error);
    return true;
  }
  bool rename(QString *error) {
    const QByteArray from = QFile::encodeName(tempPath);
    const QByteArray to = QFile::encodeName(path);
    // rename() puts the whole file in place at once, replacing any file there.
    int renamed = replace ? std::rename(from.constData(), to.constData())
                          : ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    // A file system that cannot rename that way (NFS): look, then rename.
    if (renamed != 0 && !replace && errno == EINVAL) {
      struct stat there {};
      if (::lstat(to.constData(), &there) == 0)
        errno = EEXIST;
      else
        renamed = std::rename(from.constData(), to.constData());
    }
    if (renamed != 0) return failed(error);
    tempPath.clear();
    return true;
  }
  bool failed(QString *error) {
    *error = errorNow();
    discard();
    return false;
  }
  void discard() {
    if (fd >= 0) ::close(std::exchange(fd, -1));
    if (!tempPath.isEmpty()) ::unlink(QFile::encodeName(std::exchange(tempPath, QString())).constData());
  }
};

// One thread finishes every file given to commitInBackground, in order: a
// received file that ends after another of the same name takes its place
// after it, as it would on the event loop.
OneThread &finishers() {
  // Waits at exit for a file still being finished.
  static OneThread thread;
  return thread;
}
// Copies, in order, on a thread of their own: a copy of gigabytes holds up
// no finish (a received file, a screenshot), however slow its disk.
// The end asked for again once the event loop no longer runs (the display
// went away and Qt ended the process): the copies stop, and the wait at exit
// with them.
std::atomic<bool> g_endedAgain{false};

void stopCopiesOnSignal(int) {
  g_endedAgain = true;
}

// Run at exit before the copies' thread is waited for. Until now the event
// loop heard the stop signals; from here nothing would.
void hearStopsWhileCopiesEnd();

OneThread &copiers() {
  // Waits at exit for a copy still being made.
  static OneThread thread;
  // Registered after the thread: runs before its wait.
  [[maybe_unused]] static const bool heard = std::atexit(hearStopsWhileCopiesEnd) == 0;
  return thread;
}

void hearStopsWhileCopiesEnd() {
  if (copiers().idle()) return;
  struct sigaction action {};
  action.sa_handler = stopCopiesOnSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
  std::fputs("Tavemo: ending once the copies are saved; end it again (SIGTERM, or Ctrl+C) to stop them, "
             "each file then keeping what it had.\n",
             stderr);
}

// A result the worker makes, handed to `done` on `context`'s thread unless
// `context` has gone (or the future was cancelled) by then.
std::shared_ptr<QPromise<WholeFileResult>> promiseFor(QObject *context,
                                                      std::function<void(const WholeFileResult &)> done) {
  auto promise = std::make_shared<QPromise<WholeFileResult>>();
  promise->start();
  auto *watcher = new QFutureWatcher<WholeFileResult>(context);
  QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)] {
    watcher->deleteLater();
    if (watcher->isCanceled() || watcher->future().resultCount() == 0) return;
    if (done) done(watcher->result());
  });
  watcher->setFuture(promise->future());
  return promise;
}

constexpr qsizetype kCopyPiece = 1024 * 1024;

// Set once a copy was stopped: the exit no longer waits for the copies.
std::atomic<bool> g_copyStopped{false};

WholeFileResult stoppedResult() {
  WholeFileResult result;
  result.stopped = true;
  result.error = QStringLiteral("The copy was stopped.");
  return result;
}

WholeFileResult stoppedCopy(WholeFile &out, CopyControl &control) {
  out.cancel();
  control.temporaryGone();
  return stoppedResult();
}

// The whole copy, on the worker thread.
WholeFileResult copyWhole(const QString &source, const QString &target, CopyControl &control) {
  WholeFileResult result;
  if (!control.begin()) return stoppedResult();
  const auto readFailed = [&result] {
    result.error = qt_error_string(errno);
    result.sourceFailed = true;
    return result;
  };
  struct Closing {
    int fd;
    ~Closing() {
      if (fd >= 0) ::close(fd);
    }
  };
  // Not held by a pipe put at the source's path: it is no file to copy.
  const Closing in{::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (in.fd < 0) return readFailed();
  struct stat from {};
  if (::fstat(in.fd, &from) != 0) return readFailed();
  if (!S_ISREG(from.st_mode)) {
    errno = S_ISDIR(from.st_mode) ? EISDIR : EINVAL;
    return readFailed();
  }
  control.sized(qint64(from.st_size));
  // No permissions given: a file replaced keeps the member's, a new one gets
  // what any new file of the member's gets (the umask), not the spool's 0600.
  WholeFile out(target);
  if (control.stopAsked()) return stoppedCopy(out, control);
  // The member's folder: a start after a kill mid-way looks there. Without
  // the note a temporary file left there would stay for good.
  if (!StaleSaves::noteFolder(QFileInfo(out.path()).absolutePath(), &result.error)) return result;
  if (!out.open()) {
    result.error = out.errorString();
    return result;
  }
  if (!control.madeTemporary(out.tempPath())) return stoppedCopy(out, control);
  const std::unique_ptr<char[]> piece(new char[size_t(kCopyPiece)]);
  for (;;) {
    if (control.stopAsked()) return stoppedCopy(out, control);
    const ssize_t n = ::read(in.fd, piece.get(), size_t(kCopyPiece));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.cancel();
      control.temporaryGone();
      return readFailed();
    }
    if (n == 0) break;
    if (!out.write(QByteArrayView(piece.get(), qsizetype(n)))) {
      result.error = out.errorString();
      control.temporaryGone();
      return result;
    }
    control.wrote(qint64(n));
  }
  control.syncStarted();
  const bool whole = out.finish();
  // Checked once more after the sync, which may have held the worker long
  // after the member stopped the copy: a stopped copy never takes the name.
  if (whole && !control.startRename()) return stoppedCopy(out, control);
  result.ok = whole && out.commit();
  if (!result.ok) result.error = out.errorString();
  control.temporaryGone();
  return result;
}

// The old file's owner and group, as far as the member may give them: the
// owner only as root, the group when the member is in it.
void keepOwner(int fd, const struct stat &old) {
  if (::fchown(fd, old.st_uid, old.st_gid) == 0) return;
  [[maybe_unused]] const int kept = ::fchown(fd, uid_t(-1), old.st_gid);
}

bool hasAcl(const QByteArray &path) {
  return ::getxattr(path.constData(), "system.posix_acl_access", nullptr, 0) > 0;
}

QString userName(uid_t uid) {
  passwd entry{};
  passwd *found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
    return QString::fromLocal8Bit(found->pw_name);
  return QString::number(uid);
}

QString groupName(gid_t gid) {
  group entry{};
  group *found = nullptr;
  char buffer[4096];
  if (::getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found)
    return QString::fromLocal8Bit(found->gr_name);
  return QString::number(gid);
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
    // Not set-user or set-group: a write in place would clear them too.
    mode = old.st_mode & 0777;
    setMode = true;
  }
  const QDir folder = QFileInfo(m_path).absoluteDir();
  for (int i = 0; i < kNameTries && m_fd < 0; ++i) {
    const QString candidate = folder.filePath(TempFiles::newName());
    m_fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  setMode ? S_IRUSR | S_IWUSR : mode);
    if (m_fd >= 0) {
      m_tempPath = candidate;
      // Held while it is written: another copy's start-up leaves it alone,
      // however long a transfer into it stalls.
      ::flock(m_fd, LOCK_EX | LOCK_NB);
    } else if (errno != EEXIST) {
      return failErrno();
    }
  }
  if (m_fd < 0) return fail(qt_error_string(EEXIST));
  // Before the mode: a change of owner clears set-user and set-group marks.
  if (exists && S_ISREG(old.st_mode)) keepOwner(m_fd, old);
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
  Finishing last{-1, m_tempPath, m_path, m_options.replace};
  QString error;
  if (!last.rename(&error)) {
    m_tempPath.clear();  // removed
    return fail(error);
  }
  m_tempPath.clear();
  return true;
}

QFuture<WholeFileResult> WholeFile::commitInBackground(QObject *context,
                                                       std::function<void(const WholeFileResult &)> done) {
  const bool usable = !m_failed && (m_fd >= 0 || m_finished);
  Finishing last{std::exchange(m_fd, -1), std::exchange(m_tempPath, QString()), m_path, m_options.replace};
  m_finished = false;
  QString earlier = usable ? QString() : (m_error.isEmpty() ? qt_error_string(EBADF) : m_error);

  const auto promise = promiseFor(context, std::move(done));
  QFuture<WholeFileResult> future = promise->future();
  finishers().start([promise, last, earlier]() mutable {
    WholeFileResult result;
    if (!earlier.isEmpty()) {
      last.discard();
      result.error = earlier;
    } else if (promise->isCanceled()) {
      last.discard();  // nobody keeps it: not worth a sync
    } else if (last.sync(&result.error)) {
      if (promise->isCanceled())
        last.discard();
      else
        result.ok = last.rename(&result.error);
    }
    promise->addResult(result);
    promise->finish();
  });
  return future;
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

void CopyWholeFileInBackground(const QString &source, const QString &target, QObject *context,
                               std::function<void(const WholeFileResult &)> done) {
  // Heard by the list of copies, which lives as long as the application, and
  // passed on to `done` while `context` lives: the end waits for the answer.
  CopiesInProgress *list = CopiesInProgress::instance();
  const auto control = std::make_shared<CopyControl>();
  const quint64 key = list->started({source, target, control});
  const auto promise = promiseFor(list, [key, list, context = QPointer<QObject>(context),
                                         done = std::move(done)](const WholeFileResult &result) {
    if (context && done) done(result);
    list->ended(key, result);
  });
  copiers().start([promise, source, target, control] {
    promise->addResult(copyWhole(source, target, *control));
    // Whatever way it ended, a stopped copy has let go of its files now.
    control->temporaryGone();
    promise->finish();
  });
}

void WaitForBackgroundFiles() {
  finishers().waitForDone();
  if (!g_copyStopped) copiers().waitForDone();
}

bool CopyControl::stop() {
  QString temp;
  bool begun = false;
  {
    const std::lock_guard<std::mutex> locked(m_lock);
    if (m_stopped || m_tooLate) return !m_tooLate;
    // The end no longer waits for it either way.
    g_copyStopped = true;
    if (m_renaming) {
      m_tooLate = true;
      return false;
    }
    m_stopped = true;
    m_stopAsked = true;
    temp = m_temp;
    begun = m_begun;
  }
  // A copy waiting behind another has made nothing and never will.
  if (!begun) m_settled = true;
  // None made yet, or being made: the worker removes it when it sees the
  // stop, and the copy is settled once its worker has let go.
  if (temp.isEmpty()) return true;
  // The worker may be held by the disk, and so may this removal: neither
  // holds the caller.
  std::thread([this, keep = shared_from_this(), temp] {
    ::unlink(QFile::encodeName(temp).constData());
    m_settled = true;
  }).detach();
  return true;
}

QString CopyControl::temporary() const {
  const std::lock_guard<std::mutex> locked(m_lock);
  return m_temp;
}

bool CopyControl::begin() {
  const std::lock_guard<std::mutex> locked(m_lock);
  m_begun = true;
  return !m_stopped && !g_endedAgain;
}

bool CopyControl::madeTemporary(const QString &path) {
  const std::lock_guard<std::mutex> locked(m_lock);
  if (m_stopped) return false;
  m_temp = path;
  return true;
}

void CopyControl::temporaryGone() {
  bool stopped = false;
  {
    const std::lock_guard<std::mutex> locked(m_lock);
    m_temp.clear();
    stopped = m_stopped || m_tooLate;
  }
  if (stopped) m_settled = true;
}

bool CopyControl::stopAsked() const {
  return m_stopAsked || g_endedAgain;
}

bool CopyControl::startRename() {
  const std::lock_guard<std::mutex> locked(m_lock);
  if (m_stopped || g_endedAgain) return false;
  m_renaming = true;
  return true;
}

ReplaceLoss WhatReplacingLoses(const ReplaceFacts &facts) {
  ReplaceLoss loss;
  const bool root = facts.memberUid == 0;
  loss.owner = !root && facts.ownerUid != facts.memberUid;
  loss.group = !root && !facts.memberGroups.contains(facts.ownerGid);
  loss.links = facts.links > 1;
  loss.acl = facts.acl;
  loss.ownerUid = facts.ownerUid;
  loss.ownerGid = facts.ownerGid;
  return loss;
}

std::optional<ReplaceLoss> WhatReplacingLoses(const QString &path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat old {};
  if (::stat(name.constData(), &old) != 0 || !S_ISREG(old.st_mode)) return std::nullopt;
  ReplaceFacts facts;
  facts.ownerUid = old.st_uid;
  facts.ownerGid = old.st_gid;
  facts.links = old.st_nlink;
  facts.acl = hasAcl(name);
  facts.memberUid = ::geteuid();
  facts.memberGroups << ::getegid();
  const int count = ::getgroups(0, nullptr);
  if (count > 0) {
    QList<gid_t> groups(count);
    const int read = ::getgroups(count, groups.data());
    if (read > 0) facts.memberGroups << groups.mid(0, read);
  }
  return WhatReplacingLoses(facts);
}

QString ReplaceLossText(const ReplaceLoss &loss) {
  QStringList lines;
  if (loss.owner)
    lines << QStringLiteral("The new file will be yours: its owner, %1, cannot be kept.").arg(userName(loss.ownerUid));
  if (loss.group)
    lines << QStringLiteral("The new file will have your group: you are not in its group, %1.")
                 .arg(groupName(loss.ownerGid));
  if (loss.links)
    lines << QStringLiteral("The file has other names (hard links), which keep the old contents.");
  if (loss.acl) lines << QStringLiteral("The file's access list (ACL) is not kept, only its permissions.");
  return lines.join(u'\n');
}
