/*
 * Tests three steps of taking a screenshot: the geometry of a mouse selection, the choice of a
 * free file name and the writing of the JPEG. A selection is fed a press and then moves, and is
 * asked for its rectangles afterwards. The name is chosen through a callback that says what is
 * taken, so no disk is needed there. The writer answers through a callback too, which the test
 * waits for.
 */
#include "directconnect/captureselection.h"

#include "directconnect/cimage.h"
#include "directconnect/screenshotfile.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

using Button = CaptureSelection::Button;

TEST(CaptureSelection, EitherDragDirectionSelectsTheSameRectangle) {
  const struct {
    QPointF from, to;
  } drags[] = {{{10, 20}, {110, 70}}, {{110, 70}, {10, 20}}, {{110, 20}, {10, 70}}, {{10, 70}, {110, 20}}};
  for (const auto &d : drags) {
    CaptureSelection s;
    s.press(d.from, Button::Left);
    ASSERT_TRUE(s.move(d.to));
    // Each pair of corners gives left 10, top 20 and a size of 110 - 10 by 70 - 20; the far edge
    // adds no extra pixel.
    EXPECT_EQ(s.copyRect(), QRect(10, 20, 100, 50));
    EXPECT_EQ(s.band(), QRect(10, 20, 100, 50));
    EXPECT_EQ(s.canvasSize(), QSize(100, 50));
  }
}

TEST(CaptureSelection, APressWithoutMovementCopiesOnePixelIntoAnEmptyCanvas) {
  for (Button b : {Button::Left, Button::Middle}) {
    CaptureSelection s;
    s.press({40.5, 30}, b);  // halves round to even
    EXPECT_EQ(s.copyRect(), QRect(40, 30, 1, 1));
    EXPECT_EQ(s.canvasSize(), QSize(0, 0));
  }
}

TEST(CaptureSelection, OnlyTheLeftButtonDragsAndAnyPressResetsTheEdges) {
  CaptureSelection s;
  s.press({5, 5}, Button::Left);
  s.move({50, 60});
  s.press({200, 100}, Button::Right);
  EXPECT_FALSE(s.dragging());
  // A move without a drag is refused and leaves the edges alone, so the rectangle stays at the
  // press and does not stretch to 300, 300.
  EXPECT_FALSE(s.move({300, 300}));
  EXPECT_EQ(s.copyRect(), QRect(200, 100, 1, 1));
  s.press({1, 1}, Button::Middle);
  EXPECT_FALSE(s.move({9, 9}));
}

TEST(ScreenshotName, TakesTheFirstFreeNumberFromZero) {
  QSet<QString> taken;
  auto exists = [&](const QString &n) { return taken.contains(n); };
  EXPECT_EQ(ScreenshotName("Ann", exists), QStringLiteral("Ann_ss0.jpg"));
  taken = {"Ann_ss0.jpg", "Ann_ss1.jpg", "Ann_ss3.jpg"};
  EXPECT_EQ(ScreenshotName("Ann", exists), QStringLiteral("Ann_ss2.jpg"));  // a gap is reused
  // With every name taken the search ends in an empty string.
  EXPECT_EQ(ScreenshotName("Ann", [](const QString &) { return true; }), QString());
}

TEST(WriteScreenshot, WritesAJpegThatDecodesAndNeverOverwrites) {
  QTemporaryDir dir;
  cImage image;
  ASSERT_TRUE(image.Create(33, 17, 24));
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 33; ++x) image.setPixelValue(x, y, (x * 7) << 16 | (y * 13) << 8 | 0x40);
  const QString path = dir.filePath("Ann_ss0.jpg");
  // The answer comes once the file is on disk.
  const auto write = [&path](const cImage &picture) {
    QObject context;
    std::optional<bool> written;
    WriteScreenshot(picture, path, &context, [&](bool ok) { written = ok; });
    // The wait comes first in the condition: if it fails, the empty optional is not read.
    return waitUntil([&] { return written.has_value(); }) && *written;
  };
  ASSERT_TRUE(write(image));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // A JPEG stream opens with FF D8 and ends with FF D9, so a file cut short fails here.
  EXPECT_TRUE(bytes.startsWith("\xFF\xD8"));
  EXPECT_TRUE(bytes.endsWith("\xFF\xD9"));
  if (!QStandardPaths::findExecutable("djpeg").isEmpty()) {
    QProcess djpeg;
    djpeg.start("djpeg", {path});
    ASSERT_TRUE(djpeg.waitForFinished());
    EXPECT_EQ(djpeg.exitCode(), 0);
    EXPECT_TRUE(djpeg.readAllStandardError().isEmpty());
    EXPECT_TRUE(djpeg.readAllStandardOutput().startsWith("P6\n33 17\n255\n"));
  }
  // A second write to the same name keeps the first file.
  cImage other;
  ASSERT_TRUE(other.Create(2, 2, 24));
  EXPECT_FALSE(write(other));
  // The earlier readAll left the position at the end of the file.
  file.seek(0);
  EXPECT_EQ(file.readAll(), bytes);
}
