#include "directconnect/boxscale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// The area average straight from its definition: each source pixel weighs
// the area it shares with the target pixel, in units of 1/(dw * dh) of a
// source pixel; the sum over the whole weight sw * sh, rounded halves up.
std::vector<uchar> areaAverage(const std::vector<uchar> &src, int sw, int sh, int dw, int dh) {
  const auto overlap = [](qint64 i, qint64 d, qint64 s, qint64 n) {
    return std::max<qint64>(0, std::min((i + 1) * n, (d + 1) * s) - std::max(i * n, d * s));
  };
  std::vector<uchar> out(size_t(dw) * dh * 3);
  for (int dy = 0; dy < dh; ++dy)
    for (int dx = 0; dx < dw; ++dx)
      for (int c = 0; c < 3; ++c) {
        qint64 sum = 0;
        for (int y = 0; y < sh; ++y)
          for (int x = 0; x < sw; ++x)
            sum += overlap(x, dx, sw, dw) * overlap(y, dy, sh, dh) * src[(size_t(y) * sw + x) * 3 + c];
        const qint64 total = qint64(sw) * sh;
        out[(size_t(dy) * dw + dx) * 3 + c] = uchar((sum + total / 2) / total);
      }
  return out;
}

// Halving takes a path of its own; the other sizes are there to show the
// oracle and the general path agree too.
TEST(ScaleArea3, MatchesTheAreaAverage) {
  struct Case {
    int sw, sh, dw, dh;
  };
  const Case cases[] = {{16, 10, 8, 5}, {2, 2, 1, 1},  {22, 6, 11, 3}, {17, 9, 8, 4},
                        {15, 11, 8, 6}, {5, 3, 11, 7}, {12, 8, 3, 2}};
  std::mt19937 rng(11);
  for (const Case &c : cases) {
    for (bool bottomUp : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << (bottomUp ? " bottom-up" : ""));
      std::vector<uchar> src(size_t(c.sw) * c.sh * 3);
      for (uchar &v : src) v = uchar(rng() % 4 == 0 ? 255 : rng() % 256);  // extremes and halves too
      // Rows padded and, for bottom-up storage, stored last row first.
      const qsizetype srcStride = c.sw * 3 + 5, dstStride = c.dw * 3 + 3;
      std::vector<uchar> stored(size_t(srcStride) * c.sh, 0xAB), dst(size_t(dstStride) * c.dh, 0xCD);
      for (int y = 0; y < c.sh; ++y)
        std::copy_n(&src[size_t(y) * c.sw * 3], c.sw * 3,
                    &stored[size_t(bottomUp ? c.sh - 1 - y : y) * srcStride]);
      const uchar *top = bottomUp ? &stored[size_t(c.sh - 1) * srcStride] : stored.data();
      ScaleArea3(top, bottomUp ? -srcStride : srcStride, c.sw, c.sh, dst.data(), dstStride, c.dw, c.dh);
      const std::vector<uchar> expected = areaAverage(src, c.sw, c.sh, c.dw, c.dh);
      for (int y = 0; y < c.dh; ++y) {
        const std::vector<uchar> row(&dst[size_t(y) * dstStride], &dst[size_t(y) * dstStride + c.dw * 3]);
        const std::vector<uchar> want(&expected[size_t(y) * c.dw * 3], &expected[size_t(y + 1) * c.dw * 3]);
        EXPECT_EQ(row, want) << "row " << y;
        EXPECT_EQ(dst[size_t(y) * dstStride + c.dw * 3], 0xCD) << "padding of row " << y;
      }
    }
  }
}

}  // namespace
