#include "directconnect/screenshotfile.h"

#include "directconnect/cimage.h"
#include "directconnect/cjpeg.h"

bool WriteScreenshot(const cImage &image, const QString &path) {
  // One encoder for the program's run (screenshots are taken on the UI
  // thread only), so each screenshot reuses the memory of the one before.
  // It keeps the sampling it is made with (2x2 luminance, 1x1 chroma):
  // setting it again would empty the planes, which a full-HD picture then
  // clears again, 6 MB at every screenshot.
  static cJpeg jpeg;
  jpeg.SetQuality(kScreenshotQuality);
  if (jpeg.SampleHDC(image.hDC(), image.Width(), image.Height(), 0, 0) != 0) return false;
  const JpegSaveResult saved = jpeg.SaveFile(path);
  return saved.code == 0 && !saved.error;
}
