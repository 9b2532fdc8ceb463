/*
 * Turns a quality into the numbers a quantiser works with. QualityScale gives a percentage,
 * ScaleQuantTable applies it to a base table to fill Q, and PrepareDivisors derives Divisor from
 * Q, so it has to run again whenever Q changes.
 */
#include "directconnect/jpegtables.h"

#include <cmath>

namespace jpeg {

namespace {

// Tables written row by row as they are printed, stored in zig-zag order.
std::array<quint16, 64> inZigZagOrder(const std::array<quint16, 64> &rows) {
  std::array<quint16, 64> zz{};
  // The second printed row starts at i = 8, which is y 1, x 0, so its value lands at zig-zag
  // position 2.
  for (int i = 0; i < 64; ++i) zz[kZigZag[i / 8][i % 8]] = rows[i];
  return zz;
}

}  // namespace

const std::array<quint16, 64> QBaseLuminance = inZigZagOrder({
    16, 11, 10, 16, 24,  40,  51,  61,   //
    12, 12, 14, 19, 26,  58,  60,  55,   //
    14, 13, 16, 24, 40,  57,  69,  56,   //
    14, 17, 22, 29, 51,  87,  80,  62,   //
    18, 22, 37, 56, 68,  109, 103, 77,   //
    24, 35, 55, 64, 81,  104, 113, 92,   //
    49, 64, 78, 87, 103, 121, 120, 101,  //
    72, 92, 95, 98, 112, 100, 103, 99,   //
});

const std::array<quint16, 64> QBaseChrominance = inZigZagOrder({
    17, 18, 24, 47, 99, 99, 99, 99,  //
    18, 21, 26, 66, 99, 99, 99, 99,  //
    24, 26, 56, 99, 99, 99, 99, 99,  //
    47, 66, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
});

const std::array<double, 8> AANScale = {0.353553390593273, 0.25489778955208,  0.270598050073098,
                                        0.300672443467523, 0.353553390593273, 0.449988111568207,
                                        0.653281482438186, 1.28145772387074};

double roundHalfEven(double value) {
  // Halves go to the even number only in the default floating-point rounding mode, which nearbyint
  // follows.
  return std::nearbyint(value);
}

int QualityScale(int quality) {
  // Quality 25 gives 200, 75 gives 50 and 100 gives 0; ScaleQuantTable then lifts every entry to
  // 1.
  return quality < 50 ? int(roundHalfEven(5000.0 / quality)) : 200 - 2 * quality;
}

void ScaleQuantTable(QuantTable &table, const std::array<quint16, 64> &base, int scale) {
  for (int i = 0; i < 64; ++i) {
    // A base of 16 at scale 50 gives 8.5, which rounds to 8.
    const double t = roundHalfEven((double(base[i]) * scale + 50) / 100);
    table.Q[i] = quint16(t < 1 ? 1 : t > 255 ? 255 : t);
  }
}

JpegStatus PrepareDivisors(QuantTable &table) {
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const int z = ZigZag(x, y);
      // Checked before the division, so a zero never reaches it; on error, divisors computed
      // earlier in the walk stay overwritten.
      if (table.Q[z] < 1 || table.Q[z] > 255) return JpegError{1, QStringLiteral("Bad Quantization Table")};
      table.Divisor[z] = float(AANScale[x] * AANScale[y] / table.Q[z]);
    }
  }
  return std::nullopt;
}

}  // namespace jpeg
