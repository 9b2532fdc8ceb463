#include "directconnect/boxscale.h"

#include <algorithm>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The source pixels under one target pixel and their overlaps. Lengths are
// counted in 1/dstCount of a source pixel, so every weight is whole and the
// weights of one target pixel add up to srcCount.
struct Taps {
  std::vector<int> first;
  std::vector<int> count;
  std::vector<quint64> weights;  // count[d] entries per target d, in order
  std::vector<int> offset;
};

Taps makeTaps(int srcCount, int dstCount) {
  Taps t;
  t.first.resize(dstCount);
  t.count.resize(dstCount);
  t.offset.resize(dstCount);
  const qint64 sn = srcCount, dn = dstCount;
  for (int d = 0; d < dstCount; ++d) {
    const qint64 lo = d * sn, hi = (d + 1) * sn;
    const int first = static_cast<int>(lo / dn);
    const int last = static_cast<int>((hi - 1) / dn);
    t.first[d] = first;
    t.count[d] = last - first + 1;
    t.offset[d] = static_cast<int>(t.weights.size());
    for (int i = first; i <= last; ++i)
      t.weights.push_back(
          static_cast<quint64>(std::min<qint64>((i + 1) * dn, hi) - std::max<qint64>(i * dn, lo)));
  }
  return t;
}

}  // namespace

void ScaleArea3(const uchar *src, qsizetype srcStride, int srcWidth, int srcHeight, uchar *dst,
                qsizetype dstStride, int dstWidth, int dstHeight) {
  if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0) return;
  if (srcWidth == dstWidth && srcHeight == dstHeight) {
    for (int y = 0; y < dstHeight; ++y)
      std::memcpy(dst + y * dstStride, src + y * srcStride, static_cast<size_t>(dstWidth) * 3);
    return;
  }
  if (srcWidth == 2 * dstWidth && srcHeight == 2 * dstHeight) {
    // Halving (chroma subsampling of an even-sized picture): the mean of each
    // 2 x 2 box, halves up as below. The two rows are added first, sixteen
    // bytes at a time, then each pair of neighbours.
    const size_t rowBytes = size_t(srcWidth) * 3;
    std::vector<quint16> pairs(rowBytes);
    for (int dy = 0; dy < dstHeight; ++dy) {
      const uchar *a = src + qsizetype(2 * dy) * srcStride, *b = a + srcStride;
      size_t j = 0;
#ifdef __SSE2__
      const __m128i zero = _mm_setzero_si128();
      for (; j + 16 <= rowBytes; j += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + j));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + j));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(&pairs[j]),
                         _mm_add_epi16(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(y, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(&pairs[j + 8]),
                         _mm_add_epi16(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(y, zero)));
      }
#endif
      for (; j < rowBytes; ++j) pairs[j] = quint16(a[j] + b[j]);
      uchar *out = dst + dy * dstStride;
      const quint16 *s = pairs.data();
      for (int dx = 0; dx < dstWidth; ++dx, s += 6, out += 3) {
        out[0] = static_cast<uchar>((s[0] + s[3] + 2) / 4);
        out[1] = static_cast<uchar>((s[1] + s[4] + 2) / 4);
        out[2] = static_cast<uchar>((s[2] + s[5] + 2) / 4);
      }
    }
    return;
  }
  const Taps across = makeTaps(srcWidth, dstWidth);
  const Taps down = makeTaps(srcHeight, dstHeight);
  const int values = dstWidth * 3;
  std::vector<quint64> rowSum(values);
  std::vector<quint64> acc(values);
  const quint64 total = static_cast<quint64>(srcWidth) * static_cast<quint64>(srcHeight);

  for (int dy = 0; dy < dstHeight; ++dy) {
    std::fill(acc.begin(), acc.end(), 0);
    for (int k = 0; k < down.count[dy]; ++k) {
      const uchar *row = src + (down.first[dy] + k) * srcStride;
      const quint64 wy = down.weights[down.offset[dy] + k];
      // One source row narrowed to the target width; each sum is weighted by srcWidth in all.
      for (int dx = 0; dx < dstWidth; ++dx) {
        const uchar *p = row + across.first[dx] * 3;
        const quint64 *w = &across.weights[across.offset[dx]];
        quint64 s0 = 0, s1 = 0, s2 = 0;
        for (int i = 0; i < across.count[dx]; ++i, p += 3) {
          s0 += w[i] * p[0];
          s1 += w[i] * p[1];
          s2 += w[i] * p[2];
        }
        rowSum[dx * 3] = s0;
        rowSum[dx * 3 + 1] = s1;
        rowSum[dx * 3 + 2] = s2;
      }
      for (int i = 0; i < values; ++i) acc[i] += wy * rowSum[i];
    }
    uchar *out = dst + dy * dstStride;
    for (int i = 0; i < values; ++i) out[i] = static_cast<uchar>((acc[i] + total / 2) / total);
  }
}
