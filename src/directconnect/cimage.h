#pragma once

#include <QList>
#include <QtGlobal>

#include <array>
#include <memory>

// One colour table entry, in the byte order of a bitmap file.
struct RgbQuad {
  quint8 blue = 0;
  quint8 green = 0;
  quint8 red = 0;
  quint8 reserved = 0;
  bool operator==(const RgbQuad &o) const { return blue == o.blue && green == o.green && red == o.red; }
};

// A picture handed in from outside (a screen grab, a loaded file): rows
// top-down in one of the layouts below. Only read, never kept.
struct PictureView {
  enum class Layout {
    Mono,      // 1 bit, leftmost pixel in the high bit
    MonoLsb,   // 1 bit, leftmost pixel in the low bit
    Indexed4,  // leftmost pixel in the high nibble
    Indexed8,
    Rgb565,  // 16-bit words in machine order
    Rgb888,  // bytes R, G, B
    Bgr888,  // bytes B, G, R
    Xrgb32,  // 32-bit words 0xAARRGGBB in machine order, alpha ignored
  };
  Layout layout = Layout::Xrgb32;
  int width = 0;
  int height = 0;
  const uchar *bits = nullptr;
  qsizetype bytesPerLine = 0;
  // The colours of the indices for the palette layouts, 0xAARRGGBB.
  QList<quint32> colorTable;

  int bitsPerPixel() const;
  // The colour of a pixel as 0xRRGGBB; indices past the table are black.
  quint32 rgbAt(int x, int y) const;
};

// Raster operations of PaintHDC: the platform's ternary codes. Any code
// works; the pattern is the default white brush.
namespace RasterOp {
inline constexpr quint32 SrcCopy = 0x00CC0020;
inline constexpr quint32 SrcPaint = 0x00EE0086;
inline constexpr quint32 SrcAnd = 0x008800C6;
inline constexpr quint32 SrcInvert = 0x00660046;
inline constexpr quint32 SrcErase = 0x00440328;
inline constexpr quint32 NotSrcCopy = 0x00330008;
inline constexpr quint32 DstInvert = 0x00550009;
inline constexpr quint32 Blackness = 0x00000042;
inline constexpr quint32 Whiteness = 0x00FF0062;
}  // namespace RasterOp

// A device-independent bitmap of 1, 4, 8 or 24 bits per pixel in memory of
// its own: rows bottom-up, each padded to a multiple of 4 bytes, pixels of
// 24 bits stored blue, green, red. The image is its own drawing surface:
// hDC() is the image itself while it holds a bitmap, so that copying from
// and painting into it read like the platform calls they stand for.
class cImage {
 public:
  struct Header {
    qint32 size = 0;
    qint32 width = 0;
    qint32 height = 0;
    qint16 planes = 0;
    qint16 bitCount = 0;
    qint32 compression = 0;
    qint32 sizeImage = 0;
    qint32 xPelsPerMeter = 0;
    qint32 yPelsPerMeter = 0;
    qint32 clrUsed = 0;
    qint32 clrImportant = 0;
  };

  cImage() = default;
  ~cImage() { Cleanup(); }
  cImage(const cImage &) = delete;
  cImage &operator=(const cImage &) = delete;

  qint32 Width() const { return m_header.width; }
  qint32 Height() const { return m_header.height; }
  qint16 BitCount() const { return m_header.bitCount; }
  const cImage *hDC() const { return m_bits ? this : nullptr; }
  cImage *hDC() { return m_bits ? this : nullptr; }
  const uchar *DIBitsPtr() const { return m_bits.get(); }
  uchar *DIBitsPtr() { return m_bits.get(); }
  qint32 BytesPerScanLine() const;
  const Header &header() const { return m_header; }

  // Drops the current bitmap and makes a blank one (palette depths get the
  // grey table). False for another bit count, a size of zero, or a size
  // whose bytes do not fit in 31 bits; there is no bitmap afterwards.
  bool Create(int width, int height, int bitCount);
  // Makes the image the picture's size and copies it in. A bit count of 0
  // takes the picture's own depth, 16 and 32 bits becoming 24, copies a
  // palette picture's colours, and is written back.
  bool CopyStdPicture(const PictureView &picture, int &bitCount);
  // Makes the image width x height and copies that area of the source; a bit
  // count of 0 takes the depth that holds the source's colour table.
  bool CopyHDC(const cImage *source, int width, int height, int bitCount, int left, int top);
  // Copies the source's colour table; false when nothing came or fewer
  // entries went in than came.
  bool CopyPalletHDC(const cImage *source);
  // Draws the whole image into the target at (x, y).
  void PaintHDC(cImage *target, int x, int y, quint32 rasterOp) const;

  // New images; each comes back even when it could not be made (then it has
  // no bitmap), except Rotate, which has none for angles other than quarter
  // turns.
  std::unique_ptr<cImage> Greyscale() const;
  std::unique_ptr<cImage> Resample(int width, int height) const;
  std::unique_ptr<cImage> Mirror(bool vertical) const;
  std::unique_ptr<cImage> Rotate(int angle) const;

  // Colour table transfer of entries first .. first + count - 1 within the
  // 2^bits entries of a palette image; the number transferred comes back
  // (0 for a 24-bit image or one without a bitmap).
  int GetColorTable(int first, int count, RgbQuad *entries) const;
  int SetColorTable(int first, int count, const RgbQuad *entries);
  int colorCount() const;

  // Row y counted from the top, and single pixels: the stored value (an
  // index, or 0xRRGGBB at 24 bits) and the colour it shows as 0xRRGGBB.
  const uchar *scanLine(int y) const;
  uchar *scanLine(int y);
  quint32 pixelValue(int x, int y) const;
  void setPixelValue(int x, int y, quint32 value);
  quint32 pixelColor(int x, int y) const;

 private:
  void Cleanup();
  // Create, with the bitmap cleared or, when the caller writes every byte, not.
  bool Allocate(int width, int height, int bitCount, bool blank);
  // The platform's block transfer: the part of the rectangle that lies in
  // both images is converted to the target's format and combined.
  static void BitBlt(cImage &dst, int dx, int dy, int width, int height, const cImage &src, int sx, int sy,
                     quint32 rasterOp);
  std::unique_ptr<cImage> blankLike(int width, int height) const;

  Header m_header;
  std::array<RgbQuad, 256> m_colors{};
  std::unique_ptr<uchar[]> m_bits;
};
