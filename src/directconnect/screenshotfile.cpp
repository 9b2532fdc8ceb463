#include "directconnect/screenshotfile.h"

#include "directconnect/cimage.h"
#include "directconnect/cjpeg.h"
#include "foundation/wholefile.h"

#include <QTimer>

#include <memory>

void WriteScreenshot(const cImage &image, const QString &path, QObject *context,
                     std::function<void(bool written)> done) {
  // One encoder for the program's run (screenshots are taken on the UI
  // thread only), so each screenshot reuses the memory of the one before.
  // It keeps the sampling it is made with (2x2 luminance, 1x1 chroma):
  // setting it again would empty the planes, which a full-HD picture then
  // clears again, 6 MB at every screenshot.
  static cJpeg jpeg;
  jpeg.SetQuality(kScreenshotQuality);
  std::unique_ptr<WholeFile> file;
  if (jpeg.SampleHDC(image.hDC(), image.Width(), image.Height(), 0, 0) == 0) jpeg.WriteFile(path, file);
  if (!file) {
    // Answered later, as a written one is.
    QTimer::singleShot(0, context, [done] {
      if (done) done(false);
    });
    return;
  }
  file->commitInBackground(context, [done](const WholeFileResult &result) {
    if (done) done(result.ok);
  });
}
