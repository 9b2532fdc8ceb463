// The encoder's files judged by libjpeg's djpeg (package libjpeg-turbo-progs):
// each must decode without a warning and come close enough to its source.
#include "directconnect/cjpeg.h"

#include "directconnect/cimage.h"
#include "directconnect/testpictures.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testpictures::make;

// GTEST_SKIP returns from the function it stands in, so this has to be a macro used directly in
// the test body. Inside a helper function it would only leave the helper, and the test would run
// on without djpeg.
#define REQUIRE_DJPEG()                                                                       \
  if (!testpictures::djpegAvailable())                                                        \
  GTEST_SKIP() << "djpeg not found: install the Debian package libjpeg-turbo-progs to judge " \
                  "the encoder's files"

struct Result {
  QByteArray file;
  testpictures::Decoded decoded;
  double psnr = 0;
};

// The six factors are horizontal and vertical pairs for luminance, then the two chroma components.
// Quality and factors are set before SampleHDC, which reads the picture, and Encode comes last. A
// status that converts to false means success, and SampleHDC reports success as 0. The checks are
// EXPECT, not ASSERT, because ASSERT cannot be used in a function that returns a value.
Result encodeAndDecode(const cImage &image, int quality, const std::array<int, 6> &f) {
  Result r;
  cJpeg encoder;
  encoder.SetQuality(quality);
  EXPECT_FALSE(encoder.SetSamplingFrequencies(f[0], f[1], f[2], f[3], f[4], f[5]));
  EXPECT_EQ(encoder.SampleHDC(image.hDC(), image.Width(), image.Height(), 0, 0), 0);
  EXPECT_FALSE(encoder.Encode(r.file));
  r.decoded = testpictures::djpeg(r.file);
  r.psnr = testpictures::psnr(image, r.decoded);
  return r;
}

// ASSERT_TRUE leaves only this helper, not the calling test, so a caller still runs its own checks
// after a failed run. Comparing the error text with an empty array also makes the test fail on a
// mere warning and prints it.
void expectClean(const Result &r) {
  ASSERT_TRUE(r.decoded.ran);
  EXPECT_EQ(r.decoded.exitCode, 0);
  EXPECT_EQ(r.decoded.errors, QByteArray());
}

// With luminance at 2x2 and chroma at 1x1, one MCU covers 16x16 pixels and holds four luminance
// blocks and one block of each chroma component.
constexpr std::array<int, 6> kScreenshot = {2, 2, 1, 1, 1, 1};

struct SizeCase {
  const char *name;
  int w, h;
  testpictures::Painter paint;
  double minPsnr;
};

class JpegScreenshotSettings : public ::testing::TestWithParam<SizeCase> {};

// Quality 65 with 2x2 luminance, as screenshots are made.
TEST_P(JpegScreenshotSettings, DecodeCloseToTheSource) {
  REQUIRE_DJPEG();
  const SizeCase &c = GetParam();
  auto image = make(c.w, c.h, c.paint);
  const Result r = encodeAndDecode(*image, 65, kScreenshot);
  expectClean(r);
  // The coded area is rounded up to whole MCUs, so 17x9 is coded as 32x16. The header must still
  // carry the real size, or the decoder would show the filling.
  EXPECT_EQ(r.decoded.width, c.w);
  EXPECT_EQ(r.decoded.height, c.h);
  EXPECT_GE(r.psnr, c.minPsnr) << "size " << r.file.size();
}

// The PSNR floors belong to one picture at one size and cannot be carried over to another case.
// The name becomes part of the test name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, JpegScreenshotSettings,
                         ::testing::Values(SizeCase{"one_pixel", 1, 1, testpictures::smooth, 47},
                                           SizeCase{"partial_mcus_smooth", 17, 9, testpictures::smooth, 23.5},
                                           SizeCase{"partial_mcus_screen", 17, 9, testpictures::screen, 46},
                                           SizeCase{"one_mcu_smooth", 16, 16, testpictures::smooth, 30},
                                           SizeCase{"one_mcu_screen", 16, 16, testpictures::screen, 27},
                                           SizeCase{"full_hd_smooth", 1920, 1080, testpictures::smooth, 45},
                                           SizeCase{"full_hd_screen", 1920, 1080, testpictures::screen,
                                                    23.5}),
                         [](const auto &info) { return std::string(info.param.name); });

// Every set of factors whose ratios are whole numbers (djpeg supports no
// others; the coefficient round trip covers those) on a picture with
// partial MCUs for each of them.
TEST(JpegSamplingSets, EveryWholeRatioSetDecodes) {
  REQUIRE_DJPEG();
  // MCUs here are 8, 16, 24 or 32 pixels along each side, and neither 37 nor 21 is a multiple of
  // any of them.
  auto image = make(37, 21, testpictures::smooth);
  int decoded = 0;
  for (int code = 0; code < 4096; ++code) {
    std::array<int, 6> f;
    // The code is read as six base-4 digits, lowest first, each plus one, so 4096 codes give every
    // set of factors from 1 to 4. Code 27 has the digits 3, 2, 1, 0, 0, 0 and gives 4x3, 2x1, 1x1.
    // Its maxima are 4 and 3, which every factor divides, so it is kept.
    for (int i = 0, c = code; i < 6; ++i, c /= 4) f[i] = 1 + c % 4;
    const int hMax = std::max({f[0], f[2], f[4]}), vMax = std::max({f[1], f[3], f[5]});
    if (hMax % f[0] || hMax % f[2] || hMax % f[4] || vMax % f[1] || vMax % f[3] || vMax % f[5]) continue;
    SCOPED_TRACE(testing::Message() << f[0] << f[1] << " " << f[2] << f[3] << " " << f[4] << f[5]);
    const Result r = encodeAndDecode(*image, 75, f);
    expectClean(r);
    // Luminance or chroma may be subsampled four times over a steep gradient.
    ASSERT_GE(r.psnr, 21);
    ++decoded;
  }
  // In one direction, the triples whose largest factor is a multiple of the others number 1 for
  // maximum 1, 7 for 2, 7 for 3 and 19 for 4, together 34. The two directions are independent,
  // hence the square. The count shows that the filter above did not skip sets unnoticed.
  EXPECT_EQ(decoded, 34 * 34);
}

TEST(JpegQualities, HigherQualityComesCloser) {
  REQUIRE_DJPEG();
  auto image = make(203, 117, testpictures::screen);
  double previous = 0;
  qsizetype previousSize = 0;
  for (int q : {1, 10, 30, 50, 65, 75, 90, 100}) {
    SCOPED_TRACE(q);
    // Without subsampling, quantisation is what changes from one quality to the next, so both PSNR
    // and file size must rise strictly at each step.
    const Result r = encodeAndDecode(*image, q, {1, 1, 1, 1, 1, 1});
    expectClean(r);
    EXPECT_GT(r.psnr, previous);
    EXPECT_GT(r.file.size(), previousSize);
    previous = r.psnr;
    previousSize = r.file.size();
  }
  EXPECT_GE(previous, 45);
}

TEST(JpegFrames, GreyFrameDecodesAsGrey) {
  REQUIRE_DJPEG();
  auto image = make(50, 30, testpictures::screen);
  // Four zero chroma factors ask for a frame with luminance alone.
  const Result r = encodeAndDecode(*image, 65, {1, 1, 0, 0, 0, 0});
  expectClean(r);
  EXPECT_EQ(r.decoded.channels, 1);
  EXPECT_GE(r.psnr, 28);
}

// A palette picture (as a screen of 256 colours gives) keeps its colours
// through the bitmap into the file.
TEST(JpegFrames, PalettePictureKeepsItsColours) {
  REQUIRE_DJPEG();
  std::vector<uchar> indices(64 * 48);
  // This paints 8 columns of 8 pixels and 4 rows of 12 lines, with indices 0 to 31. Pixel 852 lies
  // at x 20, y 13, so it gets 2 + 8 * 1 = 10.
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = uchar((i % 64) / 8 + 8 * ((i / 64) / 12));
  PictureView view;
  view.layout = PictureView::Layout::Indexed8;
  view.width = 64;
  view.height = 48;
  // The view points into the vector, so indices must not be resized or destroyed before
  // CopyStdPicture has run.
  view.bits = indices.data();
  view.bytesPerLine = 64;
  for (int i = 0; i < 32; ++i)
    view.colorTable.append(0xFF000000u | testpictures::rgb(i * 8, 255 - i * 8, (i * 97) % 256));
  cImage image;
  int bits = 0;
  ASSERT_TRUE(image.CopyStdPicture(view, bits));
  const Result r = encodeAndDecode(image, 65, kScreenshot);
  expectClean(r);
  EXPECT_GE(r.psnr, 28);
}

// Beside libjpeg's own encoder with the same quantisation tables, sampling
// and optimised Huffman tables, the files should be about as small and as
// close to the source.
TEST(JpegReference, AsGoodAsCjpegWithTheSameTables) {
  REQUIRE_DJPEG();
  if (QStandardPaths::findExecutable("cjpeg").isEmpty())
    GTEST_SKIP() << "cjpeg not found: install the Debian package libjpeg-turbo-progs";
  auto image = make(640, 400, testpictures::screen);
  // This encoder only supplies its quantisation tables. The picture is encoded by another one
  // inside encodeAndDecode, so both must be set to the same quality.
  cJpeg encoder;
  encoder.SetQuality(65);
  const Result ours = encodeAndDecode(*image, 65, kScreenshot);
  expectClean(ours);

  QTemporaryDir dir;
  QFile tables(dir.filePath("tables.txt"));
  ASSERT_TRUE(tables.open(QIODevice::WriteOnly));
  for (int slot = 0; slot < 2; ++slot) {
    // cjpeg reads the tables in row order.
    for (int n = 0; n < 64; ++n)
      tables.write(QByteArray::number(encoder.QTable(slot).Q[jpeg::ZigZag(n % 8, n / 8)]) +
                   (n % 8 == 7 ? "\n" : " "));
  }
  // Closing writes out the buffered text before cjpeg opens the file by name.
  tables.close();
  QByteArray ppm =
      "P6\n" + QByteArray::number(image->Width()) + " " + QByteArray::number(image->Height()) + "\n255\n";
  for (int y = 0; y < image->Height(); ++y)
    for (int x = 0; x < image->Width(); ++x) {
      const quint32 c = image->pixelColor(x, y);
      ppm += char(c >> 16);
      ppm += char(c >> 8);
      ppm += char(c);
    }
  QProcess cjpeg;
  // Slot 0 serves luminance and slot 1 chroma, and the sampling repeats kScreenshot. If either
  // differed from our encoder's settings, the comparison of size and PSNR would mean nothing.
  cjpeg.start("cjpeg", {"-qtables", tables.fileName(), "-qslots", "0,1", "-sample", "2x2,1x1,1x1",
                        "-optimize", "-dct", "float"});
  ASSERT_TRUE(cjpeg.waitForStarted());
  cjpeg.write(ppm);
  cjpeg.closeWriteChannel();
  ASSERT_TRUE(cjpeg.waitForFinished(60000));
  const QByteArray theirs = cjpeg.readAllStandardOutput();
  const testpictures::Decoded decoded = testpictures::djpeg(theirs);
  const double theirPsnr = testpictures::psnr(*image, decoded);
  // When cjpeg gave no usable picture, the test stops here and shows cjpeg's own messages.
  ASSERT_GT(theirPsnr, 0) << cjpeg.readAllStandardError().toStdString();
  // Our file may be up to a tenth larger, so 50000 bytes from cjpeg allow 55000, and the next
  // check lets it be 1 dB further from the source.
  EXPECT_LE(ours.file.size(), theirs.size() * 11 / 10);
  EXPECT_GE(ours.psnr, theirPsnr - 1.0);
}

}  // namespace
