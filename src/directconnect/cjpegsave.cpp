// Entropy coding and file layout of cJpeg: symbol statistics, Huffman tables
// made for the picture, the scans and the marker segments.
#include "directconnect/cjpeg.h"

#include "directconnect/jpegwriter.h"
#include "foundation/cp1252.h"
#include "foundation/wholefile.h"

#include <QDir>
#include <QFileInfo>

#include <bit>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr quint8 kSOI = 0xD8, kEOI = 0xD9, kAPP0 = 0xE0, kCOM = 0xFE, kDQT = 0xDB, kSOF0 = 0xC0, kDHT = 0xC4,
                 kSOS = 0xDA;

// Written into every file, whether or not a comment was set.
const char kCredit[] = "Tavemo screenshot JPEG encoder";

JpegError outOfRange() {
  return {9, QStringLiteral("Subscript out of range")};
}

// Luminance (component 0) uses table slot 0, the chroma components slot 1.
int slotOf(int component) {
  return component == 0 ? 0 : 1;
}

// Bit k - 1 set for each nonzero AC coefficient k of the block: coding
// visits only those, and most are zero.
inline quint64 acNonzero(const qint16 *block) {
#ifdef __SSE2__
  // Sixteen comparisons at a time.
  const __m128i zero = _mm_setzero_si128();
  quint64 zeros = 0;
  for (int k = 0; k < 64; k += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + k + 8));
    const __m128i equal = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
    zeros |= quint64(quint32(_mm_movemask_epi8(equal))) << k;
  }
  return ~zeros >> 1;
#else
  quint64 mask = 0;
  for (int k = 1; k < 64; ++k) mask |= quint64(block[k] != 0) << (k - 1);
  return mask;
#endif
}

// A value's category in the low 4 bits and the bits that follow its symbol
// from bit 11 on (see SymbolRecorder): the low `category` bits of the
// value, less one when it is negative. A screenshot has millions of
// coefficients, so the values of 8-bit baseline are looked up.
constexpr quint32 valueBitsOf(int v) {
  const int category = jpeg::Category(v);
  return ((quint32(v < 0 ? v - 1 : v) & ((1u << category) - 1)) << 11) | quint32(category);
}
constexpr int kTabled = 2048;  // values -2047..2047
constexpr std::array<quint32, 2 *kTabled> kValueBits = [] {
  std::array<quint32, 2 * kTabled> table{};
  for (int v = 1 - kTabled; v < kTabled; ++v) table[v + kTabled] = valueBitsOf(v);
  return table;
}();

inline quint32 valueBits(int v) {
  if (quint32(v + kTabled - 1) < quint32(2 * kTabled - 1)) return kValueBits[v + kTabled];
  return valueBitsOf(v);
}

}  // namespace

std::vector<std::vector<int>> cJpeg::ScanGroups(const std::vector<JpegComponent> &components) {
  std::vector<std::vector<int>> groups;
  std::vector<int> group;
  int count = 0;
  const int n = int(components.size());
  for (int i = 0; i < n;) {
    count += components[i].H * components[i].V;
    if (count > 10) {
      if (group.empty()) {
        groups.push_back({i++});
      } else {
        groups.push_back(std::move(group));  // the component starts the next group
        group.clear();
      }
      count = 0;
      continue;
    }
    group.push_back(i++);
    if (group.size() == 3 || i == n) {
      groups.push_back(std::move(group));
      group.clear();
      count = 0;
    }
  }
  return groups;
}

int cJpeg::mcusAcross() const {
  return (m_frameWidth + 8 * m_hMax - 1) / (8 * m_hMax);
}
int cJpeg::mcusDown() const {
  return (m_frameHeight + 8 * m_vMax - 1) / (8 * m_vMax);
}

namespace {

// The symbols of the scans in coding order, each as one word: the symbol in
// the low 8 bits (run and category for AC, the category for DC), its table
// above it (kDcTable + slot or kAcTable + slot), and the bits that follow
// its code from bit 11 on. Walking the blocks once for both the statistics
// and the coding saves working every coefficient out twice.
constexpr int kDcTable = 0, kAcTable = 4;
constexpr quint32 kSymbolMask = 0x7FF;  // table and symbol
using TableCounts = std::array<quint32, 8 * 256>;

class SymbolRecorder {
 public:
  SymbolRecorder(quint32 *out, TableCounts &counts) : m_out(out), m_counts(counts) {}
  quint32 *end() const { return m_out; }

  void block(const qint16 *block, int &predictor, int slot) {
    put(valueBits(block[0] - predictor) | quint32((kDcTable + slot) << 8));
    predictor = block[0];
    const quint32 ac = quint32((kAcTable + slot) << 8);
    int last = 0;  // the last coefficient coded
    for (quint64 rest = acNonzero(block); rest; rest &= rest - 1) {
      const int k = std::countr_zero(rest) + 1;
      int run = k - last - 1;
      last = k;
      for (; run > 15; run -= 16) put(ac | 0xF0);
      put(valueBits(block[k]) | ac | quint32(run << 4));
    }
    if (last < 63) put(ac | 0x00);
  }
  // A block past the plane in an interleaved scan: its DC repeats the
  // predictor, its AC are all zero.
  void emptyBlock(int slot) {
    put(quint32((kDcTable + slot) << 8));
    put(quint32((kAcTable + slot) << 8));
  }

 private:
  void put(quint32 word) {
    *m_out++ = word;
    ++m_counts[word & kSymbolMask];
  }

  quint32 *m_out;
  TableCounts &m_counts;
};

// Every table as the coder uses it: each symbol's code shifted past the
// bits that follow it, and the length of both together; indexed like the
// recorded words' low 11 bits.
struct SymbolCodes {
  std::array<quint32, 8 * 256> code{};
  std::array<quint8, 8 * 256> length{};

  void set(int table, const jpeg::HuffmanTable &huffman) {
    const bool ac = table >= kAcTable;
    for (int s = 0; s < 256; ++s) {
      const int category = ac ? (s & 15) : s;
      if (huffman.CodeLength[s] == 0 || category > 15) continue;  // never coded
      code[256 * table + s] = quint32(huffman.Code[s]) << category;
      length[256 * table + s] = quint8(huffman.CodeLength[s] + category);
    }
  }
};

}  // namespace

qint64 cJpeg::RecordScans(const std::vector<std::vector<int>> &groups, std::vector<const quint32 *> &scanEnds,
                          std::array<jpeg::SymbolCounts, 8> &counts) {
  TableCounts recorded{};
  // At most a DC, 63 AC and an end of block per block.
  qint64 blocks = 0;
  for (const auto &group : groups) {
    if (group.size() == 1) {
      blocks += qint64(m_components[group[0]].blocksWide) * m_components[group[0]].blocksHigh;
    } else {
      for (int i : group) blocks += qint64(mcusAcross()) * mcusDown() * m_components[i].H * m_components[i].V;
    }
  }
  const size_t room = size_t(blocks) * 65;
  if (m_symbolRoom < room) {
    m_symbols.reset(new (std::nothrow) quint32[room]);
    m_symbolRoom = m_symbols ? room : 0;
    if (!m_symbols) return -1;
  }

  SymbolRecorder recorder(m_symbols.get(), recorded);
  for (const auto &group : groups) {
    if (group.size() == 1) {
      const JpegComponent &c = m_components[group[0]];
      int predictor = 0;
      for (size_t at = 0; at < c.Coefficients.size(); at += 64)
        recorder.block(c.Coefficients.data() + at, predictor, slotOf(group[0]));
    } else {
      std::array<int, 4> predictors{};
      const int across = mcusAcross(), down = mcusDown();
      for (int my = 0; my < down; ++my) {
        for (int mx = 0; mx < across; ++mx) {
          for (size_t g = 0; g < group.size(); ++g) {
            const JpegComponent &c = m_components[group[g]];
            for (int v = 0; v < c.V; ++v) {
              for (int h = 0; h < c.H; ++h) {
                const int bx = mx * c.H + h, by = my * c.V + v;
                if (bx < c.blocksWide && by < c.blocksHigh)
                  recorder.block(c.Coefficients.data() + (size_t(by) * c.blocksWide + bx) * 64, predictors[g],
                                 slotOf(group[g]));
                else
                  recorder.emptyBlock(slotOf(group[g]));
              }
            }
          }
        }
      }
    }
    scanEnds.push_back(recorder.end());
  }
  for (int t = 0; t < 8; ++t) std::copy_n(recorded.begin() + 256 * t, 256, counts[t].begin());
  return blocks;
}

qint64 cJpeg::OptimizeHuffmanTables(std::array<jpeg::SymbolCounts, 8> &counts, JpegStatus &error) {
  qint64 bits = 0;
  const auto build = [&](jpeg::HuffmanTable &table, jpeg::SymbolCounts &tableCounts, int largest, bool ac) {
    const jpeg::SymbolCounts saved = tableCounts;
    jpeg::OptimalHuffmanTable(table, tableCounts);
    if (auto e = jpeg::DeriveHuffmanCodes(table, largest)) {
      error = e;
      return false;
    }
    for (int s = 0; s < 256; ++s)
      if (saved[s]) bits += qint64(saved[s]) * (table.CodeLength[s] + (ac ? (s & 15) : s));
    return true;
  };
  // A slot's tables are made when a scan uses them.
  for (int t = 0; t < 4; ++t) {
    const auto used = [](const jpeg::SymbolCounts &c) {
      return std::any_of(c.begin(), c.end(), [](quint32 n) { return n != 0; });
    };
    if (used(counts[kDcTable + t]) && !build(m_dcTables[t], counts[kDcTable + t], 11, false)) return 0;
    if (used(counts[kAcTable + t]) && !build(m_acTables[t], counts[kAcTable + t], 255, true)) return 0;
  }
  return (bits + 7) / 8;
}

void cJpeg::WriteSOS(JpegWriter &out, const std::vector<int> &group) {
  out.WriteMarker(kSOS);
  out.putWord(quint16(6 + 2 * group.size()));
  out.putByte(quint8(group.size()));
  for (int i : group) {
    out.putByte(quint8(m_components[i].Id));
    out.putByte(quint8(16 * slotOf(i) + slotOf(i)));
  }
  out.putByte(0x00);
  out.putByte(0x3F);
  out.putByte(0x00);
}

void cJpeg::WriteScans(JpegWriter &out, const std::vector<std::vector<int>> &groups,
                       const std::vector<const quint32 *> &scanEnds) {
  SymbolCodes codes;
  for (int t = 0; t < 4; ++t) {
    codes.set(kDcTable + t, m_dcTables[t]);
    codes.set(kAcTable + t, m_acTables[t]);
  }
  const quint32 *symbol = m_symbols.get();
  for (size_t scan = 0; scan < groups.size(); ++scan) {
    WriteSOS(out, groups[scan]);
    out.ResetBitWriter();
    {
      JpegWriter::BitSink bits(out);
      for (; symbol != scanEnds[scan]; ++symbol) {
        const quint32 at = *symbol & kSymbolMask;
        bits.WriteBits(codes.length[at], codes.code[at] | (*symbol >> 11));
      }
    }
    out.FlushBits();
  }
}

void cJpeg::WriteAPP0(JpegWriter &out) {
  out.WriteMarker(kAPP0);
  out.putWord(16);
  out.putBytes(QByteArrayLiteral("JFIF\0"));
  out.putWord(0x0101);  // version 1.01
  out.putByte(0);       // no units: the densities give the aspect ratio
  out.putWord(1);
  out.putWord(1);
  out.putByte(0);  // no thumbnail
  out.putByte(0);
}

void cJpeg::WriteCOM(JpegWriter &out, const QByteArray &text) {
  if (text.isEmpty()) return;
  out.WriteMarker(kCOM);
  out.putWord(quint16(2 + text.size()));
  out.putBytes(text);
}

JpegStatus cJpeg::WriteDQT(JpegWriter &out, int slot) {
  for (quint16 q : m_qTables[slot].Q)
    if (q > 255) return JpegError{1, QStringLiteral("Illegal precission in Quantization Table")};
  out.WriteMarker(kDQT);
  out.putWord(67);
  out.putByte(quint8(slot));  // 8-bit values
  for (quint16 q : m_qTables[slot].Q) out.putByte(quint8(q));
  return std::nullopt;
}

void cJpeg::WriteSOF(JpegWriter &out, quint8 marker) {
  out.WriteMarker(marker);
  out.putWord(quint16(8 + 3 * m_components.size()));
  out.putByte(quint8(m_precision));
  out.putWord(quint16(m_frameHeight));
  out.putWord(quint16(m_frameWidth));
  out.putByte(quint8(m_components.size()));
  for (const JpegComponent &c : m_components) {
    out.putByte(quint8(c.Id));
    out.putByte(quint8(16 * c.H + c.V));
    out.putByte(quint8(c.Tq));
  }
}

void cJpeg::WriteDHT(JpegWriter &out, int slot, bool ac) {
  const jpeg::HuffmanTable &table = ac ? m_acTables[slot] : m_dcTables[slot];
  const int count = table.valueCount();
  out.WriteMarker(kDHT);
  out.putWord(quint16(19 + count));
  out.putByte(quint8(ac ? 0x10 + slot : slot));
  for (int b : table.Bits) out.putByte(quint8(b));
  for (int i = 0; i < count; ++i) out.putByte(table.HuffVal[i]);
}

JpegStatus cJpeg::Encode(QByteArray &file) {
  // Planes that do not fit the frame (none sampled, or sampling factors or
  // a failed sampling changed since) cannot be coded.
  if (m_components.empty()) return outOfRange();
  for (const JpegComponent &c : m_components) {
    const int xs = int(std::ceil(double(m_frameWidth) * c.H / m_hMax));
    const int ys = int(std::ceil(double(m_frameHeight) * c.V / m_vMax));
    if (c.Coefficients.empty() || c.blocksWide != (xs + 7) / 8 || c.blocksHigh != (ys + 7) / 8 ||
        c.Coefficients.size() != size_t(c.blocksWide) * c.blocksHigh * 64)
      return outOfRange();
  }
  // The frame header holds 16-bit sizes.
  if (m_frameWidth > 65535 || m_frameHeight > 65535) return JpegError{6, QStringLiteral("Overflow")};

  const std::vector<std::vector<int>> groups = ScanGroups(m_components);
  std::vector<const quint32 *> scanEnds;
  std::array<jpeg::SymbolCounts, 8> counts{};
  if (RecordScans(groups, scanEnds, counts) < 0) return JpegError{7, QStringLiteral("Out of memory")};
  JpegStatus error;
  const qint64 estimate = OptimizeHuffmanTables(counts, error);
  if (error) return error;
  const QByteArray comment = cp1252::toWire(m_commentText);
  const qint64 room = qint64(jpeg::roundHalfEven(1.3 * double(estimate) + 1000 + comment.size()));
  JpegWriter out(room + 1);

  const bool colour = m_components.size() == 3;
  out.WriteMarker(kSOI);
  WriteAPP0(out);
  WriteCOM(out, comment);
  WriteCOM(out, QByteArray(kCredit));
  if (auto e = WriteDQT(out, 0)) return e;
  if (colour)
    if (auto e = WriteDQT(out, 1)) return e;
  WriteSOF(out, kSOF0);
  WriteDHT(out, 0, false);
  WriteDHT(out, 0, true);
  if (colour) {
    WriteDHT(out, 1, false);
    WriteDHT(out, 1, true);
  }
  WriteScans(out, groups, scanEnds);
  out.WriteMarker(kEOI);
  file = out.take();
  return std::nullopt;
}

JpegSaveResult cJpeg::WriteFile(const QString &fileName, std::unique_ptr<WholeFile> &file) {
  file.reset();
  if (fileName.isEmpty()) return {1, std::nullopt};
  // Any entry of that name counts (hidden files, dangling links), but not a
  // folder: writing over a folder fails below.
  const QFileInfo info(fileName);
  if ((info.exists() && !info.isDir()) || info.isSymLink()) return {2, std::nullopt};

  QByteArray bytes;
  if (auto e = Encode(bytes)) return {0, e};
  // Written whole or not at all, and never over a file that took the name
  // meanwhile.
  WholeFileOptions options;
  options.replace = false;
  auto written = std::make_unique<WholeFile>(fileName, options);
  if (!written->open()) {
    if (!info.dir().exists()) return {0, JpegError{76, QStringLiteral("Path not found")}};
    return {0, JpegError{75, QStringLiteral("Path/File access error")}};
  }
  if (!written->write(bytes)) return {0, JpegError{61, QStringLiteral("Disk full")}};
  file = std::move(written);
  return {0, std::nullopt};
}

JpegSaveResult cJpeg::SaveFile(const QString &fileName) {
  std::unique_ptr<WholeFile> file;
  const JpegSaveResult written = WriteFile(fileName, file);
  if (!file) return written;
  if (!file->commit()) return {0, JpegError{75, QStringLiteral("Path/File access error")}};
  return {0, std::nullopt};
}
