#pragma once

#include <QByteArrayView>
#include <QFileDevice>
#include <QFuture>
#include <QList>
#include <QString>

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QObject;

// How a WholeFile is made.
struct WholeFileOptions {
  // The file's permissions; none keeps an existing file's, and gives a new
  // one 0666 less the umask.
  QFileDevice::Permissions permissions = {};
  // False: the file takes its name only where no file has it by then
  // (renameat2 with RENAME_NOREPLACE), and fails otherwise.
  bool replace = true;
  // A symbolic link at the path is written through to the file it names, as
  // QSaveFile does; false replaces the link itself.
  bool followLinks = true;
};

// What a commit on the worker thread gives.
struct WholeFileResult {
  bool ok = false;
  QString error;  // why not, when not ok
  // A copy failed on reading its source, not on writing the copy.
  bool sourceFailed = false;
  // A copy the member stopped (CopyControl::stop): the target is as it was.
  bool stopped = false;
};

// What a file replaced through WholeFile cannot keep of the old one beyond
// its bytes and permissions. Its owner and group are kept as far as the
// member may give them: the group when the member is in it, the owner when
// it is the member's own (or the member is root).
struct ReplaceLoss {
  bool owner = false;  // another member's file becomes the member's
  bool group = false;  // the member is not in its group
  bool links = false;  // it has other names (hard links), which keep the old bytes
  bool acl = false;    // an access list beyond its permissions
  uid_t ownerUid = 0;  // the old file's, for the words
  gid_t ownerGid = 0;
  bool any() const { return owner || group || links || acl; }
};

// The old file and the member replacing it.
struct ReplaceFacts {
  uid_t ownerUid = 0;
  gid_t ownerGid = 0;
  nlink_t links = 1;
  bool acl = false;
  uid_t memberUid = 0;
  QList<gid_t> memberGroups;  // the effective group and the supplementary ones
};
ReplaceLoss WhatReplacingLoses(const ReplaceFacts &facts);
// For the file at `path` (links followed) and this process; nothing when no
// regular file is there.
std::optional<ReplaceLoss> WhatReplacingLoses(const QString &path);
// The words that tell the member, before a file is replaced, what it loses;
// empty when nothing.
QString ReplaceLossText(const ReplaceLoss &loss);

// Every file the program writes is written whole or not at all, through
// this one class: the bytes go to a temporary file in the same folder (its
// name marked as the program's own, see TempFiles), and
// only once every write, the sync to disk and the close succeeded does it
// take the file's name, replacing the old file at once. On any failure the
// temporary file is removed and the old file stays as it was. QSaveFile and
// QSettings cannot be trusted with this in Qt 6.4: on a full disk their
// write reports the whole count, the failed flush is dropped and commit()
// puts an empty file in place.
class WholeFile {
 public:
  explicit WholeFile(const QString &path, const WholeFileOptions &options = {});
  // Removes the temporary file unless it was committed.
  ~WholeFile();
  WholeFile(const WholeFile &) = delete;
  WholeFile &operator=(const WholeFile &) = delete;

  // Makes the temporary file.
  bool open();
  // Writes all of `bytes`, or fails; after a failure every call fails.
  bool write(QByteArrayView bytes);
  // Syncs the bytes to disk and closes the temporary file; it has not taken
  // the file's name yet.
  bool finish();
  // Finishes, then puts the temporary file in the file's place.
  bool commit();
  // Finishes and commits on a worker thread, so that the sync of a large
  // file does not hold the event loop; files given this way are finished
  // one at a time, in the order given. `done` runs on `context`'s thread
  // once the file has its name or the commit failed, unless `context` has
  // gone by then (the file is finished all the same). Cancelling the future
  // before the rename throws the file away instead, unsynced when its turn
  // has not come yet. The WholeFile keeps nothing of the file afterwards.
  QFuture<WholeFileResult> commitInBackground(QObject *context,
                                              std::function<void(const WholeFileResult &)> done);
  // Removes the temporary file; the old file stays.
  void cancel();

  // The file the bytes are meant for (a link's target when links are followed).
  QString path() const { return m_path; }
  // The temporary file, while there is one.
  QString tempPath() const { return m_tempPath; }
  // Why the last step failed.
  QString errorString() const { return m_error; }

 private:
  bool fail(const QString &error);
  bool failErrno();

  QString m_path;
  WholeFileOptions m_options;
  QString m_tempPath;
  QString m_error;
  int m_fd = -1;
  bool m_failed = false;
  bool m_finished = false;
};

// Writes `bytes` as the whole file at `path`, or leaves the old file as it
// was and says why in `error`.
bool WriteWholeFile(const QString &path, QByteArrayView bytes, QString *error = nullptr,
                    const WholeFileOptions &options = {});

// A copy under way, shared by the UI thread and the copy's worker: how far
// it got, and the member's stop.
class CopyControl : public std::enable_shared_from_this<CopyControl> {
 public:
  // The source's size, -1 before it is known.
  qint64 size() const { return m_size; }
  qint64 copied() const { return m_copied; }
  // Every byte is written; the disk is taking them (the sync).
  bool syncing() const { return m_syncing; }
  // Stops the copy: from now on it never takes the target's name, and its
  // temporary file goes. A worker at work notices within a piece and removes
  // it; a worker the disk holds (a sync on a hung disk cannot be
  // interrupted) cannot, so the name is removed from a thread of its own,
  // never the caller's. False when it is too late: the copy, whole on disk,
  // is already taking its name (tooLate()); the end no longer waits for it.
  bool stop();
  bool stopAsked() const;
  // Asked to stop as it took its name: the target has the copy's contents.
  bool tooLate() const { return m_tooLate; }
  // Stopped, or too late and its name taken, its worker done with the
  // temporary file. A disk that holds the worker leaves it false.
  bool settled() const { return m_settled; }
  // The temporary file the copy writes, while there is one.
  QString temporary() const;

  // The worker's side.
  // The worker takes the copy up; false when it was stopped before.
  bool begin();
  void sized(qint64 bytes) { m_size = bytes; }
  void wrote(qint64 bytes) { m_copied += bytes; }
  void syncStarted() { m_syncing = true; }
  // The temporary file is made; false when the copy is stopped (it goes).
  bool madeTemporary(const QString &path);
  // The temporary file is gone, the copy stopped or failed.
  void temporaryGone();
  // The copy is whole on disk and takes its name now, unless stopped: false.
  bool startRename();

 private:
  mutable std::mutex m_lock;
  QString m_temp;
  bool m_stopped = false;
  bool m_renaming = false;
  bool m_begun = false;
  std::atomic<bool> m_stopAsked{false};
  std::atomic<bool> m_tooLate{false};
  std::atomic<bool> m_settled{false};
  std::atomic<qint64> m_size{-1};
  std::atomic<qint64> m_copied{0};
  std::atomic<bool> m_syncing{false};
};

// Copies the file at `source` whole to `target` on a worker thread of the
// copies' own, after the copies given to it before, so that no file being
// finished waits for a copy: every read, write and sync, and the rename,
// happen there. A file at `target` is replaced only once the copy is whole
// on disk; on any failure it stays as it was and the temporary file goes.
// A file replaced keeps its permissions, and its owner and group as far as
// WhatReplacingLoses says; a new one gets 0666 less the umask, as any new
// file of the member's. Its folder is noted for the
// start-up clean-up (StaleSaves::noteFolder) before the temporary file is
// made, and the copy fails with the reason if the note cannot be kept.
// `done` runs on `context`'s thread once the copy has its name or failed,
// unless `context` has gone by then (the copy goes on); the copy is in
// CopiesInProgress until then, where its CopyControl shows its progress
// and stops it.
void CopyWholeFileInBackground(const QString &source, const QString &target, QObject *context,
                               std::function<void(const WholeFileResult &)> done);

// Waits until every file given to commitInBackground or
// CopyWholeFileInBackground is finished, as the process's exit does. Once
// a copy was stopped the copies are not waited for: the disk may hold
// their worker for good.
void WaitForBackgroundFiles();
