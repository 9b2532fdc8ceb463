#pragma once

#include <QString>

#include <functional>

class cImage;
class QObject;

// Writes `image` as a screenshot JPEG at `path` (never over an existing
// file): quality 65, luminance sampled 2 x 2 and both chroma 1 x 1. The
// picture is encoded and written at once; the sync to disk and the naming
// of the file run on a worker thread. `done` then runs on `context`'s
// thread, true once the whole file is on disk; otherwise no file is left.
// It does not run once `context` has gone.
void WriteScreenshot(const cImage &image, const QString &path, QObject *context,
                     std::function<void(bool written)> done);

inline constexpr int kScreenshotQuality = 65;
