/*
 * Keeps a bitmap of 1, 4, 8 or 24 bits per pixel in memory and converts, copies, scales, mirrors
 * and rotates it. Allocate sets up header, default colour table and pixel buffer, and everything
 * else depends on that buffer: without it the colour table counts as empty and copies do nothing.
 * Rows are stored bottom-up, and scanLine hides this so that callers count y from the top. Copies
 * between images go through BitBlt, which matches colours when depths or tables differ. The
 * transforms leave their source alone and return a new image, which can lack pixels when its
 * allocation failed.
 */
#include "directconnect/cimage.h"

#include "directconnect/boxscale.h"

#include <QtEndian>

#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

bool isPaletteDepth(int bits) {
  return bits == 1 || bits == 4 || bits == 8;
}

// Bytes in one row, padded to a multiple of four. At 1 bit, 32 pixels give 7 & ~3 = 4 bytes and 33
// give 8; at 24 bits, 5 pixels take 15 bytes and are padded to 16. The 64-bit type keeps 3 * width
// from overflowing for very wide images.
qint64 scanBytes(qint64 width, int bitCount) {
  switch (bitCount) {
    case 1:
      return ((width - 1) / 8 + 4) & ~qint64(3);
    case 4:
      return ((width - 1) / 2 + 4) & ~qint64(3);
    case 8:
      return (width + 3) & ~qint64(3);
    default:
      return (3 * width + 3) & ~qint64(3);
  }
}

// Packs to 0xRRGGBB, the form pixelValue gives for 24-bit pixels, so both can be fed to
// NearestColor.
quint32 rgbOf(const RgbQuad &q) {
  return (quint32(q.red) << 16) | (quint32(q.green) << 8) | q.blue;
}

// The top byte of `argb` is dropped.
RgbQuad quadOf(quint32 argb) {
  return {quint8(argb & 0xFF), quint8((argb >> 8) & 0xFF), quint8((argb >> 16) & 0xFF), 0};
}

// The platform's colour matching into a colour table: the entry nearest in
// RGB space, the first of equally near ones. Screens hold few colours, so a
// small cache answers most pixels.
class NearestColor {
 public:
  // Only the pointer to the table is kept: the table must outlive this object and stay unchanged,
  // or cached answers would no longer fit it.
  NearestColor(const RgbQuad *table, int count)
      : m_table(table), m_count(count), m_keys(kSlots, kEmpty), m_values(kSlots) {}

  // `rgb` must have a zero top byte. The product's top 12 bits choose one of the 4096 slots;
  // colours that share a slot simply replace each other, which costs a new search but never gives
  // a wrong index.
  quint32 index(quint32 rgb) {
    const quint32 slot = ((rgb * 2654435761u) >> 20) & (kSlots - 1);
    if (m_keys[slot] == rgb) return m_values[slot];
    const int r = int(rgb >> 16), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
    quint32 best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < m_count; ++i) {
      const int dr = r - m_table[i].red, dg = g - m_table[i].green, db = b - m_table[i].blue;
      const int d = dr * dr + dg * dg + db * db;
      // The strict comparison keeps the first of equally near entries. The largest distance, 3 *
      // 255 * 255 = 195075, fits an int easily.
      if (d < bestDistance) {
        bestDistance = d;
        best = quint32(i);
        if (d == 0) break;
      }
    }
    m_keys[slot] = rgb;
    m_values[slot] = best;
    return best;
  }

 private:
  static constexpr quint32 kSlots = 4096;
  // No 24-bit colour equals this key, so an unused slot cannot pass for a hit.
  static constexpr quint32 kEmpty = 0xFFFFFFFF;
  const RgbQuad *m_table;
  int m_count;
  std::vector<quint32> m_keys;
  std::vector<quint32> m_values;
};

// Ternary raster operation on stored pixel values: bit (4P + 2S + D) of the
// code's index byte is the result for those input bits. P is the white brush.
quint32 applyRop(quint32 rop, quint32 s, quint32 d, quint32 mask) {
  const quint32 index = (rop >> 16) & 0xFF;
  const quint32 p = mask;
  quint32 result = 0;
  // Each set bit of the index adds the pixels bits whose P, S and D match that combination. Index
  // 0x66 has bits 1, 2, 5 and 6 set: D without S or S without D, whatever P is, which makes S xor
  // D.
  for (int i = 0; i < 8; ++i) {
    if (!((index >> i) & 1)) continue;
    result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  // The complements above set bits beyond the pixel's depth; the mask removes them.
  return result & mask;
}

}  // namespace

int PictureView::bitsPerPixel() const {
  switch (layout) {
    case Layout::Mono:
    case Layout::MonoLsb:
      return 1;
    case Layout::Indexed4:
      return 4;
    case Layout::Indexed8:
      return 8;
    case Layout::Rgb565:
      return 16;
    case Layout::Rgb888:
    case Layout::Bgr888:
      return 24;
    case Layout::Xrgb32:
      return 32;
  }
  return 0;
}

// Gives 0xRRGGBB for every layout. Palette layouts only find `index` in the switch and look the
// colour up at the end; the others return directly. The coordinates are not checked, so the caller
// must stay inside the picture.
quint32 PictureView::rgbAt(int x, int y) const {
  const uchar *row = bits + y * bytesPerLine;
  quint32 index = 0;
  switch (layout) {
    case Layout::Mono:
      index = (row[x >> 3] >> (7 - (x & 7))) & 1;
      break;
    case Layout::MonoLsb:
      index = (row[x >> 3] >> (x & 7)) & 1;
      break;
    case Layout::Indexed4:
      index = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
      break;
    case Layout::Indexed8:
      index = row[x];
      break;
    case Layout::Rgb565: {
      quint16 w;
      // Copied rather than read through a cast pointer, since a row need not be aligned for 16-bit
      // access.
      std::memcpy(&w, row + 2 * x, 2);
      const quint32 r = (w >> 11) & 0x1F, g = (w >> 5) & 0x3F, b = w & 0x1F;
      // The top bits are repeated in the free low ones so that the full range is reached: 31
      // becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
      return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
    }
    case Layout::Rgb888:
      return (quint32(row[3 * x]) << 16) | (quint32(row[3 * x + 1]) << 8) | row[3 * x + 2];
    case Layout::Bgr888:
      return (quint32(row[3 * x + 2]) << 16) | (quint32(row[3 * x + 1]) << 8) | row[3 * x];
    case Layout::Xrgb32: {
      quint32 w;
      std::memcpy(&w, row + 4 * x, 4);
      return w & 0xFFFFFF;
    }
  }
  // An index past the end of the colour table reads as black.
  return index < quint32(colorTable.size()) ? (colorTable[index] & 0xFFFFFF) : 0;
}

qint32 cImage::BytesPerScanLine() const {
  return qint32(scanBytes(m_header.width, m_header.bitCount));
}

// Frees the pixels only. Header and colours keep their old values, but colorCount reports 0 from
// here on.
void cImage::Cleanup() {
  m_bits.reset();
}

int cImage::colorCount() const {
  return m_bits && isPaletteDepth(m_header.bitCount) ? 1 << m_header.bitCount : 0;
}

bool cImage::Create(int width, int height, int bitCount) {
  return Allocate(width, height, bitCount, true);
}

// The old pixels go first, so a failed call leaves the image without any. A refused depth or byte
// count leaves the old header in place; a size of zero or less is refused only after the new
// header and colours are set.
bool cImage::Allocate(int width, int height, int bitCount, bool blank) {
  Cleanup();
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return false;
  const qint64 bytes = scanBytes(width, bitCount) * height;
  // The header's image size must hold the byte count.
  if (bytes > std::numeric_limits<qint32>::max() || bytes < std::numeric_limits<qint32>::min()) return false;
  m_header = Header{};
  m_header.size = 40;
  m_header.width = width;
  m_header.height = height;
  m_header.planes = 1;
  m_header.bitCount = qint16(bitCount);
  m_header.sizeImage = qint32(bytes);
  if (isPaletteDepth(bitCount)) {
    // The default table is an even grey ramp from black to white: at 4 bits n is 15 and the
    // entries are 0, 17, 34 up to 255; at 8 bits each entry equals its index. Greyscale depends on
    // this.
    const int n = (1 << bitCount) - 1;
    for (int i = 0; i <= n; ++i) {
      const quint8 v = quint8(i * 255 / n);
      m_colors[i].red = m_colors[i].green = m_colors[i].blue = v;
    }
  }
  if (width <= 0 || height <= 0) return false;
  // The trailing parentheses zero the buffer. Being nothrow, a failed allocation gives null and is
  // reported as false.
  m_bits.reset(blank ? new (std::nothrow) uchar[size_t(bytes)]() : new (std::nothrow) uchar[size_t(bytes)]);
  return m_bits != nullptr;
}

// Copies what exists from `first` on and returns how many that was: asking for 10 entries from 250
// in a table of 256 gives 6. Without pixels, or at 24 bits, it is 0.
int cImage::GetColorTable(int first, int count, RgbQuad *entries) const {
  const int n = std::min(count, colorCount() - first);
  if (first < 0 || n <= 0) return 0;
  std::copy_n(m_colors.begin() + first, n, entries);
  return n;
}

// Clips as GetColorTable does. Colours can therefore be set only after Create has succeeded, which
// also keeps them from being overwritten by its greys.
int cImage::SetColorTable(int first, int count, const RgbQuad *entries) {
  const int n = std::min(count, colorCount() - first);
  if (first < 0 || n <= 0) return 0;
  std::copy_n(entries, n, m_colors.begin() + first);
  return n;
}

// Row 0 is the top of the picture but the last in memory: with a height of 3 it starts two rows
// into the buffer. Neither `y` nor the buffer is checked.
const uchar *cImage::scanLine(int y) const {
  return m_bits.get() + qint64(m_header.height - 1 - y) * BytesPerScanLine();
}

uchar *cImage::scanLine(int y) {
  return m_bits.get() + qint64(m_header.height - 1 - y) * BytesPerScanLine();
}

// The stored value: a table index at palette depths, 0xRRGGBB at 24 bits, where memory holds blue
// first. pixelColor turns either into a colour.
quint32 cImage::pixelValue(int x, int y) const {
  const uchar *row = scanLine(y);
  switch (m_header.bitCount) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 8:
      return row[x];
    default:
      return (quint32(row[3 * x + 2]) << 16) | (quint32(row[3 * x + 1]) << 8) | row[3 * x];
  }
}

// Below 8 bits several pixels share a byte, so the neighbours' bits are read and put back. Bits of
// `value` beyond the depth are dropped.
void cImage::setPixelValue(int x, int y, quint32 value) {
  uchar *row = scanLine(y);
  switch (m_header.bitCount) {
    case 1: {
      const uchar bit = uchar(0x80 >> (x & 7));
      row[x >> 3] = (value & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
      break;
    }
    case 4: {
      uchar &b = row[x >> 1];
      b = (x & 1) ? uchar((b & 0xF0) | (value & 0x0F)) : uchar((b & 0x0F) | ((value & 0x0F) << 4));
      break;
    }
    case 8:
      row[x] = uchar(value);
      break;
    default:
      row[3 * x] = uchar(value);
      row[3 * x + 1] = uchar(value >> 8);
      row[3 * x + 2] = uchar(value >> 16);
  }
}

quint32 cImage::pixelColor(int x, int y) const {
  const quint32 v = pixelValue(x, y);
  return m_header.bitCount == 24 ? v : rgbOf(m_colors[v]);
}

void cImage::BitBlt(cImage &dst, int dx, int dy, int width, int height, const cImage &src, int sx, int sy,
                    quint32 rasterOp) {
  if (!dst.m_bits || !src.m_bits) return;
  if (&dst == &src) {
    // Read from a snapshot so that overlapping areas copy as they were.
    cImage copy;
    // The copy is a different object, so the call below takes the normal path and does not come
    // back here.
    if (!copy.Create(src.Width(), src.Height(), src.BitCount())) return;
    // Create gave the copy a grey table; the real colours are needed for its indices to mean the
    // same as in the source.
    copy.m_colors = src.m_colors;
    std::memcpy(copy.m_bits.get(), src.m_bits.get(), size_t(src.m_header.sizeImage));
    BitBlt(dst, dx, dy, width, height, copy, sx, sy, rasterOp);
    return;
  }
  // Keep the part that lies inside both images.
  if (sx < 0) {
    // The cut on one side moves the start on the other: sx = -5, dx = 0 and width 20 become sx =
    // 0, dx = 5 and width 15. If the cuts leave no overlap, the width or height ends at zero or
    // below and nothing is drawn.
    dx -= sx;
    width += sx;
    sx = 0;
  }
  if (sy < 0) {
    dy -= sy;
    height += sy;
    sy = 0;
  }
  if (dx < 0) {
    sx -= dx;
    width += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    height += dy;
    dy = 0;
  }
  width = std::min({width, src.Width() - sx, dst.Width() - dx});
  height = std::min({height, src.Height() - sy, dst.Height() - dy});
  if (width <= 0 || height <= 0) return;

  const int dbits = dst.BitCount(), sbits = src.BitCount();
  // Whole bytes can be copied when the stored values mean the same on both sides: at 24 bits, or
  // at 8 bits with identical tables. Pixels of 1 and 4 bits go the slow way, as an area may start
  // in the middle of a byte.
  if (rasterOp == RasterOp::SrcCopy && dbits == sbits &&
      (dbits == 24 ||
       (dbits == 8 && std::equal(src.m_colors.begin(), src.m_colors.end(), dst.m_colors.begin())))) {
    const size_t bytes = size_t(width) * (dbits / 8);
    const int step = dbits / 8;
    for (int y = 0; y < height; ++y)
      std::memcpy(dst.scanLine(dy + y) + dx * step, src.scanLine(sy + y) + sx * step, bytes);
    return;
  }

  // Source values to target values: a table for palette sources, colour
  // matching or plain colours for 24-bit ones.
  const quint32 mask = dbits == 24 ? 0xFFFFFF : (1u << dbits) - 1;
  NearestColor nearest(dst.m_colors.data(), dst.colorCount());
  std::vector<quint32> lookup;
  // Each palette colour is matched once here instead of once per pixel.
  if (sbits != 24) {
    lookup.resize(src.colorCount());
    for (size_t i = 0; i < lookup.size(); ++i) {
      const quint32 rgb = rgbOf(src.m_colors[i]);
      lookup[i] = dbits == 24 ? rgb : nearest.index(rgb);
    }
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const quint32 sv = src.pixelValue(sx + x, sy + y);
      const quint32 s = sbits != 24 ? lookup[sv] : dbits == 24 ? sv : nearest.index(sv);
      // At palette depths the raster operation combines table indices, not colours. A plain copy
      // has no need to read the target.
      const quint32 v =
          rasterOp == RasterOp::SrcCopy ? s : applyRop(rasterOp, s, dst.pixelValue(dx + x, dy + y), mask);
      dst.setPixelValue(dx + x, dy + y, v);
    }
  }
}

// `bitCount` goes both ways: 0 asks for the depth that suits the picture, and the chosen depth is
// written back, even when the call then fails.
bool cImage::CopyStdPicture(const PictureView &picture, int &bitCount) {
  const int depth = picture.bitsPerPixel();
  const bool automatic = bitCount == 0;
  if (automatic) bitCount = (depth == 16 || depth == 32) ? 24 : depth;
  // Every byte of a 24-bit bitmap is written below, so it is not cleared first.
  if (!Allocate(picture.width, picture.height, bitCount, bitCount != 24)) return false;
  if (!picture.bits) {
    Cleanup();  // a picture without pixels leaves no bitmap, as one of size 0 does
    return false;
  }
  const int w = picture.width, h = picture.height;

  if (bitCount == 24) {
    const size_t padding = size_t(BytesPerScanLine()) - size_t(w) * 3;
    for (int y = 0; y < h; ++y) {
      uchar *out = scanLine(y);
      const uchar *in = picture.bits + y * picture.bytesPerLine;
      // The buffer was not cleared, so the padding of up to three bytes has to be zeroed here.
      std::memset(out + size_t(w) * 3, 0, padding);
      if (picture.layout == PictureView::Layout::Bgr888) {
        std::memcpy(out, in, size_t(w) * 3);
      } else if (picture.layout == PictureView::Layout::Xrgb32) {  // a screen grab
        int x = 0;
        for (; x + 4 <= w; x += 4, out += 12, in += 16) {  // four pixels make three words
          quint32 p[4];
          std::memcpy(p, in, 16);
          // Shifting p[1] by 24 keeps only its blue byte, whose green and red open the next word;
          // the unused top bytes fall out on the way. Sixteen bytes read become twelve written,
          // low byte first on any machine.
          qToLittleEndian((p[0] & 0xFFFFFFu) | (p[1] << 24), out);
          qToLittleEndian(((p[1] >> 8) & 0xFFFFu) | (p[2] << 16), out + 4);
          qToLittleEndian(((p[2] >> 16) & 0xFFu) | (p[3] << 8), out + 8);
        }
        // The pixels left when the width is no multiple of four: of 10, two groups of four are
        // done above and two remain.
        for (; x < w; ++x, out += 3, in += 4) {
          quint32 argb;
          std::memcpy(&argb, in, 4);
          out[0] = uchar(argb);
          out[1] = uchar(argb >> 8);
          out[2] = uchar(argb >> 16);
        }
      } else {
        for (int x = 0; x < w; ++x, out += 3) {
          const quint32 rgb = picture.rgbAt(x, y);
          out[0] = uchar(rgb);
          out[1] = uchar(rgb >> 8);
          out[2] = uchar(rgb >> 16);
        }
      }
    }
    return true;
  }

  // A palette picture copied at its own depth keeps its colours and indices;
  // everything else is matched against the image's table.
  const bool palette = depth <= 8;
  if (automatic && palette) {
    // A picture table shorter than the image's leaves the remaining entries at the greys from
    // Allocate.
    const int n = std::min<int>(int(picture.colorTable.size()), colorCount());
    for (int i = 0; i < n; ++i) m_colors[i] = quadOf(picture.colorTable[i]);
  }
  // Indices are copied instead of matched, so two entries of the same colour stay distinct.
  if (automatic && palette && depth == bitCount) {
    for (int y = 0; y < h; ++y) {
      const uchar *row = picture.bits + y * picture.bytesPerLine;
      for (int x = 0; x < w; ++x) {
        quint32 index = 0;
        switch (picture.layout) {
          case PictureView::Layout::Mono:
            index = (row[x >> 3] >> (7 - (x & 7))) & 1;
            break;
          case PictureView::Layout::MonoLsb:
            index = (row[x >> 3] >> (x & 7)) & 1;
            break;
          case PictureView::Layout::Indexed4:
            index = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
            break;
          // Only Indexed8 arrives here, since deeper layouts are no palette pictures.
          default:
            index = row[x];
        }
        setPixelValue(x, y, index);
      }
    }
    return true;
  }
  // Reached only when the caller named a palette depth, so the table is still the grey ramp and
  // colours turn into greys.
  NearestColor nearest(m_colors.data(), colorCount());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) setPixelValue(x, y, nearest.index(picture.rgbAt(x, y)));
  return true;
}

bool cImage::CopyHDC(const cImage *source, int width, int height, int bitCount, int left, int top) {
  std::array<RgbQuad, 256> table{};
  int n = 0;
  if (bitCount == 0) {
    // The table is fetched first because its length decides the depth: 2 entries give 1 bit, 16
    // give 4, 256 give 8, and none give 24.
    n = source ? source->GetColorTable(0, 256, table.data()) : 0;
    bitCount = n <= 0 ? 24 : n <= 2 ? 1 : n <= 16 ? 4 : 8;
  }
  if (!Create(width, height, bitCount)) return false;
  if (n > 0) SetColorTable(0, n, table.data());
  // BitBlt clips to the source, and whatever it does not reach stays zero. Without a source the
  // result is a blank bitmap, and that counts as success.
  if (source) BitBlt(*this, 0, 0, width, height, *source, left, top, RasterOp::SrcCopy);
  return true;
}

bool cImage::CopyPalletHDC(const cImage *source) {
  if (!source) return false;
  std::array<RgbQuad, 256> table{};
  // Asks for no more entries than this image's depth can hold. A 24-bit image has no table to
  // fill, so the call ends in false.
  const int n = source->GetColorTable(0, m_header.bitCount >= 8 ? 256 : 1 << m_header.bitCount, table.data());
  if (n <= 0) return false;
  return SetColorTable(0, n, table.data()) == n;
}

void cImage::PaintHDC(cImage *target, int x, int y, quint32 rasterOp) const {
  if (!target || !m_bits) return;
  BitBlt(*target, x, y, Width(), Height(), *this, 0, 0, rasterOp);
}

// Never returns null, but the image has no pixels if Create failed; the callers test m_bits for
// that. The colours come after Create because they cannot be set earlier.
std::unique_ptr<cImage> cImage::blankLike(int width, int height) const {
  auto image = std::make_unique<cImage>();
  image->Create(width, height, BitCount());
  if (BitCount() != 24) image->CopyPalletHDC(hDC());
  return image;
}

// The new image keeps its grey ramp, so matching in BitBlt picks the nearest grey, which is about
// the mean of the three channels: pure red becomes 85.
std::unique_ptr<cImage> cImage::Greyscale() const {
  auto image = std::make_unique<cImage>();
  if (image->Create(Width(), Height(), 8) && m_bits)
    BitBlt(*image, 0, 0, Width(), Height(), *this, 0, 0, RasterOp::SrcCopy);
  return image;
}

std::unique_ptr<cImage> cImage::Resample(int width, int height) const {
  auto image = blankLike(width, height);
  if (!image->m_bits || !m_bits) return image;
  if (width == Width() && height == Height()) {
    BitBlt(*image, 0, 0, width, height, *this, 0, 0, RasterOp::SrcCopy);
    return image;
  }
  if (BitCount() == 24) {
    // The top row lies last in memory, hence the negative strides: the scaler starts there and
    // walks back through the buffer.
    ScaleArea3(scanLine(0), -qsizetype(BytesPerScanLine()), Width(), Height(), image->scanLine(0),
               -qsizetype(image->BytesPerScanLine()), width, height);
    return image;
  }
  // Palette images are averaged in colour, then matched to the table again.
  cImage colours, scaled;
  // Averaging indices would give unrelated colours, so the work is done on 24-bit copies. If one
  // cannot be allocated, the image is returned blank.
  if (!colours.Create(Width(), Height(), 24) || !scaled.Create(width, height, 24)) return image;
  BitBlt(colours, 0, 0, Width(), Height(), *this, 0, 0, RasterOp::SrcCopy);
  ScaleArea3(colours.scanLine(0), -qsizetype(colours.BytesPerScanLine()), Width(), Height(),
             scaled.scanLine(0), -qsizetype(scaled.BytesPerScanLine()), width, height);
  BitBlt(*image, 0, 0, width, height, scaled, 0, 0, RasterOp::SrcCopy);
  return image;
}

std::unique_ptr<cImage> cImage::Mirror(bool vertical) const {
  const int w = Width(), h = Height();
  auto image = blankLike(w, h);
  if (!image->m_bits || !m_bits) return image;
  // Raw values can be moved because blankLike gave the image the same depth and colours. In a row
  // of 4, pixel 0 goes to 3.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image->setPixelValue(vertical ? x : w - 1 - x, vertical ? h - 1 - y : y, pixelValue(x, y));
  return image;
}

std::unique_ptr<cImage> cImage::Rotate(int angle) const {
  // The remainder keeps the sign of the angle, so -90 becomes 270 and 450 becomes 90. Any other
  // turn, 0 and 360 included, returns null.
  int a = angle % 360;
  if (a < 0) a += 360;
  if (a != 90 && a != 180 && a != 270) return nullptr;
  const int w = Width(), h = Height();
  auto image = a == 180 ? blankLike(w, h) : blankLike(h, w);
  if (!image->m_bits || !m_bits) return image;
  // Width and height are swapped for quarter turns. With w = 4 and h = 2, a turn of 90 takes the
  // top right pixel (3, 0) to (0, 0), and one of 270 takes (0, 0) to (1, 0).
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const quint32 v = pixelValue(x, y);
      // y grows downwards: 90 is a quarter turn counter-clockwise.
      if (a == 90)
        image->setPixelValue(y, w - 1 - x, v);
      else if (a == 180)
        image->setPixelValue(w - 1 - x, h - 1 - y, v);
      else
        image->setPixelValue(h - 1 - y, x, v);
    }
  }
  return image;
}
