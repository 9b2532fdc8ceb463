#include "directconnect/cjpeg.h"

#include "directconnect/boxscale.h"
#include "directconnect/cimage.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#ifdef __SSE__
#include <xmmintrin.h>
#endif

namespace {

// Colour conversion rows: Y (also the grey component), Cb, Cr. The JFIF +128
// of the chroma rows and the level shift cancel.
struct ColourRow {
  float r, g, b, offset;
};
constexpr ColourRow kColourRows[3] = {
    {0.299f, 0.587f, 0.114f, -128.0f},
    {-0.16874f, -0.33126f, 0.5f, 0.0f},
    {0.5f, -0.41869f, -0.08131f, 0.0f},
};

// The nearest whole number, halves to the even one (default rounding mode).
inline int roundToInt(double v) {
  constexpr double kMagic = 6755399441055744.0;  // 1.5 * 2^52
  return int((v + kMagic) - kMagic);
}

// Four lanes in single and double precision: the transform runs on four
// columns at once, each lane doing exactly the arithmetic of one column.
using Float4 = float __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));
using Int4 = qint32 __attribute__((vector_size(16)));
// Four doubles are wider than SSE registers, which GCC warns changes how
// they are passed; they never cross a call that is not inlined.
#pragma GCC diagnostic ignored "-Wpsabi"

inline Double4 wide(Float4 v) {
  return __builtin_convertvector(v, Double4);
}
inline Float4 narrow(Double4 v) {
  return __builtin_convertvector(v, Float4);
}

// One 8-point scaled DCT (Arai, Agui and Nakajima) on every `stride`-th value.
// Named values are single precision; products take their sums unrounded.
inline void aan8(Float4 *d, int stride) {
  constexpr double c4 = 0.707106781186548, c6 = 0.382683432365091;
  constexpr double k1 = 0.541196100146196, k2 = 1.30656296487638;
  const Float4 d0 = d[0], d1 = d[stride], d2 = d[2 * stride], d3 = d[3 * stride];
  const Float4 d4 = d[4 * stride], d5 = d[5 * stride], d6 = d[6 * stride], d7 = d[7 * stride];
  const Float4 t0 = d0 + d7, t7 = d0 - d7, t1 = d1 + d6, t6 = d1 - d6;
  const Float4 t2 = d2 + d5, t5 = d2 - d5, t3 = d3 + d4, t4 = d3 - d4;

  const Float4 e10 = t0 + t3, e13 = t0 - t3, e11 = t1 + t2;
  d[0] = e10 + e11;
  d[4 * stride] = e10 - e11;
  const Float4 z1 = narrow((wide(t1) - wide(t2) + wide(e13)) * c4);
  d[2 * stride] = e13 + z1;
  d[6 * stride] = e13 - z1;

  const Float4 p10 = t4 + t5, p12 = t6 + t7;
  const Float4 z3 = narrow((wide(t5) + wide(t6)) * c4);
  const Float4 z5 = narrow((wide(p10) - wide(p12)) * c6);
  const Float4 z2 = narrow(k1 * wide(p10) + wide(z5));
  const Float4 z4 = narrow(k2 * wide(p12) + wide(z5));
  const Float4 z11 = t7 + z3, z13 = t7 - z3;
  d[5 * stride] = z13 + z2;
  d[3 * stride] = z13 - z2;
  d[stride] = z11 + z4;
  d[7 * stride] = z11 - z4;
}

// An 8x8 block of floats as rows of two lanes of four: value (x, y) is
// lane x % 4 of entry 2 * y + x / 4.
using Block = std::array<Float4, 16>;

Block transposed(const Block &in) {
  Block out;
#ifdef __SSE__
  // Four 4x4 quarters, each turned in registers.
  for (int qy = 0; qy < 2; ++qy) {
    for (int qx = 0; qx < 2; ++qx) {
      __m128 r0 = in[8 * qy + qx], r1 = in[8 * qy + 2 + qx], r2 = in[8 * qy + 4 + qx], r3 = in[8 * qy + 6 + qx];
      _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
      out[8 * qx + qy] = r0;
      out[8 * qx + 2 + qy] = r1;
      out[8 * qx + 4 + qy] = r2;
      out[8 * qx + 6 + qy] = r3;
    }
  }
#else
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) out[2 * x + y / 4][y % 4] = in[2 * y + x / 4][x % 4];
#endif
  return out;
}

// Columns first, then rows; the result comes out transposed, the
// coefficient of horizontal frequency u and vertical frequency v at (v, u).
Block ForwardDCT(const Block &samples) {
  Block b = samples;
  aan8(b.data(), 2);
  aan8(b.data() + 1, 2);
  b = transposed(b);
  aan8(b.data(), 2);
  aan8(b.data() + 1, 2);
  return b;
}

// Where each zig-zag position lies in the transform's transposed output.
constexpr std::array<int, 64> kTransposedFromZigZag = [] {
  std::array<int, 64> at{};
  for (int z = 0; z < 64; ++z) at[z] = (jpeg::kNaturalOrder[z] % 8) * 8 + jpeg::kNaturalOrder[z] / 8;
  return at;
}();

// The 64 stores unrolled, each from a fixed place.
template <size_t... Z>
inline void storeInZigZagOrder(qint16 *out, const qint32 *transposed, std::index_sequence<Z...>) {
  ((out[Z] = qint16(transposed[kTransposedFromZigZag[Z]])), ...);
}

// True when the block's 64 pixels, 3 bytes each, are all alike.
bool flatBlock(const uchar *const rows[8], const int columns[8]) {
  const uchar *first = rows[0] + columns[0];
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uchar *p = rows[y] + columns[x];
      if (p[0] != first[0] || p[1] != first[1] || p[2] != first[2]) return false;
    }
  }
  return true;
}

int roundUp8(int v) {
  return (v + 7) & ~7;
}

}  // namespace

cJpeg::cJpeg() {
  SetSamplingFrequencies(2, 2, 1, 1, 1, 1);
  SetQuality(75);
}

JpegStatus cJpeg::SetQuality(int quality) {
  if (quality < 1 || quality > 100) return std::nullopt;
  m_qualityValue = quality;
  const int scale = jpeg::QualityScale(quality);
  jpeg::ScaleQuantTable(m_qTables[0], jpeg::QBaseLuminance, scale);
  jpeg::ScaleQuantTable(m_qTables[1], jpeg::QBaseChrominance, scale);
  if (auto e = jpeg::PrepareDivisors(m_qTables[0])) return e;
  return jpeg::PrepareDivisors(m_qTables[1]);
}

JpegStatus cJpeg::SetSamplingFrequencies(int h1, int v1, int h2, int v2, int h3, int v3) {
  const auto valid = [](int f) { return f >= 1 && f <= 4; };
  const bool grey = h2 == 0 && v2 == 0 && h3 == 0 && v3 == 0;
  if (!valid(h1) || !valid(v1) || (!grey && !(valid(h2) && valid(v2) && valid(h3) && valid(v3))))
    return JpegError{1, QStringLiteral("Invalid Sampling Value")};
  // The planes are emptied but keep their memory for the next picture.
  const std::array<std::array<int, 3>, 3> factors = {{{h1, v1, 0}, {h2, v2, 1}, {h3, v3, 1}}};
  m_components.resize(grey ? 1 : 3);
  for (size_t c = 0; c < m_components.size(); ++c) {
    JpegComponent &comp = m_components[c];
    comp.Id = comp.blocksWide = comp.blocksHigh = 0;
    comp.H = grey ? 1 : factors[c][0];
    comp.V = grey ? 1 : factors[c][1];
    comp.Tq = factors[c][2];
    comp.Coefficients.clear();
  }
  m_hMax = m_vMax = 1;
  for (const JpegComponent &c : m_components) {
    m_hMax = std::max(m_hMax, c.H);
    m_vMax = std::max(m_vMax, c.V);
  }
  return std::nullopt;
}

JpegStatus cJpeg::SetComment(const QString &text) {
  // The COM segment's 16-bit length counts itself too.
  if (text.size() > 65533) return JpegError{1, QStringLiteral("Illegal Comment Length")};
  m_commentText = text;
  return std::nullopt;
}

int cJpeg::SampleHDC(const cImage *source, int width, int height, int left, int top) {
  m_precision = 8;
  m_frameHeight = height;
  m_frameWidth = width;
  // Sizes a bitmap header could state for the picture rounded up to whole
  // blocks at 24 bits.
  constexpr int kLargest = std::numeric_limits<qint32>::max() / 4;
  if (!source || width <= 0 || height <= 0 || width > kLargest || height > kLargest) return 1;
  const qint64 blockedBytes = ((qint64(roundUp8(width)) * 3 + 3) & ~qint64(3)) * roundUp8(height);
  if (blockedBytes > std::numeric_limits<qint32>::max()) return 1;

  // The source rectangle as 24-bit pixels: read in place from a 24-bit image
  // that holds all of it, otherwise copied (palette colours looked up, the
  // part outside the image black).
  const uchar *rect = nullptr;
  qsizetype rectStride = 0;
  std::unique_ptr<uchar[]> rectCopy;
  if (source->BitCount() == 24 && left >= 0 && top >= 0 && qint64(left) + width <= source->Width() &&
      qint64(top) + height <= source->Height()) {
    rect = source->scanLine(top) + qsizetype(left) * 3;
    rectStride = -qsizetype(source->BytesPerScanLine());
  } else {
    rectStride = qsizetype(width) * 3;
    rectCopy.reset(new (std::nothrow) uchar[size_t(rectStride) * size_t(height)]());
    if (!rectCopy) return 1;
    for (int y = 0; y < height; ++y) {
      const qint64 sy = qint64(top) + y;
      if (sy < 0 || sy >= source->Height()) continue;
      uchar *out = rectCopy.get() + y * rectStride;
      for (int x = 0; x < width; ++x) {
        const qint64 sx = qint64(left) + x;
        if (sx < 0 || sx >= source->Width()) continue;
        const quint32 rgb = source->pixelColor(int(sx), int(sy));
        out[3 * x] = uchar(rgb);
        out[3 * x + 1] = uchar(rgb >> 8);
        out[3 * x + 2] = uchar(rgb >> 16);
      }
    }
    rect = rectCopy.get();
  }

  // Room for every plane first, so that a failure leaves the planes as they
  // were. The planes and the work picture keep their memory from one
  // picture to the next, and each is written whole, so it is not cleared.
  std::vector<std::pair<int, int>> sizes;
  size_t workBytes = 0;
  try {
    for (JpegComponent &comp : m_components) {
      const int xs = int(std::ceil(double(width) * comp.H / m_hMax));
      const int ys = int(std::ceil(double(height) * comp.V / m_vMax));
      comp.Coefficients.reserve(size_t(roundUp8(xs)) * size_t(roundUp8(ys)));
      if (xs != width || ys != height) workBytes = std::max(workBytes, size_t(xs) * size_t(ys) * 3);
      sizes.emplace_back(xs, ys);
    }
    m_work.reserve(workBytes);
  } catch (const std::bad_alloc &) {
    return 1;
  }

  int lastXs = -1, lastYs = -1;
  for (size_t c = 0; c < m_components.size(); ++c) {
    JpegComponent &comp = m_components[c];
    const auto [xs, ys] = sizes[c];
    comp.Id = int(c) + 1;
    comp.blocksWide = roundUp8(xs) / 8;
    comp.blocksHigh = roundUp8(ys) / 8;
    comp.Coefficients.resize(size_t(comp.blocksWide) * size_t(comp.blocksHigh) * 64);
    // Luminance reads the rectangle where it lies; subsampled chroma reads
    // the RGB picture scaled before the conversion.
    const uchar *pixels = rect;
    qsizetype stride = rectStride;
    if (xs != width || ys != height) {
      m_work.resize(size_t(xs) * size_t(ys) * 3);
      if (xs != lastXs || ys != lastYs)
        ScaleArea3(rect, rectStride, width, height, m_work.data(), xs * 3, xs, ys);
      lastXs = xs;
      lastYs = ys;
      pixels = m_work.data();
      stride = qsizetype(xs) * 3;
    }
    // Every product and sum here is exact in double (multiples of 2^-27
    // below 2^9), so the offset can join the red table.
    const ColourRow &row = kColourRows[c];
    double toR[256], toG[256], toB[256];
    for (int v = 0; v < 256; ++v) {
      toR[v] = double(row.r) * v + row.offset;
      toG[v] = double(row.g) * v;
      toB[v] = double(row.b) * v;
    }
    sampleComponent(comp, toR, toG, toB, pixels, stride, xs, ys);
  }
  return 0;
}

void cJpeg::sampleComponent(JpegComponent &c, const double *toR, const double *toG, const double *toB,
                            const uchar *pixels, qsizetype stride, int xs, int ys) {
  const jpeg::QuantTable &q = m_qTables[c.Tq];
  // The divisors in the transform's transposed order.
  std::array<Double4, 16> divisor;
  for (int z = 0; z < 64; ++z) {
    const int at = kTransposedFromZigZag[z];
    divisor[at / 4][at % 4] = q.Divisor[z];
  }

  qint16 *out = c.Coefficients.data();
  alignas(16) float samples[64];
  // Blocks past the picture's edge repeat its last column and row.
  const uchar *rows[8];
  int columns[8];
  for (int by = 0; by < c.blocksHigh; ++by) {
    for (int y = 0; y < 8; ++y) rows[y] = pixels + qsizetype(std::min(by * 8 + y, ys - 1)) * stride;
    for (int bx = 0; bx < c.blocksWide; ++bx, out += 64) {
      for (int x = 0; x < 8; ++x) columns[x] = std::min(bx * 8 + x, xs - 1) * 3;
      if (flatBlock(rows, columns)) {
        // Common on screens: the transform of 64 equal samples is exactly 64
        // times the sample at DC and zero elsewhere.
        const uchar *p = rows[0] + columns[0];
        const float sample = float(toR[p[2]] + toG[p[1]] + toB[p[0]]);
        std::fill(out, out + 64, qint16(0));
        out[0] = qint16(roundToInt(float(64 * sample) * double(divisor[0][0])));
        continue;
      }
      const auto sample = [&](const uchar *p) { return float(toR[p[2]] + toG[p[1]] + toB[p[0]]); };
      if (bx * 8 + 8 <= xs) {
        // Inside the picture the eight pixels of a row follow each other.
        for (int y = 0; y < 8; ++y) {
          const uchar *row = rows[y] + bx * 24;
#pragma GCC unroll 8
          for (int x = 0; x < 8; ++x) samples[8 * y + x] = sample(row + 3 * x);
        }
      } else {
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) samples[8 * y + x] = sample(rows[y] + columns[x]);
      }
      Block block;
      std::memcpy(&block, samples, sizeof block);
      const Block coefficients = ForwardDCT(block);
      // Rounded to the nearest, halves to even, as roundToInt does.
      constexpr double kMagic = 6755399441055744.0;
      std::array<Int4, 16> quantised;
      for (int i = 0; i < 16; ++i)
        quantised[i] = __builtin_convertvector(((wide(coefficients[i]) * divisor[i]) + kMagic) - kMagic, Int4);
      qint32 flat[64];
      std::memcpy(flat, &quantised, sizeof flat);
      storeInZigZagOrder(out, flat, std::make_index_sequence<64>());
    }
  }
}
