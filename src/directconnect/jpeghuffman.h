#pragma once

#include "directconnect/jpegerror.h"

#include <QtGlobal>

#include <array>
#include <bit>

namespace jpeg {

// One Huffman code table as the file carries it (Bits, HuffVal) and as the
// coder uses it (CodeLength, Code per symbol).
struct HuffmanTable {
  std::array<int, 16> Bits{};            // number of codes of length 1..16
  std::array<quint8, 256> HuffVal{};     // symbols in code order
  std::array<quint8, 256> CodeLength{};  // 0: the symbol has no code
  std::array<qint32, 256> Code{};        // -1: the symbol has no code
  int valueCount() const;                // the HuffVal entries in use
};

// Counters of symbols 0..255 and of the reserved point 256.
using SymbolCounts = std::array<quint32, 257>;

// The optimal code lengths for the counts, no code longer than 16 bits and
// none made of 1-bits only. Consumes the counts: all are 0 afterwards.
void OptimalHuffmanTable(HuffmanTable &table, SymbolCounts &counts);
// Codes from Bits and HuffVal; error 1 for a table that cannot be a prefix
// code, repeats a symbol, holds one above largestSymbol, or has no code.
JpegStatus DeriveHuffmanCodes(HuffmanTable &table, int largestSymbol);

// The number of significant bits of a coefficient or difference.
constexpr int Category(int value) {
  return std::bit_width(quint32(value < 0 ? -value : value));
}

}  // namespace jpeg
