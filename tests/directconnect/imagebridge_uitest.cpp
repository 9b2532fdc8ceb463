/*
 * Checks that pictures copied from QImage into cImage and back keep their size and colours.
 * picture() draws in RGB32 and converts; the tests compare the copy from CopyStdPicture() with the
 * converted picture, so colours lost in that conversion do not count. Null and empty images are
 * covered too.
 */
#include "directconnect/windows/imagebridge.h"

#include "directconnect/cimage.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// A 5 x 3 picture of distinct colours in the given format.
QImage picture(QImage::Format format) {
  QImage rgb(5, 3, QImage::Format_RGB32);
  // The factors keep each channel within 0 to 255: pixel (4, 2) is 240, 240, 55.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) rgb.setPixel(x, y, qRgb(x * 60, y * 120, 255 - x * 50));
  if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono ||
      format == QImage::Format_Grayscale8)
    return rgb.convertToFormat(format, Qt::ThresholdDither | Qt::AvoidDither);
  return rgb.convertToFormat(format);
}

struct FormatCase {
  const char *name;
  QImage::Format format;
  int bitCount;  // chosen for an automatic depth
};

class ImageFromQImage : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ImageFromQImage, KeepsEveryPixelsColour) {
  const FormatCase &c = GetParam();
  const QImage source = picture(c.format);
  cImage image;
  // 0 asks for an automatic depth, and the call writes back the one it chose, such as 24 for
  // RGB16.
  int bits = 0;
  ASSERT_TRUE(CopyStdPicture(image, source, bits));
  EXPECT_EQ(bits, c.bitCount);
  EXPECT_EQ(image.BitCount(), c.bitCount);
  ASSERT_EQ(image.Width(), 5);
  ASSERT_EQ(image.Height(), 3);
  // pixel() returns alpha in the top byte, which the mask drops before comparing.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(image.pixelColor(x, y), source.pixel(x, y) & 0xFFFFFF) << x << "," << y;
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageFromQImage,
    ::testing::Values(
        FormatCase{"rgb32", QImage::Format_RGB32, 24}, FormatCase{"argb32", QImage::Format_ARGB32, 24},
        FormatCase{"argb32_premultiplied", QImage::Format_ARGB32_Premultiplied, 24},
        FormatCase{"rgb16", QImage::Format_RGB16, 24}, FormatCase{"rgb555", QImage::Format_RGB555, 24},
        FormatCase{"rgb888", QImage::Format_RGB888, 24}, FormatCase{"bgr888", QImage::Format_BGR888, 24},
        FormatCase{"rgbx64", QImage::Format_RGBX64, 24}, FormatCase{"indexed8", QImage::Format_Indexed8, 8},
        FormatCase{"mono", QImage::Format_Mono, 1}, FormatCase{"grayscale8", QImage::Format_Grayscale8, 8}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ImageFromQImage, NullPictureMakesNoImage) {
  cImage image;
  int bits = 0;
  EXPECT_FALSE(CopyStdPicture(image, QImage(), bits));
  EXPECT_EQ(image.hDC(), nullptr);
}

TEST(ImageToQImage, RoundTripsBothKindsOfImage) {
  for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_Indexed8}) {
    const QImage source = picture(format);
    cImage image;
    int bits = 0;
    ASSERT_TRUE(CopyStdPicture(image, source, bits));
    const QImage back = ToQImage(image);
    ASSERT_EQ(back.size(), source.size());
    // The result must be opaque: pixel (1, 1) of the RGB32 picture is 60, 120, 205 and comes back
    // as 0xFF3C78CD.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(back.pixel(x, y), source.pixel(x, y) | 0xFF000000) << format;
  }
  EXPECT_TRUE(ToQImage(cImage()).isNull());
}

}  // namespace
