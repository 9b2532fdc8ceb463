#include "directconnect/screenshotfile.h"

#include "directconnect/cimage.h"
#include "directconnect/cjpeg.h"

#include <QFileInfo>

bool WriteScreenshot(const cImage &image, const QString &path) {
  cJpeg jpeg;
  jpeg.SetQuality(kScreenshotQuality);
  jpeg.SetSamplingFrequencies(2, 2, 1, 1, 1, 1);
  if (jpeg.SampleHDC(image.hDC(), image.Width(), image.Height(), 0, 0) != 0) return false;
  jpeg.SaveFile(path);
  return QFileInfo::exists(path);
}
