/*
 * Checks the two lowest layers of the entropy coder: building Huffman tables from symbol counts,
 * and packing codes into bytes. OptimalHuffmanTable turns counts into code lengths and symbols,
 * and DeriveHuffmanCodes must run after it to fill in the code and length for each symbol. The
 * same derivation is fed malformed tables to see that it refuses them. The writer tests then
 * compare exact output bytes for bit order, stuffing after FF, padding and reset.
 */
#include "directconnect/jpeghuffman.h"
#include "directconnect/jpegwriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using jpeg::HuffmanTable;
using jpeg::SymbolCounts;

// Plain vectors compare directly with a list of expected lengths, and gtest prints them when they
// differ.
std::vector<int> bitsOf(const HuffmanTable &t) {
  return std::vector<int>(t.Bits.begin(), t.Bits.end());
}

TEST(JpegHuffmanTable, DyadicCountsGetRisingLengthsAndNoAllOnesCode) {
  SymbolCounts counts{};
  counts[0] = 8;
  counts[1] = 4;
  counts[2] = 2;
  counts[3] = 1;
  counts[4] = 1;
  HuffmanTable t;
  jpeg::OptimalHuffmanTable(t, counts);
  // These counts alone would fit lengths 1, 2, 3, 4, 4, but the second 4-bit code would be 1111.
  // Lengths 1 to 5 use 31/32 of the code space and leave 11111 free, since JPEG forbids a code of
  // all ones.
  EXPECT_EQ(bitsOf(t), (std::vector<int>{1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<int>(t.HuffVal.begin(), t.HuffVal.begin() + 5), (std::vector<int>{0, 1, 2, 3, 4}));
  ASSERT_FALSE(jpeg::DeriveHuffmanCodes(t, 255));
  const std::vector<std::pair<int, int>> codes = {{0b0, 1}, {0b10, 2}, {0b110, 3}, {0b1110, 4}, {0b11110, 5}};
  for (int s = 0; s < 5; ++s) {
    EXPECT_EQ(t.Code[s], codes[s].first) << s;
    EXPECT_EQ(t.CodeLength[s], codes[s].second) << s;
  }
  // A symbol without a code is marked by code -1 and length 0, which sets it apart from a real
  // code 0.
  EXPECT_EQ(t.Code[5], -1);
  EXPECT_EQ(t.CodeLength[5], 0);
  for (quint32 c : counts) EXPECT_EQ(c, 0u);  // consumed for the next table
}

TEST(JpegHuffmanTable, OneSymbolGetsTheOneBitCodeZero) {
  // Even a lone symbol needs one bit, with code 1 left free as the reserved all-ones code. The
  // values 0 and 255 are the ends of the symbol range.
  for (int symbol : {0, 0xF0, 255}) {
    SymbolCounts counts{};
    counts[symbol] = 5000;
    HuffmanTable t;
    jpeg::OptimalHuffmanTable(t, counts);
    EXPECT_EQ(t.Bits[0], 1);
    EXPECT_EQ(t.valueCount(), 1);
    EXPECT_EQ(t.HuffVal[0], symbol);
    ASSERT_FALSE(jpeg::DeriveHuffmanCodes(t, 255));
    EXPECT_EQ(t.Code[symbol], 0);
    EXPECT_EQ(t.CodeLength[symbol], 1);
  }
}

// Counts that would give codes far longer than 16 bits (Fibonacci counts
// make a maximally deep tree) and other shapes: every table must stay a
// prefix code within 16 bits, keep every symbol, and leave room for the
// reserved all-ones code.
TEST(JpegHuffmanTable, LengthsAreLimitedTo16Bits) {
  struct Shape {
    const char *name;
    std::function<quint32(int)> count;
    int symbols;
  };
  // The 40 Fibonacci counts end at 102334155, and the 32 powers of two add up to 4294967295, the
  // largest quint32, so sums are tested at the edge of that type. With 256 equal counts, giving
  // each symbol 8 bits would fill the code space completely, so some codes must be longer to keep
  // one free.
  const std::vector<Shape> shapes = {
      {"fibonacci",
       [](int i) {
         quint32 a = 1, b = 1;
         for (int k = 0; k < i; ++k) {
           const quint32 c = a + b;
           a = b;
           b = c;
         }
         return a;
       },
       40},
      {"powers of two", [](int i) { return quint32(1) << std::min(i, 31); }, 32},
      {"flat 256", [](int) { return quint32(7); }, 256},
      {"one huge, many ones", [](int i) { return i == 0 ? 4000000000u : 1u; }, 200},
  };
  for (const Shape &shape : shapes) {
    SCOPED_TRACE(shape.name);
    SymbolCounts counts{};
    for (int i = 0; i < shape.symbols; ++i) counts[i] = shape.count(i);
    HuffmanTable t;
    jpeg::OptimalHuffmanTable(t, counts);
    EXPECT_EQ(t.valueCount(), shape.symbols);
    ASSERT_FALSE(jpeg::DeriveHuffmanCodes(t, 255));
    double kraft = 0;
    for (int s = 0; s < shape.symbols; ++s) {
      ASSERT_GE(t.CodeLength[s], 1);
      ASSERT_LE(t.CodeLength[s], 16);
      kraft += std::ldexp(1.0, -t.CodeLength[s]);
    }
    // The sum of 2^-length is at most 1 for a prefix code, and 1 means that no code is left over.
    // Staying below 1 proves the room for the reserved code. With at most 16 bits per code the
    // doubles add up exactly.
    EXPECT_LT(kraft, 1.0);
    // The most frequent symbol has the shortest code.
    int most = 0;
    // The shape is asked again because OptimalHuffmanTable has already set the counts to zero.
    for (int s = 1; s < shape.symbols; ++s)
      if (shape.count(s) > shape.count(most)) most = s;
    for (int s = 0; s < shape.symbols; ++s) ASSERT_LE(t.CodeLength[most], t.CodeLength[s]);
  }
}

struct BadTable {
  const char *name;
  std::vector<int> bits;  // lengths 1..n
  std::vector<int> values;
  int largest;
};

class JpegBadHuffmanTables : public ::testing::TestWithParam<BadTable> {};

TEST_P(JpegBadHuffmanTables, AreRefused) {
  const BadTable &c = GetParam();
  HuffmanTable t;
  // The lists may be shorter than the table's arrays, and entries past their end keep the values
  // of a new HuffmanTable.
  for (size_t i = 0; i < c.bits.size(); ++i) t.Bits[i] = c.bits[i];
  for (size_t i = 0; i < c.values.size(); ++i) t.HuffVal[i] = quint8(c.values[i]);
  const JpegStatus e = jpeg::DeriveHuffmanCodes(t, c.largest);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->number, 1);
  EXPECT_EQ(e->message, "Bad Huffman Table");
}

// A bits entry stands for its position plus one, so 257 in ninth place means 257 codes of 9 bits:
// they fit into 512 patterns but exceed the 256 possible symbols. Two 1-bit codes would include
// the forbidden all-ones code. Symbol 12 is refused only because that case passes 11 as the
// largest one allowed.
INSTANTIATE_TEST_SUITE_P(Cases, JpegBadHuffmanTables,
                         ::testing::Values(BadTable{"no_code", {}, {}, 255},
                                           BadTable{"length_full", {2}, {0, 1}, 255},  // code reaches 2^1
                                           BadTable{"too_many", {0, 0, 0, 0, 0, 0, 0, 0, 257}, {}, 255},
                                           BadTable{"dc_symbol_above_11", {1, 1}, {3, 12}, 11},
                                           BadTable{"repeated_symbol", {0, 2}, {5, 5}, 255}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- bit writer ----

struct Writes {
  const char *name;
  std::vector<std::pair<int, quint32>> bits;  // (count, value)
  bool flush;
  QByteArray expected;
};

class JpegBitWriter : public ::testing::TestWithParam<Writes> {};

TEST_P(JpegBitWriter, PacksBitsStuffsAndPads) {
  const Writes &c = GetParam();
  JpegWriter out(1);  // too small on purpose: it must grow
  out.ResetBitWriter();
  for (auto [n, v] : c.bits) out.WriteBits(n, v);
  // The cases that skip the flush write whole bytes, so no bits are left waiting in the writer.
  if (c.flush) out.FlushBits();
  EXPECT_EQ(out.take().toHex(' '), c.expected.toHex(' '));
}

// In "ff_across_writes", 11111 and 11111111110 join to ff fe, and a zero byte is stuffed after the
// ff although no single write produced it. In "padded_with_ones", 101 is filled up to 10111111,
// which is bf. In "long_run_grows_buffer", 200 ff bytes become 400 bytes of output.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpegBitWriter,
    ::testing::Values(
        Writes{"high_bit_first", {{3, 0b101}, {5, 0b00110}}, false, QByteArray::fromHex("a6")},
        Writes{"only_low_bits_taken", {{4, 0xFFF0}, {4, 0x3}}, false, QByteArray::fromHex("03")},
        Writes{"ff_stuffed", {{8, 0xFF}}, false, QByteArray::fromHex("ff00")},
        Writes{"ff_across_writes", {{5, 0x1F}, {11, 0x7FE}}, false, QByteArray::fromHex("ff00fe")},
        Writes{"padded_with_ones", {{3, 0b101}}, true, QByteArray::fromHex("bf")},
        Writes{"padded_ff_stuffed", {{4, 0xF}}, true, QByteArray::fromHex("ff00")},
        Writes{"no_padding_at_boundary", {{8, 0x12}}, true, QByteArray::fromHex("12")},
        Writes{"thirty_two_bits", {{32, 0xDEADFFBE}}, true, QByteArray::fromHex("deadff00be")},
        Writes{"long_run_grows_buffer", std::vector<std::pair<int, quint32>>(100, {16, 0xFFFF}), true,
               QByteArray::fromHex(QByteArray("ff00").repeated(200))}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(JpegBitWriter, ResetDropsAPartialByte) {
  JpegWriter out;
  out.WriteMarker(0xDA);
  out.ResetBitWriter();
  out.WriteBits(7, 0);
  // The seven waiting zero bits vanish, so 5a starts on a byte boundary. The marker and the final
  // putByte appear as they are, with no zero stuffed after their ff.
  out.ResetBitWriter();
  out.WriteBits(8, 0x5A);
  out.FlushBits();
  out.putByte(0xFF);
  EXPECT_EQ(out.take().toHex(), "ffda5aff");
}

}  // namespace
