// Entropy coding and file layout of cJpeg: symbol statistics, Huffman tables
// made for the picture, the scans and the marker segments.
#include "directconnect/cjpeg.h"

#include "directconnect/jpegwriter.h"
#include "foundation/cp1252.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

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

// A value's category in the low 4 bits and the bits that follow its
// symbol above them: the low `category` bits of the value, less one when
// it is negative. A screenshot has millions of coefficients, so the
// values of 8-bit baseline are looked up.
constexpr int kTabled = 2048;  // values -2047..2047
constexpr std::array<quint32, 2 *kTabled> kValueBits = [] {
  std::array<quint32, 2 * kTabled> table{};
  for (int v = 1 - kTabled; v < kTabled; ++v) {
    const int category = jpeg::Category(v);
    table[v + kTabled] = ((quint32(v < 0 ? v - 1 : v) & ((1u << category) - 1)) << 4) | quint32(category);
  }
  return table;
}();

inline quint32 valueBits(int v) {
  if (quint32(v + kTabled - 1) < quint32(2 * kTabled - 1)) return kValueBits[v + kTabled];
  const int category = jpeg::Category(v);
  return ((quint32(v < 0 ? v - 1 : v) & ((1u << category) - 1)) << 4) | quint32(category);
}

inline int categoryOf(quint32 bits) {
  return int(bits & 15);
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

void cJpeg::CountDCSymbols(const JpegComponent &c, jpeg::SymbolCounts &counts) const {
  int predictor = 0;
  for (size_t at = 0; at < c.Coefficients.size(); at += 64) {
    ++counts[categoryOf(valueBits(c.Coefficients[at] - predictor))];
    predictor = c.Coefficients[at];
  }
}

void cJpeg::CountDCSymbolsInterleaved(const JpegComponent &c, jpeg::SymbolCounts &counts) const {
  int predictor = 0;
  for (int my = 0; my < mcusDown(); ++my) {
    for (int mx = 0; mx < mcusAcross(); ++mx) {
      for (int v = 0; v < c.V; ++v) {
        for (int h = 0; h < c.H; ++h) {
          const int bx = mx * c.H + h, by = my * c.V + v;
          if (bx >= c.blocksWide || by >= c.blocksHigh) {
            ++counts[0];  // a block past the plane repeats the predictor
            continue;
          }
          const int dc = c.Coefficients[(size_t(by) * c.blocksWide + bx) * 64];
          ++counts[categoryOf(valueBits(dc - predictor))];
          predictor = dc;
        }
      }
    }
  }
}

void cJpeg::CountACSymbols(const JpegComponent &c, bool interleaved, jpeg::SymbolCounts &counts) const {
  for (size_t at = 0; at < c.Coefficients.size(); at += 64) {
    const qint16 *block = c.Coefficients.data() + at;
    int k = 1;
    for (quint64 rest = acNonzero(block); rest;) {
      int run = std::countr_zero(rest);
      k += run;
      rest >>= run + 1;
      for (; run > 15; run -= 16) ++counts[0xF0];
      ++counts[16 * run + categoryOf(valueBits(block[k++]))];
    }
    if (k < 64) ++counts[0x00];
  }
  if (interleaved) {
    const qint64 blocks = qint64(mcusAcross()) * c.H * mcusDown() * c.V;
    counts[0x00] += quint32(blocks - qint64(c.blocksWide) * c.blocksHigh);
  }
}

qint64 cJpeg::OptimizeHuffmanTables(const std::vector<std::vector<int>> &groups, JpegStatus &error) {
  std::vector<bool> interleaved(m_components.size());
  std::array<bool, 4> dcMarked{}, acMarked{};
  for (const auto &group : groups) {
    for (int i : group) {
      interleaved[i] = group.size() > 1;
      dcMarked[slotOf(i)] = acMarked[slotOf(i)] = true;
    }
  }
  jpeg::SymbolCounts counts{};
  qint64 bits = 0;
  const auto build = [&](jpeg::HuffmanTable &table, int largest, bool ac) {
    const jpeg::SymbolCounts saved = counts;
    jpeg::OptimalHuffmanTable(table, counts);
    if (auto e = jpeg::DeriveHuffmanCodes(table, largest)) {
      error = e;
      return false;
    }
    for (int s = 0; s < 256; ++s)
      if (saved[s]) bits += qint64(saved[s]) * (table.CodeLength[s] + (ac ? (s & 15) : s));
    return true;
  };
  for (int t = 0; t < 4; ++t) {
    if (dcMarked[t]) {
      for (size_t i = 0; i < m_components.size(); ++i) {
        if (slotOf(int(i)) != t) continue;
        if (interleaved[i])
          CountDCSymbolsInterleaved(m_components[i], counts);
        else
          CountDCSymbols(m_components[i], counts);
      }
      if (!build(m_dcTables[t], 11, false)) return 0;
    }
    if (acMarked[t]) {
      for (size_t i = 0; i < m_components.size(); ++i)
        if (slotOf(int(i)) == t) CountACSymbols(m_components[i], interleaved[i], counts);
      if (!build(m_acTables[t], 255, true)) return 0;
    }
  }
  return (bits + 7) / 8;
}

namespace {

// A Huffman table as the coder uses it: each symbol's code shifted past the
// category bits that follow it, and the length of both together.
struct SymbolCodes {
  std::array<quint32, 256> code{};
  std::array<quint8, 256> length{};

  SymbolCodes(const jpeg::HuffmanTable &table, bool ac) {
    for (int s = 0; s < 256; ++s) {
      if (table.CodeLength[s] == 0) continue;
      const int category = ac ? (s & 15) : s;
      if (category > 15) continue;  // never coded
      code[s] = quint32(table.Code[s]) << category;
      length[s] = quint8(table.CodeLength[s] + category);
    }
  }
};

// Codes one block; a symbol's code and its extra bits go out in one write.
inline void EncodeBlock(JpegWriter::BitSink &out, const qint16 *block, int &predictor, const SymbolCodes &dc,
                        const SymbolCodes &ac) {
  const quint32 dcBits = valueBits(block[0] - predictor);
  predictor = block[0];
  const int dcCategory = categoryOf(dcBits);
  out.WriteBits(dc.length[dcCategory], dc.code[dcCategory] | (dcBits >> 4));
  int k = 1;
  for (quint64 rest = acNonzero(block); rest;) {
    int run = std::countr_zero(rest);
    k += run;
    rest >>= run + 1;
    for (; run > 15; run -= 16) out.WriteBits(ac.length[0xF0], ac.code[0xF0]);
    const quint32 bits = valueBits(block[k++]);
    const int symbol = 16 * run + categoryOf(bits);
    out.WriteBits(ac.length[symbol], ac.code[symbol] | (bits >> 4));
  }
  if (k < 64) out.WriteBits(ac.length[0x00], ac.code[0x00]);
}

}  // namespace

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

void cJpeg::EncodeScanSingle(JpegWriter &out, int component) {
  WriteSOS(out, {component});
  out.ResetBitWriter();
  const JpegComponent &c = m_components[component];
  const SymbolCodes dc(m_dcTables[slotOf(component)], false), ac(m_acTables[slotOf(component)], true);
  int predictor = 0;
  {
    JpegWriter::BitSink bits(out);
    for (size_t at = 0; at < c.Coefficients.size(); at += 64)
      EncodeBlock(bits, c.Coefficients.data() + at, predictor, dc, ac);
  }
  out.FlushBits();
}

void cJpeg::EncodeScanInterleaved(JpegWriter &out, const std::vector<int> &group) {
  WriteSOS(out, group);
  out.ResetBitWriter();
  std::array<int, 4> predictors{};
  std::vector<SymbolCodes> dc, ac;
  for (int i : group) {
    dc.emplace_back(m_dcTables[slotOf(i)], false);
    ac.emplace_back(m_acTables[slotOf(i)], true);
  }
  static const qint16 kDummy[64] = {};
  const int across = mcusAcross(), down = mcusDown();
  {
    JpegWriter::BitSink bits(out);
    for (int my = 0; my < down; ++my) {
      for (int mx = 0; mx < across; ++mx) {
        for (size_t g = 0; g < group.size(); ++g) {
          const JpegComponent &c = m_components[group[g]];
          for (int v = 0; v < c.V; ++v) {
            for (int h = 0; h < c.H; ++h) {
              const int bx = mx * c.H + h, by = my * c.V + v;
              if (bx < c.blocksWide && by < c.blocksHigh) {
                EncodeBlock(bits, c.Coefficients.data() + (size_t(by) * c.blocksWide + bx) * 64,
                            predictors[g], dc[g], ac[g]);
              } else {
                // A block past the plane: its DC is the predictor, its AC all zero.
                qint16 dummy[64];
                std::copy(std::begin(kDummy), std::end(kDummy), dummy);
                dummy[0] = qint16(predictors[g]);
                EncodeBlock(bits, dummy, predictors[g], dc[g], ac[g]);
              }
            }
          }
        }
      }
    }
  }
  out.FlushBits();
}

void cJpeg::WriteScans(JpegWriter &out, const std::vector<std::vector<int>> &groups) {
  for (const auto &group : groups) {
    if (group.size() == 1)
      EncodeScanSingle(out, group[0]);
    else
      EncodeScanInterleaved(out, group);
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
  JpegStatus error;
  const qint64 estimate = OptimizeHuffmanTables(groups, error);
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
  WriteScans(out, groups);
  out.WriteMarker(kEOI);
  file = out.take();
  return std::nullopt;
}

JpegSaveResult cJpeg::SaveFile(const QString &fileName) {
  if (fileName.isEmpty()) return {1, std::nullopt};
  // Any entry of that name counts (hidden files, dangling links), but not a
  // folder: writing over a folder fails below.
  const QFileInfo info(fileName);
  if ((info.exists() && !info.isDir()) || info.isSymLink()) return {2, std::nullopt};

  QByteArray bytes;
  if (auto e = Encode(bytes)) return {0, e};
  // Written whole or not at all.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) {
    if (!info.dir().exists()) return {0, JpegError{76, QStringLiteral("Path not found")}};
    return {0, JpegError{75, QStringLiteral("Path/File access error")}};
  }
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return {0, JpegError{61, QStringLiteral("Disk full")}};
  }
  if (!file.commit()) return {0, JpegError{75, QStringLiteral("Path/File access error")}};
  return {0, std::nullopt};
}
