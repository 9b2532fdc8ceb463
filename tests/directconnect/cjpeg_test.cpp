/*
 * Checks cJpeg from pixels to file. SampleHDC turns a rectangle of a bitmap into planes of
 * quantised coefficients, Encode writes those planes as a JPEG, and SaveFile puts the same bytes
 * on disk. The tests look at the planes directly, or parse the file with testjpeg::Read and demand
 * exactly the encoder's own coefficients back, which works because entropy coding loses nothing.
 * Sampling factors have to be set before SampleHDC, since planes made for other factors are
 * refused when saving. The pinned hashes at the end cover the whole chain at once.
 */
#include "directconnect/cjpeg.h"

#include "directconnect/cimage.h"
#include "directconnect/jpegreader.h"
#include "directconnect/testpictures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using testpictures::make;

// Samples the whole image from its top left corner and encodes it with the factors and quality
// already set on the encoder. A status that holds a value is an error. Failures are recorded but
// the bytes are still returned, so callers go on to check the parsed result.
QByteArray encode(cJpeg &encoder, const cImage &image) {
  EXPECT_EQ(encoder.SampleHDC(image.hDC(), image.Width(), image.Height(), 0, 0), 0);
  QByteArray file;
  const JpegStatus e = encoder.Encode(file);
  EXPECT_FALSE(e) << (e ? e->message.toStdString() : "");
  return file;
}

// Finds the nth segment with this marker, counting from 0. The countdown sits behind the &&, so it
// moves just on matching segments. The pointer leads into j, which must therefore be a named
// object that outlives it, and it is null when there are too few matches.
const testjpeg::Segment *segment(const testjpeg::Jpeg &j, quint8 marker, int nth = 0) {
  for (const auto &s : j.segments)
    if (s.marker == marker && nth-- == 0) return &s;
  return nullptr;
}

// ---- sampling, transform and quantisation ----

// The transform checked against the definition: at quality 100 (every
// quantiser 1) each coefficient must be the rounded T.81 FDCT of the level-
// shifted grey samples.
TEST(JpegSampling, CoefficientsAreTheRoundedFdct) {
  // A fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  auto image = make(8, 8, [&](int, int, int, int) {
    const int v = int(rng() % 256);
    return testpictures::rgb(v, v, v);
  });
  cJpeg encoder;
  encoder.SetQuality(100);
  // Zeros for the second and third component make a grey frame with a single plane.
  encoder.SetSamplingFrequencies(1, 1, 0, 0, 0, 0);
  ASSERT_EQ(encoder.SampleHDC(image->hDC(), 8, 8, 0, 0), 0);
  const auto &plane = encoder.Components()[0].Coefficients;
  ASSERT_EQ(plane.size(), 64u);
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) {
      double sum = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          // Red, green and blue are equal here, so the low byte is the grey value; subtracting 128
          // centres the samples around zero.
          const double s = double(image->pixelValue(x, y) & 0xFF) - 128;
          sum += s * std::cos((2 * x + 1) * u * M_PI / 16) * std::cos((2 * y + 1) * v * M_PI / 16);
        }
      // The zero frequency carries a factor of 1 / sqrt(2) in each direction. For a flat block
      // this makes the first coefficient 8 times the shifted sample value.
      const double cu = u ? 1 : M_SQRT1_2, cv = v ? 1 : M_SQRT1_2;
      const double f = 0.25 * cu * cv * sum;
      // Rounding alone may move a coefficient by 0.5; the extra 0.001 allows for small numeric
      // differences in the transform. ZigZag takes the horizontal frequency first and gives the
      // place in the stored block.
      EXPECT_LE(std::abs(plane[jpeg::ZigZag(u, v)] - f), 0.5 + 1e-3) << "u " << u << " v " << v << " f " << f;
    }
  }
}

TEST(JpegSampling, QuantisationDividesByTheTableInZigZagOrder) {
  // The edge runs straight down the middle. All rows are equal, so there are no vertical
  // frequencies, and the step is antisymmetric about the centre, so the even horizontal ones
  // vanish too, apart from the mean.
  auto image = make(8, 8, [](int x, int, int, int) { return x < 4 ? 0x000000u : 0xFFFFFFu; });
  cJpeg fine, coarse;
  fine.SetQuality(100);
  coarse.SetQuality(20);
  for (cJpeg *e : {&fine, &coarse}) {
    e->SetSamplingFrequencies(1, 1, 0, 0, 0, 0);
    ASSERT_EQ(e->SampleHDC(image->hDC(), 8, 8, 0, 0), 0);
  }
  // Only horizontal frequencies: u odd, v = 0.
  for (int u = 1; u < 8; u += 2) {
    const int z = jpeg::ZigZag(u, 0);
    const double f = fine.Components()[0].Coefficients[z];
    EXPECT_NE(f, 0) << u;
    // The reference value is itself rounded, by up to 0.5, which shrinks to 0.5 / Q after the
    // division; the coarse value adds its own 0.5. With a quantiser of 10 the allowance is 0.55.
    EXPECT_NEAR(coarse.Components()[0].Coefficients[z], f / coarse.QTable(0).Q[z],
                0.5 + 0.5 / coarse.QTable(0).Q[z]);
    // The mirrored position must be empty, which would fail if rows and columns were swapped.
    EXPECT_EQ(fine.Components()[0].Coefficients[jpeg::ZigZag(0, u)], 0);
  }
}

TEST(JpegSampling, PlaneSizesFollowTheFactors) {
  struct Case {
    int w, h;
    // Horizontal and vertical factor for each component in turn; zeros in the last four mean a
    // grey frame.
    std::array<int, 6> f;
    std::vector<std::pair<int, int>> blocks;  // per component: across, down
  };
  // A component's size is the picture's size * its factor / the largest factor, rounded up, and
  // then rounded up again to blocks of 8. In the fourth case the largest factors are 3 and 2, so Y
  // is 100 / 3 = 34 wide, or 5 blocks, while Cb keeps 100, or 13 blocks. Planes are not widened to
  // whole MCUs: Y in the first case holds 3 blocks across, not 4.
  const Case cases[] = {
      {17, 9, {2, 2, 1, 1, 1, 1}, {{3, 2}, {2, 1}, {2, 1}}},  // Y 24x16, chroma 9x5 in 16x8
      {16, 16, {2, 2, 1, 1, 1, 1}, {{2, 2}, {1, 1}, {1, 1}}},
      {1, 1, {4, 4, 1, 1, 1, 1}, {{1, 1}, {1, 1}, {1, 1}}},
      {100, 30, {1, 1, 3, 2, 1, 1}, {{5, 2}, {13, 4}, {5, 2}}},  // Y 34x15, Cb 100x30
      {64, 64, {1, 1, 1, 1, 1, 1}, {{8, 8}, {8, 8}, {8, 8}}},
      {33, 7, {3, 1, 0, 0, 0, 0}, {{5, 1}}},
  };
  for (const Case &c : cases) {
    auto image = make(c.w, c.h, testpictures::smooth);
    cJpeg encoder;
    ASSERT_FALSE(encoder.SetSamplingFrequencies(c.f[0], c.f[1], c.f[2], c.f[3], c.f[4], c.f[5]));
    ASSERT_EQ(encoder.SampleHDC(image->hDC(), c.w, c.h, 0, 0), 0);
    ASSERT_EQ(encoder.ComponentCount(), int(c.blocks.size()));
    for (size_t i = 0; i < c.blocks.size(); ++i) {
      const JpegComponent &comp = encoder.Components()[i];
      EXPECT_EQ(comp.Id, int(i) + 1);
      EXPECT_EQ(comp.blocksWide, c.blocks[i].first) << c.w << "x" << c.h << " component " << i;
      EXPECT_EQ(comp.blocksHigh, c.blocks[i].second) << c.w << "x" << c.h << " component " << i;
      EXPECT_EQ(comp.Coefficients.size(), size_t(comp.blocksWide) * comp.blocksHigh * 64);
    }
  }
}

// Padding repeats the last column and row, so a block made only of padding
// and one edge column is flat.
TEST(JpegSampling, PaddingRepeatsTheLastColumnAndRow) {
  // Nine by nine gives four blocks: 0 is the full checkered one, 1 holds column 8, 2 holds row 8,
  // and 3 holds the corner pixel alone.
  auto image = make(9, 9, [](int x, int y, int, int) {
    // Stops short of row 8, so the corner takes the dark colour like the rest of its row and block
    // 2 has a single shade.
    if (x == 8 && y < 8) return 0xC8C8C8u;
    if (y == 8) return 0x202020u;
    return (x * 37 + y * 11) % 2 ? 0xFFFFFFu : 0x000000u;
  });
  cJpeg encoder;
  encoder.SetSamplingFrequencies(1, 1, 0, 0, 0, 0);
  ASSERT_EQ(encoder.SampleHDC(image->hDC(), 9, 9, 0, 0), 0);
  const auto &plane = encoder.Components()[0].Coefficients;
  ASSERT_EQ(plane.size(), 4u * 64);
  // Starts at coefficient 1 because the first one is the mean, which is not zero here: 0xC8 = 200
  // lies above the middle value 128 and 0x20 = 32 below it.
  for (int block : {1, 2, 3}) {
    for (int k = 1; k < 64; ++k) EXPECT_EQ(plane[block * 64 + k], 0) << "block " << block << " k " << k;
  }
  EXPECT_GT(plane[1 * 64], 0);                                                       // the light column
  EXPECT_LT(plane[2 * 64], 0);                                                       // the dark row
  EXPECT_TRUE(std::any_of(&plane[1], &plane[64], [](qint16 v) { return v != 0; }));  // the checkered block
}

// Grey 128 becomes 0 after the shift, and grey has no chroma, so even the first coefficient of
// each block must be 0. Any rounding bias in the colour conversion or the averaging would show at
// quality 100.
TEST(JpegSampling, MidGreyGivesAllZeroPlanes) {
  auto image = make(19, 11, [](int, int, int, int) { return 0x808080u; });
  cJpeg encoder;
  encoder.SetQuality(100);
  ASSERT_EQ(encoder.SampleHDC(image->hDC(), 19, 11, 0, 0), 0);
  for (const JpegComponent &c : encoder.Components())
    for (qint16 v : c.Coefficients) ASSERT_EQ(v, 0);
}

// Chroma is subsampled by averaging the RGB picture: a fine red/blue
// checkerboard is one flat purple for Cb and Cr.
TEST(JpegSampling, SubsamplingAveragesColours) {
  // With the default factors one chroma sample covers 2 x 2 pixels, here two red and two blue, and
  // their mean comes out as (128, 0, 128) everywhere. The 16 x 16 picture leaves a single chroma
  // block.
  auto image = make(16, 16, [](int x, int y, int, int) { return (x + y) % 2 ? 0xFF0000u : 0x0000FFu; });
  cJpeg encoder;
  encoder.SetQuality(100);
  ASSERT_EQ(encoder.SampleHDC(image->hDC(), 16, 16, 0, 0), 0);
  for (int c : {1, 2}) {
    const auto &plane = encoder.Components()[c].Coefficients;
    for (int k = 1; k < 64; ++k) EXPECT_EQ(plane[k], 0) << "component " << c << " k " << k;
  }
  // Cb of (128, 0, 128) is 0.5 * 128 - 0.16874 * 128 = 42.4, times 8 for the DC.
  EXPECT_NEAR(encoder.Components()[1].Coefficients[0], 339, 1);
}

TEST(JpegSampling, ReadsTheRectangleAtLeftTopAndBlackOutside) {
  auto image =
      make(20, 20, [](int x, int y, int, int) { return x >= 10 && y >= 10 ? 0xFFFFFFu : 0x000000u; });
  cJpeg encoder;
  encoder.SetSamplingFrequencies(1, 1, 0, 0, 0, 0);
  ASSERT_EQ(encoder.SampleHDC(image->hDC(), 8, 8, 10, 10), 0);
  // The 8 x 8 area at (10, 10) is all white: 255 - 128 = 127, times 8 is 1016, divided by the
  // first quantiser and rounded.
  EXPECT_EQ(encoder.Components()[0].Coefficients[0], int(std::lround(127.0 * 8 / encoder.QTable(0).Q[0])));
  ASSERT_EQ(encoder.SampleHDC(image->hDC(), 8, 8, 16, 16), 0);  // three quarters outside
  const auto &plane = encoder.Components()[0].Coefficients;
  // Just the 4 x 4 corner lies inside the picture, and the remaining 48 samples count as black at
  // -128. The mean is near -64, so the coefficient before quantisation is about -513; one
  // quantiser step is allowed either way.
  EXPECT_NEAR(plane[0] * encoder.QTable(0).Q[0], (0.25 * 127.5 - 0.75 * 128) * 8, encoder.QTable(0).Q[0]);
}

TEST(JpegSampling, NothingToSampleReturnsOneAndKeepsThePlanes) {
  auto image = make(16, 16, testpictures::smooth);
  cJpeg encoder;
  ASSERT_EQ(encoder.SampleHDC(image->hDC(), 16, 16, 0, 0), 0);
  // A copy, not a reference, so that a refused call which touched the planes would be noticed.
  const auto before = encoder.Components()[0].Coefficients;
  cImage empty;
  // Zero or negative sizes, a null handle and an area too large to hold are all answered with 1.
  // The order of these calls matters for the last check, which expects the width of the final
  // request.
  EXPECT_EQ(encoder.SampleHDC(image->hDC(), 0, 16, 0, 0), 1);
  EXPECT_EQ(encoder.SampleHDC(image->hDC(), 16, -1, 0, 0), 1);
  EXPECT_EQ(encoder.SampleHDC(empty.hDC(), 16, 16, 0, 0), 1);
  EXPECT_EQ(encoder.SampleHDC(image->hDC(), 70000, 70000, 0, 0), 1);
  EXPECT_EQ(encoder.Components()[0].Coefficients, before);
  // Frame size and planes can thus disagree after a refused call. SaveFile has to catch that,
  // which the error cases further down test.
  EXPECT_EQ(encoder.FrameWidth(), 70000);  // the frame keeps the last request
}

// ---- scans ----

TEST(JpegScans, ComponentsAreGroupedWithinTenBlocks) {
  struct Case {
    std::array<int, 6> f;
    std::vector<std::vector<int>> groups;
  };
  // Components are taken in order and join the current scan while the sum of horizontal * vertical
  // factors stays at 10 or less. For 2x2 three times, 4 + 4 = 8 fits and 12 does not, giving {0,
  // 1} and {2}. A component above 10, such as 4x4 = 16, gets a scan of its own.
  const Case cases[] = {
      {{2, 2, 1, 1, 1, 1}, {{0, 1, 2}}},     {{4, 4, 1, 1, 1, 1}, {{0}, {1, 2}}},
      {{2, 2, 2, 2, 2, 2}, {{0, 1}, {2}}},   {{1, 1, 1, 1, 1, 1}, {{0, 1, 2}}},
      {{4, 2, 1, 1, 1, 1}, {{0, 1, 2}}},    // exactly 10
      {{4, 2, 2, 1, 1, 1}, {{0, 1}, {2}}},  // 8 + 2, then 11
      {{1, 1, 4, 4, 1, 1}, {{0}, {1}, {2}}}, {{4, 4, 4, 4, 4, 4}, {{0}, {1}, {2}}},
      {{3, 3, 1, 1, 1, 1}, {{0, 1}, {2}}},  // 9 + 1 fits, the third passes 10
      {{2, 1, 0, 0, 0, 0}, {{0}}},          // grey
  };
  for (const Case &c : cases) {
    cJpeg encoder;
    encoder.SetSamplingFrequencies(c.f[0], c.f[1], c.f[2], c.f[3], c.f[4], c.f[5]);
    // No picture is sampled first: the grouping depends on the factors alone.
    EXPECT_EQ(cJpeg::ScanGroups(encoder.Components()), c.groups) << c.f[0] << c.f[1] << c.f[2] << c.f[3];
  }
}

// Every sampling set on pictures with partial MCUs: the file must decode
// back to exactly the encoder's planes, with the scans grouped as above,
// no block past a plane carrying data, and scan ends padded with 1-bits.
TEST(JpegScans, EverySamplingSetDecodesToThePlanes) {
  auto small = make(17, 9, testpictures::screen);
  auto wider = make(41, 26, testpictures::smooth);
  int checked = 0;
  // 4096 is 4 to the power of 6: six factors, each from 1 to 4.
  for (int code = 0; code < 4096; ++code) {
    int f[6];
    // Reads the code as base-4 digits, lowest first, and adds 1 to each. Code 5 has the digits 1,
    // 1, 0, 0, 0, 0 and so stands for 2x2, 1x1, 1x1.
    for (int i = 0, c = code; i < 6; ++i, c /= 4) f[i] = 1 + c % 4;
    cJpeg encoder;
    ASSERT_FALSE(encoder.SetSamplingFrequencies(f[0], f[1], f[2], f[3], f[4], f[5]));
    // The parity of the code also decides the first factor, so the small picture meets 2 and 4
    // there and the wider one 1 and 3.
    const cImage &image = code % 2 ? *small : *wider;
    const QByteArray file = encode(encoder, image);
    const testjpeg::Jpeg read = testjpeg::Read(file);
    SCOPED_TRACE(testing::Message() << f[0] << f[1] << " " << f[2] << f[3] << " " << f[4] << f[5]);
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    ASSERT_EQ(read.components.size(), 3u);
    for (int c = 0; c < 3; ++c)
      ASSERT_EQ(read.components[c].coefficients, encoder.Components()[c].Coefficients);
    std::vector<std::vector<int>> scans;
    for (const auto &s : read.scans) scans.push_back(s.components);
    ASSERT_EQ(scans, cJpeg::ScanGroups(encoder.Components()));
    for (const auto &s : read.scans) {
      int blocks = 0;
      for (int c : s.components) blocks += read.components[c].h * read.components[c].v;
      // The limit of ten blocks applies to interleaved scans. A scan with one component codes its
      // blocks one at a time, so its factors may multiply to more.
      ASSERT_TRUE(s.components.size() == 1 || blocks <= 10);
    }
    ASSERT_EQ(read.dummyBlocksNotEmpty, 0);
    ASSERT_EQ(read.paddingBitsNotOnes, 0);
    ++checked;
  }
  EXPECT_EQ(checked, 4096);
}

// A vertical cosine of frequency 6 gives a block whose only AC coefficient
// follows 20 zeros (a ZRL, then run 4); a checkerboard one whose last
// coefficient is nonzero (no EOB). Both, and noise, must decode exactly.
TEST(JpegScans, ZeroRunsAndFullBlocksRoundTrip) {
  // Top left holds the cosine, top right the checkerboard, and the lower half noise hashed from
  // the coordinates. The multiplications in the hash are unsigned, so they wrap in a defined way.
  auto image = make(64, 64, [](int x, int y, int, int) {
    if (y < 32 && x < 32) {
      const int v = 128 + int(std::lround(100 * std::cos((2 * (y % 8) + 1) * 6 * M_PI / 16)));
      return testpictures::rgb(v, v, v);
    }
    if (y < 32) return (x + y) % 2 ? 0xFFFFFFu : 0x000000u;
    return quint32((x * 2654435761u) ^ (y * 40503u)) & 0xFFFFFF;
  });
  cJpeg encoder;
  const QByteArray file = encode(encoder, *image);
  bool lastNonzero = false, longRun = false;
  for (const JpegComponent &c : encoder.Components()) {
    for (size_t b = 0; b < c.Coefficients.size(); b += 64) {
      const qint16 *block = &c.Coefficients[b];
      lastNonzero = lastNonzero || block[63] != 0;
      int run = 0;
      for (int k = 1; k < 64; ++k) {
        if (block[k] == 0) {
          ++run;
        } else {
          // Looks at the run before it is cleared. Zeros after the last nonzero value are not
          // counted as a run, as they are covered by the end-of-block code.
          longRun = longRun || run == 20;
          run = 0;
        }
      }
    }
  }
  // Without these two checks a change to the picture or the default quality could leave the round
  // trip below testing nothing special.
  ASSERT_TRUE(lastNonzero);
  ASSERT_TRUE(longRun);
  const testjpeg::Jpeg read = testjpeg::Read(file);
  ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(read.components[c].coefficients, encoder.Components()[c].Coefficients);
}

// At quality 100 black and white blocks side by side give the largest DC
// steps (category 11) and a checkerboard the largest AC values (category
// 10): the ends of what the coder looks up must decode exactly too.
TEST(JpegScans, LargestValuesRoundTrip) {
  // In the upper half each 8-pixel block is wholly black or wholly white. Black gives -128 * 8 =
  // -1024 and white 127 * 8 = 1016, so neighbours differ by 2040.
  auto image = make(64, 16, [](int x, int y, int, int) {
    if (y < 8) return (x / 8) % 2 ? 0xFFFFFFu : 0x000000u;
    return (x + y) % 2 ? 0xFFFFFFu : 0x000000u;
  });
  cJpeg encoder;
  encoder.SetQuality(100);
  const QByteArray file = encode(encoder, *image);
  int largestStep = 0, largestAc = 0;
  for (const JpegComponent &c : encoder.Components()) {
    for (size_t b = 0; b < c.Coefficients.size(); b += 64) {
      // The first block has no neighbour before it and is skipped.
      if (b >= 64) largestStep = std::max(largestStep, std::abs(c.Coefficients[b] - c.Coefficients[b - 64]));
      for (int k = 1; k < 64; ++k) largestAc = std::max(largestAc, std::abs(int(c.Coefficients[b + k])));
    }
  }
  // A value falls into category n when its size takes n bits: category 11 starts at 1024 and
  // category 10 at 512. The checks prove that the picture reaches both before the decoding is
  // compared.
  ASSERT_GE(largestStep, 1024);
  ASSERT_GE(largestAc, 512);
  const testjpeg::Jpeg read = testjpeg::Read(file);
  ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(read.components[c].coefficients, encoder.Components()[c].Coefficients);
}

// ---- file layout ----

TEST(JpegLayout, ColourFrameSegmentsInOrder) {
  auto image = make(16, 16, testpictures::smooth);
  cJpeg encoder;
  const QByteArray file = encode(encoder, *image);
  const testjpeg::Jpeg read = testjpeg::Read(file);
  ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
  // Quantisation tables (0xDB) and Huffman tables (0xC4) have to come before the scan (0xDA) that
  // uses them. A colour frame has two of the first kind, for luma and chroma, and four of the
  // second, a DC and an AC table for each.
  EXPECT_EQ(read.markers(),
            (std::vector<quint8>{0xD8, 0xE0, 0xFE, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA, 0xD9}));
  EXPECT_EQ(file.left(20).toHex(), "ffd8ffe000104a46494600010100000100010000");
  // Precision 8, height 16, width 16, three components (1, 2x2, table 0) (2, 1x1, 1) (3, 1x1, 1).
  EXPECT_EQ(segment(read, 0xC0)->body.toHex(), "080010001003012200021101031101");
  // A segment's body leaves out the marker and the two length bytes.
  EXPECT_EQ(segment(read, 0xDA)->body.toHex(), "03010002110311003f00");
  for (int t = 0; t < 2; ++t) {
    const QByteArray dqt = segment(read, 0xDB, t)->body;
    // One byte for the table number and 64 quantisers. They are compared without reordering
    // because QTable already holds them in zigzag order, the order the file uses.
    ASSERT_EQ(dqt.size(), 65);
    EXPECT_EQ(dqt[0], char(t));
    for (int k = 0; k < 64; ++k) EXPECT_EQ(quint8(dqt[1 + k]), encoder.QTable(t).Q[k]);
  }
  // The high digit is the class, 0 for DC and 1 for AC, and the low digit the table number. The
  // order is DC and AC for luma, then DC and AC for chroma.
  const int classes[] = {0x00, 0x10, 0x01, 0x11};
  for (int t = 0; t < 4; ++t) EXPECT_EQ(quint8(segment(read, 0xC4, t)->body[0]), classes[t]);
  EXPECT_EQ(segment(read, 0xFE)->body, "Tavemo screenshot JPEG encoder");
}

TEST(JpegLayout, GreyFrameHasOneTableOfEachAndOneScan) {
  auto image = make(16, 16, testpictures::smooth);
  cJpeg encoder;
  // Factors of 2x2 are asked for, yet the frame segment checked below records 1x1: with a single
  // component there is nothing to subsample against.
  encoder.SetSamplingFrequencies(2, 2, 0, 0, 0, 0);
  const testjpeg::Jpeg read = testjpeg::Read(encode(encoder, *image));
  ASSERT_TRUE(read.error.isEmpty());
  EXPECT_EQ(read.markers(), (std::vector<quint8>{0xD8, 0xE0, 0xFE, 0xDB, 0xC0, 0xC4, 0xC4, 0xDA, 0xD9}));
  EXPECT_EQ(segment(read, 0xDA)->body.toHex(), "010100003f00");  // Ls = 8
  EXPECT_EQ(segment(read, 0xC0)->body.toHex(), "080010001001011100");
}

TEST(JpegLayout, FlatPictureCodesOnlyDcAndEndOfBlock) {
  // One colour throughout leaves nothing but the mean in each block, so end-of-block is the one AC
  // symbol that ever occurs.
  auto image = make(40, 24, [](int, int, int, int) { return 0x3366CCu; });
  cJpeg encoder;
  const testjpeg::Jpeg read = testjpeg::Read(encode(encoder, *image));
  ASSERT_TRUE(read.error.isEmpty());
  // Counted from 0 in file order, tables 1 and 3 are the AC tables for luma and chroma.
  for (int t : {1, 3}) {  // the two AC tables: one symbol, EOB, with the 1-bit code 0
    const QByteArray dht = segment(read, 0xC4, t)->body;
    // Skips the byte with class and number. What follows is 16 counts, one for each code length,
    // with a single code of length 1, and then the symbol 0.
    EXPECT_EQ(dht.mid(1).toHex(), "0100000000000000000000000000000000");
  }
  EXPECT_EQ(encoder.ACTable(0).Code[0], 0);
  EXPECT_EQ(encoder.ACTable(0).CodeLength[0], 1);
}

TEST(JpegLayout, UserCommentComesFirstInTheWindowsCodePage) {
  auto image = make(8, 8, testpictures::smooth);
  cJpeg encoder;
  // Nine characters must become nine bytes. In UTF-8 the same text would take 13, since the two
  // accented letters need 2 bytes each and the euro sign 3.
  ASSERT_FALSE(encoder.SetComment(QString::fromUtf8("Grüße € 1")));
  const testjpeg::Jpeg read = testjpeg::Read(encode(encoder, *image));
  ASSERT_TRUE(read.error.isEmpty());
  EXPECT_EQ(segment(read, 0xFE, 0)->body.toHex(), "4772fcdf6520802031");
  // The encoder's own comment is still written, after the user's.
  EXPECT_EQ(segment(read, 0xFE, 1)->body, "Tavemo screenshot JPEG encoder");
}

TEST(JpegLayout, LongestCommentFillsTheLengthField) {
  auto image = make(8, 8, testpictures::smooth);
  cJpeg encoder;
  // The segment length counts its own two bytes in a 16-bit field: 65534 + 2 = 65536 does not fit,
  // while 65533 + 2 = 65535 just does and appears as ffff.
  const JpegStatus tooLong = encoder.SetComment(QString(65534, 'x'));
  ASSERT_TRUE(tooLong);
  EXPECT_EQ(*tooLong, (JpegError{1, "Illegal Comment Length"}));
  // A refused comment is not kept, not even cut short.
  EXPECT_TRUE(encoder.Comment().isEmpty());
  ASSERT_FALSE(encoder.SetComment(QString(65533, 'x')));
  const QByteArray file = encode(encoder, *image);
  // The first match is the user's comment, since it precedes the encoder's; the length field
  // follows directly after the two marker bytes.
  const qsizetype com = file.indexOf("\xFF\xFE");
  ASSERT_GT(com, 0);
  EXPECT_EQ(file.mid(com + 2, 2).toHex(), "ffff");
  EXPECT_TRUE(testjpeg::Read(file).error.isEmpty());
}

// ---- output bytes ----

// The bytes of an encode, pinned by their SHA-1 so that any change to the
// sampling, transform or coding shows. Each case also runs through one
// encoder after the others, whatever size it last held.
struct PinnedEncode {
  const char *name;
  // The rectangle handed to SampleHDC, in that order of arguments.
  int width, height, left, top;
  std::array<int, 6> factors;
  int quality;
  int bits;  // of the source picture: 24, or 8 for a palette one
  // Lower-case hex, as sha1 below produces it.
  const char *sha1;
};

// The hashes depend on the generated picture as well as on the encoder, so changing
// testpictures::screen or the sizes chosen in pinnedSource changes them too.
const PinnedEncode kPinned[] = {
    {"odd size", 333, 171, 0, 0, {2, 2, 1, 1, 1, 1}, 65, 24, "d5dfa8821a711bcc0b917752b658100bbf27f2d6"},
    {"bigger", 640, 360, 0, 0, {2, 2, 1, 1, 1, 1}, 65, 24, "bd5f1927c2ad207a83c017625e237495b3b6c220"},
    {"no subsampling", 77, 45, 0, 0, {1, 1, 1, 1, 1, 1}, 80, 24, "75ccc07e7cd952416e836963e75fa5d6aa76e0e3"},
    {"uneven", 101, 37, 0, 0, {4, 1, 2, 2, 1, 3}, 50, 24, "350d411e1278b5c340421444f8549aacde23f1bd"},
    {"grey", 129, 65, 0, 0, {1, 1, 0, 0, 0, 0}, 65, 24, "acb7df3b21f3cc62453dd32d4dfe8ff30e1c8565"},
    {"inside", 200, 120, 37, 21, {2, 2, 1, 1, 1, 1}, 65, 24, "5239b1b86371bda0f309a021ed10333c427a143f"},
    {"outside", 200, 120, 300, 250, {2, 2, 1, 1, 1, 1}, 65, 24, "c609c95fce6faf50a2f446adc07475532f0c7164"},
    {"full HD", 1920, 1080, 0, 0, {2, 2, 1, 1, 1, 1}, 65, 24, "9ecc6e10f882690bc02582e6aa18cc99b9e343a6"},
    {"one pixel", 1, 1, 0, 0, {2, 2, 1, 1, 1, 1}, 65, 24, "01e8c989b7ae12bb68d1de676ae3dd428b2e2856"},
    {"palette", 150, 90, 0, 0, {2, 2, 1, 1, 1, 1}, 65, 8, "d91b6d09691f9b1521bbbfdc7bad406edb13e0f8"},
};

// Makes the picture at least 400 x 300, and larger where the rectangle asks for it: the one-pixel
// case reads from 400 x 300, the full HD case from 1920 x 1080.
std::unique_ptr<cImage> pinnedSource(const PinnedEncode &c) {
  // Big enough for every rectangle inside; the partly outside one reaches past it.
  auto picture = make(std::max(c.width + c.left, 400), std::max(c.height + c.top, 300), testpictures::screen);
  if (c.bits == 24) return picture;
  auto palette = std::make_unique<cImage>();
  // The result is not checked here. A copy without a bitmap would show up as a failed SampleHDC in
  // pinnedEncode.
  palette->CopyHDC(picture->hDC(), picture->Width(), picture->Height(), 8, 0, 0);
  return palette;
}

// Sets factors and quality anew on each call and before sampling, so nothing set for an earlier
// case leaks in when the encoder is reused.
QByteArray pinnedEncode(cJpeg &encoder, const PinnedEncode &c, const cImage &source) {
  const auto &f = c.factors;
  EXPECT_FALSE(encoder.SetSamplingFrequencies(f[0], f[1], f[2], f[3], f[4], f[5]));
  EXPECT_FALSE(encoder.SetQuality(c.quality));
  EXPECT_EQ(encoder.SampleHDC(source.hDC(), c.width, c.height, c.left, c.top), 0);
  QByteArray file;
  EXPECT_FALSE(encoder.Encode(file));
  return file;
}

std::string sha1(const QByteArray &bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toStdString();
}

TEST(JpegOutput, BytesArePinned) {
  for (const PinnedEncode &c : kPinned) {
    SCOPED_TRACE(c.name);
    cJpeg encoder;
    // The temporary source lives until the end of this whole expression, so its handle stays valid
    // through sampling and encoding.
    EXPECT_EQ(sha1(pinnedEncode(encoder, c, *pinnedSource(c))), c.sha1);
  }
}

// One encoder reused for every case, in order and then backwards, so each
// picture follows a bigger and a smaller one and different factors: every
// file must be the one a new encoder writes, and encoding the same picture
// again in a row gives the same bytes.
TEST(JpegOutput, AReusedEncoderWritesWhatANewOneWrites) {
  std::vector<const PinnedEncode *> order;
  for (const PinnedEncode &c : kPinned) order.push_back(&c);
  // The last case of the forward pass is also the first of the backward one, so it runs twice
  // over.
  for (auto it = std::rbegin(kPinned); it != std::rend(kPinned); ++it) order.push_back(&*it);
  cJpeg reused;
  for (const PinnedEncode *c : order) {
    SCOPED_TRACE(c->name);
    const auto source = pinnedSource(*c);
    cJpeg fresh;
    // Compares with a new encoder and not with the pinned hash, so a deliberate change of output
    // fails the pinning test alone.
    const QByteArray expected = pinnedEncode(fresh, *c, *source);
    EXPECT_EQ(pinnedEncode(reused, *c, *source), expected);
    // The second run meets planes and buffers already filled by the same picture, which would
    // expose anything appended to and not replaced.
    EXPECT_EQ(pinnedEncode(reused, *c, *source), expected);
  }
}

// ---- SaveFile ----

class JpegSaveFile : public ::testing::Test {
 protected:
  QString path(const QString &name) const { return m_dir.filePath(name); }
  // Gives empty bytes when the file cannot be opened, so a missing file and an empty one look
  // alike; comparisons here are made with text or data that is not empty.
  static QByteArray contents(const QString &p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The folder is deleted with its contents when the fixture goes away. Googletest builds a new
  // fixture for each test, so tests do not see each other's files.
  QTemporaryDir m_dir;
  std::unique_ptr<cImage> m_image = make(33, 17, testpictures::screen);
};

TEST_F(JpegSaveFile, WritesTheEncodedBytesAndAgainToAnotherName) {
  cJpeg encoder;
  ASSERT_EQ(encoder.SampleHDC(m_image->hDC(), 33, 17, 0, 0), 0);
  QByteArray expected;
  ASSERT_FALSE(encoder.Encode(expected));
  const JpegSaveResult first = encoder.SaveFile(path("a_ss0.jpg"));
  EXPECT_EQ(first.code, 0);
  EXPECT_FALSE(first.error);
  EXPECT_EQ(contents(path("a_ss0.jpg")), expected);
  // Saving does not use up the planes, so one sampling can be written under several names.
  EXPECT_EQ(encoder.SaveFile(path("a_ss1.jpg")).code, 0);
  EXPECT_EQ(contents(path("a_ss1.jpg")), expected);
  // Hidden files are listed too, so a temporary file left beside the two pictures would raise the
  // count.
  EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no leftovers
}

TEST_F(JpegSaveFile, RefusesAnEmptyNameAndAnExistingFile) {
  cJpeg encoder;
  ASSERT_EQ(encoder.SampleHDC(m_image->hDC(), 33, 17, 0, 0), 0);
  EXPECT_EQ(encoder.SaveFile(QString()).code, 1);
  QFile hidden(path(".old.jpg"));
  ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
  hidden.write("keep me");
  hidden.close();
  // Hidden and read-only, to show that such a file counts as existing like any other. The answer
  // is code 2 with no error attached, so callers have to look at both fields.
  hidden.setPermissions(QFile::ReadOwner);
  const JpegSaveResult r = encoder.SaveFile(path(".old.jpg"));
  EXPECT_EQ(r.code, 2);
  EXPECT_FALSE(r.error);
  EXPECT_EQ(contents(path(".old.jpg")), "keep me");
  // QFile::exists follows links and reports false when the target is missing. The link's own name
  // is taken all the same, so SaveFile has to look at the link itself.
  ASSERT_TRUE(QFile::link(path("nowhere"), path("dangling.jpg")));
  EXPECT_EQ(encoder.SaveFile(path("dangling.jpg")).code, 2);
}

TEST_F(JpegSaveFile, ErrorsLeaveNothingOnDisk) {
  struct Case {
    const char *name;
    // Brings a new encoder into the state that SaveFile must refuse.
    std::function<void(cJpeg &)> prepare;
    QString file;
    int number;
  };
  // The frame header stores the width in 16 bits, so 65535 is the largest; this picture is one
  // pixel too wide.
  auto wide = make(65536, 1, testpictures::smooth);
  const std::vector<Case> cases = {
      {"not sampled", [](cJpeg &) {}, "x.jpg", 9},
      {"factors changed after sampling",
       [&](cJpeg &e) {
         e.SampleHDC(m_image->hDC(), 33, 17, 0, 0);
         // The planes were cut for the default 2x2 luma factors, so with 1x1 for all three
         // components their sizes no longer fit the frame.
         e.SetSamplingFrequencies(1, 1, 1, 1, 1, 1);
       },
       "x.jpg", 9},
      {"a failed sampling changed the frame",
       [&](cJpeg &e) {
         e.SampleHDC(m_image->hDC(), 33, 17, 0, 0);
         // This call is refused and keeps the old planes, but the frame now has height 0, so the
         // two no longer belong together.
         e.SampleHDC(m_image->hDC(), 33, 0, 0, 0);
       },
       "x.jpg", 9},
      {"frame too wide", [&](cJpeg &e) { e.SampleHDC(wide->hDC(), 65536, 1, 0, 0); }, "x.jpg", 6},
      {"missing folder", [&](cJpeg &e) { e.SampleHDC(m_image->hDC(), 33, 17, 0, 0); }, "missing/x.jpg", 76},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    cJpeg encoder;
    c.prepare(encoder);
    const JpegSaveResult r = encoder.SaveFile(path(c.file));
    // Fatal, because the next line reads through r.error.
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->number, c.number) << r.error->message.toStdString();
    // Lists folders and hidden entries as well, so neither a half-written file nor a newly made
    // "missing" folder would go unnoticed.
    EXPECT_TRUE(
        QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
  }
}

}  // namespace
