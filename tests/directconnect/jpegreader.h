/*
 * Read walks the file marker by marker and keeps the quantisation tables, Huffman tables and frame
 * layout that the next scan needs, so these must come before the scan that uses them. For each
 * scan it starts a BitReader just behind the scan header and has decodeBlock fill the component
 * planes. The reader's final position tells Read where to look for the next marker. Read stops at
 * the first error and returns what it has so far, so callers should look at the error text before
 * trusting the rest.
 */
#pragma once

// A small baseline JPEG reader for the tests: it lists the marker segments
// and decodes the entropy-coded scans back into quantised coefficients, so a
// test can compare every coefficient with the encoder's planes and see how
// the scans were grouped, without trusting the encoder's own tables.

#include <QByteArray>
#include <QString>

#include <array>
#include <map>
#include <vector>

namespace testjpeg {

struct Segment {
  quint8 marker = 0;
  QByteArray body;  // without the marker and the length field
};

// The block counts cover the component's own samples, without the blocks that only fill up an MCU.
// The first coefficient of a block is the full DC value, not the difference stored in the file.
struct Component {
  int id = 0, h = 1, v = 1, tq = 0;
  int blocksWide = 0, blocksHigh = 0;
  std::vector<qint16> coefficients;  // blocks in raster order, zig-zag order inside
};

struct Scan {
  std::vector<int> components;  // indices into Jpeg::components
  std::vector<int> dcSlots, acSlots;
};

struct Jpeg {
  QString error;  // empty when the whole file was read
  std::vector<Segment> segments;
  int width = 0, height = 0;
  std::vector<Component> components;
  std::vector<Scan> scans;
  // Indexed by table slot, with values in zig-zag order as they stand in the file. A slot the file
  // does not define stays zero.
  std::array<std::array<int, 64>, 4> q{};
  int dummyBlocksNotEmpty = 0;  // blocks past a plane that carried data
  int paddingBitsNotOnes = 0;   // scan ends filled with anything but 1-bits
  std::vector<quint8> markers() const {
    std::vector<quint8> m;
    for (const Segment &s : segments) m.push_back(s.marker);
    return m;
  }
};

namespace detail {

struct Huffman {
  bool present = false;
  // Canonical decoding: per length, the first code, the count and the first index into values.
  std::array<int, 17> firstCode{}, count{}, firstIndex{};
  std::vector<int> values;
};

// Codes of one length are consecutive, and the first code of the next length is the one after
// them, doubled. With no 1-bit codes, two of 2 bits and one of 3, the codes are 00, 01 and 100,
// and length 3 starts at code 4 and value index 2.
inline Huffman makeHuffman(const quint8 *bits, const quint8 *values, int n) {
  Huffman t;
  t.present = true;
  t.values.assign(values, values + n);
  int code = 0, k = 0;
  for (int l = 1; l <= 16; ++l) {
    t.firstCode[l] = code;
    t.count[l] = bits[l - 1];
    t.firstIndex[l] = k;
    code += bits[l - 1];
    k += bits[l - 1];
    code <<= 1;
  }
  return t;
}

class BitReader {
 public:
  // The reader keeps references to the data and the result, so both must outlive it.
  BitReader(const QByteArray &data, qsizetype pos, Jpeg &out) : m_data(data), m_pos(pos), m_out(out) {}
  qsizetype pos() const { return m_pos; }
  bool failed() const { return m_failed; }
  int bit() {
    if (m_left == 0) {
      if (m_pos >= m_data.size()) return fail();
      const quint8 b = quint8(m_data[m_pos]);
      // FF 00 stands for one data byte FF, so both bytes are consumed.
      if (b == 0xFF) {
        if (m_pos + 1 >= m_data.size()) return fail();
        if (quint8(m_data[m_pos + 1]) != 0x00) return fail();  // ran into a marker
        m_pos += 2;
      } else {
        ++m_pos;
      }
      m_byte = b;
      m_left = 8;
    }
    // Bits come out highest first. A byte is fetched only when a bit of it is needed, so pos()
    // never runs ahead of the data used.
    --m_left;
    return (m_byte >> m_left) & 1;
  }
  int bits(int n) {
    // Zero bits give 0. After a failure the missing bits read as 0, so callers must ask failed()
    // before using the value.
    int v = 0;
    for (int i = 0; i < n; ++i) v = (v << 1) | bit();
    return v;
  }
  int decode(const Huffman &t) {
    if (!t.present) return fail();
    int code = 0;
    for (int l = 1; l <= 16; ++l) {
      code = (code << 1) | bit();
      if (m_failed) return 0;
      // No lower bound is needed, because a code that did not match a shorter length is never
      // below the first code of the next. With the codes 00, 01 and 100, the bits 100 give 1, then
      // 2, which is not under the count of 2, then 4 - 4 = 0, which picks value index 2.
      if (code - t.firstCode[l] < t.count[l]) return t.values[t.firstIndex[l] + code - t.firstCode[l]];
    }
    return fail();
  }
  // The rest of the last byte must be 1-bits.
  void finish() {
    while (m_left > 0)
      if (!bit()) ++m_out.paddingBitsNotOnes;
  }

 private:
  int fail() {
    m_failed = true;
    return 0;
  }
  const QByteArray &m_data;
  qsizetype m_pos;
  Jpeg &m_out;
  quint8 m_byte = 0;
  int m_left = 0;
  bool m_failed = false;
};

inline int extend(int v, int s) {
  // The lower half of the s-bit values stands for negative numbers. For s = 3, 4 to 7 stay as they
  // are and 0 to 3 become -7 to -4.
  return s == 0 ? 0 : v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
}

// Decodes one block into `block`; false when the data ran out or was bad.
inline bool decodeBlock(BitReader &in, const Huffman &dc, const Huffman &ac, int &predictor, qint16 *block) {
  // 11 is the largest DC size in baseline JPEG with 8-bit samples.
  const int s = in.decode(dc);
  if (in.failed() || s > 11) return false;
  predictor += extend(in.bits(s), s);
  block[0] = qint16(predictor);
  for (int k = 1; k < 64;) {
    const int rs = in.decode(ac);
    if (in.failed()) return false;
    // The high four bits count the zeros to skip and the low four give the size of the next value,
    // so 0x32 skips three and reads two bits. 0xF0 skips sixteen, and other symbols with size 0
    // end the block. Skipped places are not written, so the caller must pass a zeroed block.
    const int r = rs >> 4, size = rs & 15;
    if (size == 0) {
      if (r != 15) break;
      k += 16;
      continue;
    }
    k += r;
    if (k > 63) return false;
    block[k++] = qint16(extend(in.bits(size), size));
  }
  // bits() does not report a failure itself, so data that ran out inside the last value shows up
  // here.
  return !in.failed();
}

}  // namespace detail

inline Jpeg Read(const QByteArray &file) {
  using namespace detail;
  Jpeg out;
  std::map<int, Huffman> dcTables, acTables;
  int hMax = 1, vMax = 1;
  auto u8 = [&](qsizetype i) { return int(quint8(file[i])); };
  auto u16 = [&](qsizetype i) { return (u8(i) << 8) | u8(i + 1); };
  if (file.size() < 4 || u8(0) != 0xFF || u8(1) != 0xD8) {
    out.error = "no SOI";
    return out;
  }
  out.segments.push_back({0xD8, {}});
  qsizetype pos = 2;
  while (pos + 1 < file.size()) {
    if (u8(pos) != 0xFF) {
      out.error = QString("no marker at %1").arg(pos);
      return out;
    }
    const quint8 marker = quint8(u8(pos + 1));
    pos += 2;
    if (marker == 0xD9) {
      out.segments.push_back({marker, {}});
      if (pos != file.size()) out.error = "bytes after EOI";
      return out;
    }
    if (pos + 2 > file.size()) break;
    const int length = u16(pos);
    // The length counts its own two bytes but not the marker.
    if (length < 2 || pos + length > file.size()) {
      out.error = "bad segment length";
      return out;
    }
    const QByteArray body = file.mid(pos + 2, length - 2);
    out.segments.push_back({marker, body});
    const auto *b = reinterpret_cast<const quint8 *>(body.constData());
    pos += length;
    if (marker == 0xDB) {
      for (int i = 0; i + 65 <= body.size(); i += 65)
        for (int k = 0; k < 64; ++k) out.q[b[i] & 3][k] = b[i + 1 + k];
    } else if (marker == 0xC4) {
      // One segment may hold several tables, each a class and slot byte, 16 counts and then as
      // many symbols as the counts add up to.
      for (int i = 0; i + 17 <= body.size();) {
        int n = 0;
        for (int k = 0; k < 16; ++k) n += b[i + 1 + k];
        if (i + 17 + n > body.size()) break;
        Huffman t = makeHuffman(b + i + 1, b + i + 17, n);
        ((b[i] >> 4) ? acTables : dcTables)[b[i] & 3] = t;
        i += 17 + n;
      }
    } else if (marker == 0xC0) {
      out.height = (b[1] << 8) | b[2];
      out.width = (b[3] << 8) | b[4];
      for (int c = 0; c < b[5]; ++c) {
        Component comp;
        comp.id = b[6 + 3 * c];
        comp.h = b[7 + 3 * c] >> 4;
        comp.v = b[7 + 3 * c] & 15;
        comp.tq = b[8 + 3 * c];
        hMax = std::max(hMax, comp.h);
        vMax = std::max(vMax, comp.v);
        out.components.push_back(comp);
      }
      // This needs a second loop because the block counts depend on hMax and vMax over all
      // components. For width 37 and hMax 2, a component with h = 1 has 19 samples and 3 blocks
      // across, and one with h = 2 has 37 samples and 5 blocks.
      for (Component &c : out.components) {
        const int xs = (out.width * c.h + hMax - 1) / hMax, ys = (out.height * c.v + vMax - 1) / vMax;
        c.blocksWide = (xs + 7) / 8;
        c.blocksHigh = (ys + 7) / 8;
        c.coefficients.assign(size_t(c.blocksWide) * c.blocksHigh * 64, 0);
      }
    } else if (marker == 0xDA) {
      Scan scan;
      for (int i = 0; i < b[0]; ++i) {
        int index = -1;
        for (size_t c = 0; c < out.components.size(); ++c)
          if (out.components[c].id == b[1 + 2 * i]) index = int(c);
        if (index < 0) {
          out.error = "scan names an unknown component";
          return out;
        }
        scan.components.push_back(index);
        scan.dcSlots.push_back(b[2 + 2 * i] >> 4);
        scan.acSlots.push_back(b[2 + 2 * i] & 15);
      }
      BitReader in(file, pos, out);
      // DC prediction starts from zero in each scan, separately for each component.
      std::vector<int> predictors(scan.components.size(), 0);
      qint16 scratch[64];
      auto block = [&](size_t k, int bx, int by) {
        Component &c = out.components[scan.components[k]];
        // A slot that was never defined yields an empty table here, and decoding with it fails.
        const Huffman &dc = dcTables[scan.dcSlots[k]], &ac = acTables[scan.acSlots[k]];
        if (bx < c.blocksWide && by < c.blocksHigh)
          return decodeBlock(in, dc, ac, predictors[k],
                             &c.coefficients[(size_t(by) * c.blocksWide + bx) * 64]);
        // Blocks past the plane must still be decoded to keep the bit position and the predictor
        // right. They count as empty when the DC value repeats the previous one and all AC values
        // are zero.
        std::fill(std::begin(scratch), std::end(scratch), 0);
        const int before = predictors[k];
        if (!decodeBlock(in, dc, ac, predictors[k], scratch)) return false;
        bool empty = predictors[k] == before;
        for (int i = 1; i < 64; ++i) empty = empty && scratch[i] == 0;
        if (!empty) ++out.dummyBlocksNotEmpty;
        return true;
      };
      bool ok = true;
      // A scan with one component holds just the blocks of its plane, row by row, without MCU
      // filling.
      if (scan.components.size() == 1) {
        const Component &c = out.components[scan.components[0]];
        for (int by = 0; ok && by < c.blocksHigh; ++by)
          for (int bx = 0; ok && bx < c.blocksWide; ++bx) ok = block(0, bx, by);
      } else {
        // Interleaved scans always hold whole MCUs. For width 37 and hMax 2 there are 3 across, so
        // luminance with h = 2 has 6 blocks in a row while its plane has 5, and the sixth goes to
        // scratch.
        const int across = (out.width + 8 * hMax - 1) / (8 * hMax),
                  down = (out.height + 8 * vMax - 1) / (8 * vMax);
        for (int my = 0; ok && my < down; ++my)
          for (int mx = 0; ok && mx < across; ++mx)
            for (size_t k = 0; ok && k < scan.components.size(); ++k) {
              const Component &c = out.components[scan.components[k]];
              for (int v = 0; ok && v < c.v; ++v)
                for (int h = 0; ok && h < c.h; ++h) ok = block(k, mx * c.h + h, my * c.v + v);
            }
      }
      if (!ok) {
        out.error = "entropy-coded data ended early or is bad";
        return out;
      }
      in.finish();
      pos = in.pos();
      out.scans.push_back(scan);
    }
  }
  out.error = "no EOI";
  return out;
}

}  // namespace testjpeg
