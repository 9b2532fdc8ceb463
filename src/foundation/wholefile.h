#pragma once

#include <QByteArrayView>
#include <QFileDevice>
#include <QFuture>
#include <QString>

#include <functional>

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
};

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

// Copies the file at `source` whole to `target` on a worker thread of the
// copies' own, after the copies given to it before, so that no file being
// finished waits for a copy: every read, write and sync, and the rename,
// happen there. A file at `target` is replaced only once the copy is whole
// on disk; on any failure it stays as it was and the temporary file goes.
// A file replaced keeps its permissions; a new one gets 0666 less the
// umask, as any new file of the member's. Its folder is noted for the
// start-up clean-up (StaleSaves::noteFolder) before the temporary file is
// made, and the copy fails with the reason if the note cannot be kept.
// `done` runs on `context`'s thread once the copy has its name or failed,
// unless `context` has gone by then (the copy goes on); the copy is in
// CopiesInProgress until then.
void CopyWholeFileInBackground(const QString &source, const QString &target, QObject *context,
                               std::function<void(const WholeFileResult &)> done);

// Waits until every file given to commitInBackground or
// CopyWholeFileInBackground is finished, as the process's exit does.
void WaitForBackgroundFiles();
