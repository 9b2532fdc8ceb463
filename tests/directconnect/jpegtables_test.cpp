/*
 * Pins down the tables and settings an encoder works from, before any picture is involved. The
 * zig-zag order comes first, since the base tables and the scaled ones are both stored in it. The
 * quality tests then check the scaled values through a cJpeg, and the rest covers divisors,
 * defaults and sampling factors. Refused input must leave the encoder as it was, although a bad
 * quality is ignored without an error while bad factors return one.
 */
#include "directconnect/jpegtables.h"
#include "directconnect/cjpeg.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The zig-zag walk built independently: diagonals of x + y, odd diagonals
// walked downwards-left (x falling), even ones upwards-right.
TEST(JpegZigZag, FollowsTheDiagonalWalk) {
  std::vector<std::pair<int, int>> walk;
  for (int s = 0; s <= 14; ++s) {
    for (int i = 0; i <= s; ++i) {
      // Diagonal 1 gives (1,0) and then (0,1), and diagonal 2 gives (0,2), (1,1), (2,0).
      const int x = (s % 2) ? s - i : i;
      const int y = s - x;
      // From diagonal 8 on, part of the line lies outside the 8x8 block and is left out.
      if (x < 8 && y < 8) walk.push_back({x, y});
    }
  }
  ASSERT_EQ(walk.size(), 64u);
  for (int z = 0; z < 64; ++z) {
    EXPECT_EQ(jpeg::ZigZag(walk[z].first, walk[z].second), z) << "position " << z;
    // kNaturalOrder goes the other way, from zig-zag position to row order, so position 2, which
    // is (0,1), maps to 8.
    EXPECT_EQ(jpeg::kNaturalOrder[z], walk[z].second * 8 + walk[z].first);
  }
  // These fixed points settle that x is the first argument, whatever the walk above does.
  EXPECT_EQ(jpeg::ZigZag(1, 0), 1);
  EXPECT_EQ(jpeg::ZigZag(0, 1), 2);
  EXPECT_EQ(jpeg::ZigZag(7, 7), 63);
}

TEST(JpegQuantTables, BaseTablesAreStoredInZigZagOrder) {
  // The order shows at the third value: 12 is the start of the second row, while row order would
  // have 10 there.
  const std::vector<int> lum = {16, 11, 12, 14, 12, 10, 16, 14};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(jpeg::QBaseLuminance[i], lum[i]) << i;
  const std::vector<int> chroma = {17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66};
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(jpeg::QBaseChrominance[i], i < int(chroma.size()) ? chroma[i] : 99) << i;
  EXPECT_EQ(jpeg::QBaseLuminance[63], 99);
}

// The lists may be shorter than 64, and only the values given are compared.
struct QualityCase {
  int quality;
  std::vector<int> luminance;  // first values in zig-zag order
  std::vector<int> chrominance;
};

class JpegQualityTables : public ::testing::TestWithParam<QualityCase> {};

TEST_P(JpegQualityTables, ScaleTheBaseTables) {
  const QualityCase &c = GetParam();
  cJpeg encoder;
  EXPECT_FALSE(encoder.SetQuality(c.quality));
  EXPECT_EQ(encoder.Quality(), c.quality);
  for (size_t i = 0; i < c.luminance.size(); ++i) EXPECT_EQ(encoder.QTable(0).Q[i], c.luminance[i]) << i;
  for (size_t i = 0; i < c.chrominance.size(); ++i) EXPECT_EQ(encoder.QTable(1).Q[i], c.chrominance[i]) << i;
}

// Hand-computed: t = (base x scale + 50) / 100 rounded with halves to even, held in 1..255.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpegQualityTables,
    ::testing::Values(
        // scale 50: 8.5 -> 8, 6.5 -> 6, 7.5 -> 8, 5.5 -> 6
        QualityCase{75, {8, 6, 6, 8, 6, 6, 8, 8}, {9, 10, 10, 12, 11, 12, 24, 14}},
        // scale 70 (the screenshot quality)
        QualityCase{65, {12, 8, 9, 10, 9, 8, 12, 10}, {12, 13, 13, 17, 15, 17, 33, 19}},
        // scale 100: 11.5 -> 12, 10.5 -> 10, 17.5 -> 18
        QualityCase{50, {16, 12, 12, 14, 12, 10, 16, 14}, {18, 18, 18, 24, 22, 24, 48, 26}},
        // 5000 / 16 = 312.5 -> 312 (to even): 16 -> 50.42 -> 50; 99 -> 309 -> 255
        QualityCase{16, {50, 35, 38, 44}, {54, 57, 57, 75, 66, 75, 147, 82, 82, 147, 255}},
        QualityCase{100, std::vector<int>(64, 1), std::vector<int>(64, 1)},
        QualityCase{1, std::vector<int>(64, 255), std::vector<int>(64, 255)}),
    [](const auto &info) { return "q" + std::to_string(info.param.quality); });

TEST(JpegQualityTables, OutOfRangeQualityChangesNothing) {
  cJpeg encoder;
  encoder.SetQuality(40);
  // This is a copy, not a reference, so it still holds the old values if SetQuality changes the
  // table.
  const auto before = encoder.QTable(0).Q;
  // No error is reported for these values, so a caller learns that one was ignored only by reading
  // Quality() back.
  for (int q : {0, 101, -5}) {
    EXPECT_FALSE(encoder.SetQuality(q));
    EXPECT_EQ(encoder.Quality(), 40);
    EXPECT_EQ(encoder.QTable(0).Q, before);
  }
}

TEST(JpegQuantTables, DivisorsRefuseValuesOutsideOneTo255) {
  for (int bad : {0, 256}) {
    jpeg::QuantTable t;
    t.Q.fill(10);
    // A single bad entry among good ones must be enough, and 0 and 256 are the nearest values
    // outside the range.
    t.Q[17] = quint16(bad);
    const JpegStatus e = jpeg::PrepareDivisors(t);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number, 1);
    EXPECT_EQ(e->message, "Bad Quantization Table");
  }
}

TEST(JpegEncoder, NewEncoderDefaults) {
  cJpeg encoder;
  EXPECT_EQ(encoder.Quality(), 75);
  ASSERT_EQ(encoder.ComponentCount(), 3);
  EXPECT_EQ(encoder.Components()[0].H, 2);
  EXPECT_EQ(encoder.Components()[0].V, 2);
  EXPECT_EQ(encoder.Components()[1].H, 1);
  EXPECT_EQ(encoder.Components()[2].V, 1);
  EXPECT_EQ(encoder.Components()[1].Tq, 1);
  EXPECT_EQ(encoder.HMax(), 2);
  EXPECT_EQ(encoder.VMax(), 2);
  EXPECT_TRUE(encoder.Comment().isEmpty());
  // The tables are ready without a call to SetQuality: the base value 16 at quality 75 has scale
  // 50 and gives 8.
  EXPECT_EQ(encoder.QTable(0).Q[0], 8);
}

struct SamplingCase {
  std::array<int, 6> factors;
  bool accepted;
  int components;  // when accepted
  int hMax, vMax;
};

class JpegSamplingFactors : public ::testing::TestWithParam<SamplingCase> {};

TEST_P(JpegSamplingFactors, DefineTheComponents) {
  const SamplingCase &c = GetParam();
  cJpeg encoder;
  encoder.SetSamplingFrequencies(1, 2, 1, 1, 1, 1);  // something to keep on refusal
  const auto &f = c.factors;
  const JpegStatus e = encoder.SetSamplingFrequencies(f[0], f[1], f[2], f[3], f[4], f[5]);
  if (!c.accepted) {
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number, 1);
    EXPECT_EQ(e->message, "Invalid Sampling Value");
    // The refused call must leave the earlier 1x2 luminance setting whole, including the maxima
    // derived from it.
    ASSERT_EQ(encoder.ComponentCount(), 3);
    EXPECT_EQ(encoder.Components()[0].V, 2);
    EXPECT_EQ(encoder.VMax(), 2);
    return;
  }
  ASSERT_FALSE(e);
  ASSERT_EQ(encoder.ComponentCount(), c.components);
  EXPECT_EQ(encoder.HMax(), c.hMax);
  EXPECT_EQ(encoder.VMax(), c.vMax);
  // A single component is held at 1x1 whatever factors were given, so 3x1 for a grey picture
  // becomes 1x1.
  if (c.components == 1) {
    EXPECT_EQ(encoder.Components()[0].H, 1);
    EXPECT_EQ(encoder.Components()[0].V, 1);
  }
}

// Factors run from 1 to 4. Four zeros for chroma mean grey, but a single zero among them is
// refused, and luminance is still checked for a grey picture. The maxima span all components: 1x1,
// 4x4 and 1x3 give 4 and 4, and the set is accepted although 4 is no multiple of 3.
INSTANTIATE_TEST_SUITE_P(Cases, JpegSamplingFactors,
                         ::testing::Values(SamplingCase{{2, 2, 1, 1, 1, 1}, true, 3, 2, 2},
                                           SamplingCase{{3, 1, 0, 0, 0, 0}, true, 1, 1, 1},  // grey
                                           SamplingCase{{1, 1, 4, 4, 1, 3}, true, 3, 4, 4},
                                           SamplingCase{{2, 2, 1, 0, 1, 1}, false, 0, 0, 0},
                                           SamplingCase{{5, 1, 0, 0, 0, 0}, false, 0, 0, 0},
                                           SamplingCase{{0, 1, 1, 1, 1, 1}, false, 0, 0, 0},
                                           SamplingCase{{1, 1, 1, 1, 1, 5}, false, 0, 0, 0}));

}  // namespace
