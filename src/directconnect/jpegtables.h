#pragma once

#include "directconnect/jpegerror.h"

#include <QtGlobal>

#include <array>

// The fixed tables of the baseline encoder and the quantisation tables made
// from a quality.
namespace jpeg {

// kZigZag[y][x]: position in the zig-zag sequence of horizontal frequency x
// and vertical frequency y.
inline constexpr std::array<std::array<int, 8>, 8> kZigZag = {{
    {0, 1, 5, 6, 14, 15, 27, 28},
    {2, 4, 7, 13, 16, 26, 29, 42},
    {3, 8, 12, 17, 25, 30, 41, 43},
    {9, 11, 18, 24, 31, 40, 44, 53},
    {10, 19, 23, 32, 39, 45, 52, 54},
    {20, 22, 33, 38, 46, 51, 55, 60},
    {21, 34, 37, 47, 50, 56, 59, 61},
    {35, 36, 48, 49, 57, 58, 62, 63},
}};
inline int ZigZag(int x, int y) {
  return kZigZag[y][x];
}
// For each zig-zag position, the row-major index y * 8 + x it stands for.
inline constexpr std::array<int, 64> kNaturalOrder = [] {
  std::array<int, 64> order{};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) order[kZigZag[y][x]] = y * 8 + x;
  return order;
}();

// The example tables of the standard's annex, in zig-zag order.
extern const std::array<quint16, 64> QBaseLuminance;
extern const std::array<quint16, 64> QBaseChrominance;

// Output scale factors of the scaled floating-point DCT per frequency.
extern const std::array<double, 8> AANScale;

struct QuantTable {
  std::array<quint16, 64> Q{};      // quantiser values, zig-zag order
  std::array<float, 64> Divisor{};  // multipliers that also undo the DCT's scale, zig-zag order
};

// The percentage the base tables are scaled by: 5000 / q below 50, else 200 - 2q.
int QualityScale(int quality);
// Q from a base table and a scale, each value rounded and held in 1..255.
void ScaleQuantTable(QuantTable &table, const std::array<quint16, 64> &base, int scale);
// Fills Divisor from Q; error 1 for a value outside 1..255.
JpegStatus PrepareDivisors(QuantTable &table);

// The nearest whole number, halves to the even one.
double roundHalfEven(double value);

}  // namespace jpeg
