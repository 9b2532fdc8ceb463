#pragma once

#include <QString>

class cImage;

// Writes `image` as a screenshot JPEG at `path` (never over an existing
// file): quality 65, luminance sampled 2 x 2 and both chroma 1 x 1. True
// once the whole file is on disk; otherwise no file is left.
bool WriteScreenshot(const cImage &image, const QString &path);

inline constexpr int kScreenshotQuality = 65;
