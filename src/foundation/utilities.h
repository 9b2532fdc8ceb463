#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// True for an ordinary, visible file; false for the empty path, a folder, a
// hidden file or anything that cannot be examined.
bool FileExists(const QString &path);
// The same test for callers that always pass a full path.
bool FileExistsSafe(const QString &path);

// Opens `path` for reading only when it is a regular file of at most
// `maxSize` bytes, checked before the open (a pipe or a device is never
// opened, so nothing waits on it or wakes its writer) and again on what was
// opened, in case the path changed between. The descriptor, or -1; `size`
// gets the file's size.
int OpenRegularFile(const QString &path, qint64 maxSize, qint64 *size = nullptr);

// Whether a window or control that may have been closed still exists.
template <typename T>
bool IsObjectAlive(const QPointer<T> &object) {
  return !object.isNull();
}

// The running system's name, for the settings window's title.
QString GetWindowsVersionName();
// Callers compare this code with 250 to decide whether windows can be made
// translucent; every desktop Qt runs on can, so it reads as such a system.
QString GetWindowsVersionCode();
// The delivered program never runs inside a development environment.
bool InIDE();

// A room nick without its rank marks "¹", "²", "³" and "@", wherever they stand.
QString StripNickMarks(const QString &name);
// One of those marks.
bool IsNickMark(QChar c);

// "512 bytes", "2 KB", "1.5 MB", "1.0 GB"; the empty text for a negative count
// or a fraction that falls between two rows. `format` replaces the KB/MB/GB
// number pattern ("###0", "###0.0", ...).
QString FormatFileSize(double bytes, const QString &format = {});

// Runs `next` once `seconds` have passed, from the event loop, as long as
// `context` still exists. Zero seconds runs it at once. Never blocks.
void Pause(double seconds, QObject *context, std::function<void()> next);
