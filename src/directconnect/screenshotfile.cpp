#include "directconnect/screenshotfile.h"

#include "directconnect/cimage.h"
#include "directconnect/cjpeg.h"

#include <QFileInfo>

bool WriteScreenshot(const cImage &image, const QString &path) {
  // One encoder for the program's run (screenshots are taken on the UI
  // thread only), so each screenshot reuses the memory of the one before.
  static cJpeg jpeg;
  jpeg.SetQuality(kScreenshotQuality);
  jpeg.SetSamplingFrequencies(2, 2, 1, 1, 1, 1);
  if (jpeg.SampleHDC(image.hDC(), image.Width(), image.Height(), 0, 0) != 0) return false;
  jpeg.SaveFile(path);
  return QFileInfo::exists(path);
}
