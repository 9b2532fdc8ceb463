#include "directconnect/jpeghuffman.h"

#include <limits>

namespace jpeg {

int HuffmanTable::valueCount() const {
  int n = 0;
  for (int b : Bits) n += b;
  return n;
}

void OptimalHuffmanTable(HuffmanTable &table, SymbolCounts &counts) {
  constexpr int kPoints = 257;
  std::array<quint64, kPoints> freq{};
  for (int i = 0; i < 256; ++i) freq[i] = counts[i];
  freq[256] = 1;  // the reserved point keeps every real code off all 1-bits
  counts.fill(0);
  std::array<int, kPoints> codeSize{};
  std::array<int, kPoints> next;
  next.fill(-1);

  for (;;) {
    // The two smallest nonzero counts; of equal ones the highest point.
    int v1 = -1, v2 = -1;
    quint64 least = std::numeric_limits<quint64>::max();
    for (int i = 0; i < kPoints; ++i)
      if (freq[i] && freq[i] <= least) least = freq[i], v1 = i;
    least = std::numeric_limits<quint64>::max();
    for (int i = 0; i < kPoints; ++i)
      if (freq[i] && freq[i] <= least && i != v1) least = freq[i], v2 = i;
    if (v2 < 0) break;
    freq[v1] += freq[v2];
    freq[v2] = 0;
    int p = v1;
    ++codeSize[p];
    while (next[p] >= 0) ++codeSize[p = next[p]];
    next[p] = v2;
    p = v2;
    ++codeSize[p];
    while (next[p] >= 0) ++codeSize[p = next[p]];
  }

  std::array<int, kPoints + 1> lengths{};
  int longest = 0;
  for (int i = 0; i < kPoints; ++i) {
    if (!codeSize[i]) continue;
    ++lengths[codeSize[i]];
    longest = std::max(longest, codeSize[i]);
  }
  // Fold lengths above 16: two codes at i become one at i - 1, and a code at
  // a shorter length j splits into two at j + 1.
  for (int i = longest; i > 16; --i) {
    while (lengths[i] > 0) {
      int j = i - 2;
      while (j > 1 && lengths[j] == 0) --j;
      lengths[i] -= 2;
      lengths[i - 1] += 1;
      lengths[j + 1] += 2;
      lengths[j] -= 1;
    }
  }
  // Drop the reserved point from the longest length in use.
  int top = std::min(longest, 16);
  while (top > 0 && lengths[top] == 0) --top;
  if (top > 0) --lengths[top];

  for (int l = 1; l <= 16; ++l) table.Bits[l - 1] = lengths[l];
  int k = 0;
  for (int size = 1; size <= longest && k < 256; ++size)
    for (int s = 0; s < 256 && k < 256; ++s)
      if (codeSize[s] == size) table.HuffVal[k++] = quint8(s);
}

JpegStatus DeriveHuffmanCodes(HuffmanTable &table, int largestSymbol) {
  const JpegError bad{1, QStringLiteral("Bad Huffman Table")};
  table.CodeLength.fill(0);
  table.Code.fill(-1);
  const int total = table.valueCount();
  if (total > 256 || total <= 0) return bad;
  std::array<bool, 256> seen{};
  qint32 code = 0;
  int k = 0;
  for (int length = 1; length <= 16; ++length) {
    if (table.Bits[length - 1] < 0) return bad;
    for (int n = 0; n < table.Bits[length - 1]; ++n) {
      const int s = table.HuffVal[k++];
      if (s > largestSymbol || seen[s]) return bad;
      seen[s] = true;
      table.Code[s] = code++;
      table.CodeLength[s] = quint8(length);
    }
    if (code >= (qint32(1) << length)) return bad;
    code <<= 1;
  }
  return std::nullopt;
}

}  // namespace jpeg
