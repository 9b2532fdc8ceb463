/*
 * Exercises cImage, a bitmap of 1, 4, 8 or 24 bits per pixel, from creation through copying,
 * painting, scaling and turning. The usual path is that imageOf builds a picture from literal rows
 * of colours, the operation under test runs, and colours reads the result back into rows, so a
 * whole picture is compared in one step. The CopyStdPicture tests start from raw bytes behind a
 * PictureView instead, because byte order, bit order and row length are what matter there. Handles
 * from hDC() are borrowed, so the image they come from has to outlive the call that uses them.
 */
#include "directconnect/cimage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A picture given as rows of 0xRRGGBB values.
using Rows = std::vector<std::vector<quint32>>;

// Needs at least one row, and all rows as long as the first, since the width is taken from
// rows[0]. Pixels are set at 24 bits and then painted into the wanted depth, so a low-depth result
// holds the nearest table colours and not the given ones: at 4 bits 0x808080 turns into 0x888888,
// as 128 lies nearer to 8 * 17 = 136 than to 7 * 17 = 119.
std::unique_ptr<cImage> imageOf(const Rows &rows, int bits = 24) {
  auto image = std::make_unique<cImage>();
  const int h = int(rows.size()), w = int(rows[0].size());
  // EXPECT and not ASSERT, because googletest's fatal assertions can only be used in functions
  // returning void.
  EXPECT_TRUE(image->Create(w, h, 24));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image->setPixelValue(x, y, rows[y][x]);
  if (bits == 24) return image;
  auto out = std::make_unique<cImage>();
  EXPECT_TRUE(out->Create(w, h, bits));
  image->PaintHDC(out.get(), 0, 0, RasterOp::SrcCopy);
  return out;
}

// Goes through pixelColor, so palette images compare by the colour shown and not by the stored
// index. Row 0 is the top of the picture, whatever the order in memory.
Rows colours(const cImage &image) {
  Rows rows(image.Height(), std::vector<quint32>(image.Width()));
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) rows[y][x] = image.pixelColor(x, y);
  return rows;
}

TEST(ImageBytesPerScanLine, RowsArePaddedToFourBytes) {
  struct Case {
    int bits, width, expected;
  };
  // The expected length is width * bits rounded up to a multiple of 32 bits. Five pixels of 24
  // bits are 120 bits, rounded to 128, or 16 bytes; 33 pixels of 1 bit need a second group of 32,
  // so 8 bytes. At width 0 the expected value depends on the depth: 4 for 1 and 4 bits, 0 for 8
  // and 24.
  const Case cases[] = {{24, 1, 4}, {24, 2, 8}, {24, 3, 12}, {24, 4, 12}, {24, 5, 16}, {1, 1, 4},
                        {1, 32, 4}, {1, 33, 8}, {4, 1, 4},   {4, 8, 4},   {4, 9, 8},   {8, 5, 8},
                        {8, 4, 4},  {1, 0, 4},  {4, 0, 4},   {8, 0, 0},   {24, 0, 0}};
  for (const Case &c : cases) {
    cImage image;
    // The result is left unchecked because a width of 0 makes no 24-bit bitmap, yet the row length
    // must still be answered.
    image.Create(c.width, 1, c.bits);
    EXPECT_EQ(image.BytesPerScanLine(), c.expected) << c.bits << " bits, width " << c.width;
  }
}

TEST(ImageCreate, SupportedDepthsOnly) {
  for (int bits : {1, 4, 8, 24}) {
    cImage image;
    ASSERT_TRUE(image.Create(10, 3, bits)) << bits;
    EXPECT_NE(image.hDC(), nullptr);
    EXPECT_NE(image.DIBitsPtr(), nullptr);
    EXPECT_EQ(image.BitCount(), bits);
    EXPECT_EQ(image.header().size, 40);
    EXPECT_EQ(image.header().planes, 1);
    // Three rows with their padding: at 24 bits, 10 pixels take 30 bytes, padded to 32, so the
    // image size is 96.
    EXPECT_EQ(image.header().sizeImage, image.BytesPerScanLine() * 3);
  }
  for (int bits : {0, 2, 16, 32}) {
    cImage image;
    // Starts from a live bitmap, so the null handles below show that the refused Create let go of
    // it. The width staying 5 and not becoming 7 shows that the depth is rejected before the new
    // size is stored.
    ASSERT_TRUE(image.Create(5, 5, 8));
    EXPECT_FALSE(image.Create(7, 7, bits)) << bits;
    EXPECT_EQ(image.hDC(), nullptr);
    EXPECT_EQ(image.DIBitsPtr(), nullptr);
    EXPECT_EQ(image.Width(), 5) << "the header keeps its values";
  }
}

TEST(ImageCreate, EmptyOrHugeSizesMakeNoBitmap) {
  // The last width passes a plain range check on its pixels: 715827882 * 3 = 2147483646 still fits
  // a 32-bit int, but rounding the row up to four bytes gives 2147483648, one too many. The 100000
  // square needs 300000 bytes a row and 30000000000 in all.
  const std::vector<std::pair<int, int>> sizes = {
      {0, 10}, {10, 0}, {-3, 4}, {100000, 100000}, {715827882, 1}};
  for (auto [w, h] : sizes) {
    cImage image;
    EXPECT_FALSE(image.Create(w, h, 24)) << w << "x" << h;
    EXPECT_EQ(image.hDC(), nullptr);
  }
}

// The default table spreads its n entries evenly from black to white, entry i being i * 255 / (n -
// 1): steps of 255 at 1 bit, 17 at 4 bits and 1 at 8 bits.
TEST(ImageCreate, PaletteDepthsGetGreyTables) {
  struct Case {
    int bits;
    std::vector<int> greys;
  };
  std::vector<int> all(256);
  for (int i = 0; i < 256; ++i) all[i] = i;
  const Case cases[] = {{1, {0, 255}},
                        {4, {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255}},
                        {8, all}};
  for (const Case &c : cases) {
    cImage image;
    ASSERT_TRUE(image.Create(3, 3, c.bits));
    ASSERT_EQ(image.colorCount(), int(c.greys.size()));
    std::vector<RgbQuad> table(c.greys.size());
    // Asks for 256 entries at all depths while the buffer holds just colorCount() of them, so the
    // call must cut the request to the table's size. At 1 bit it may write 2 entries; more would
    // run past the vector.
    EXPECT_EQ(image.GetColorTable(0, 256, table.data()), int(c.greys.size()));
    for (size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(table[i].red, c.greys[i]);
      EXPECT_EQ(table[i].green, c.greys[i]);
      EXPECT_EQ(table[i].blue, c.greys[i]);
    }
  }
  cImage colour;
  ASSERT_TRUE(colour.Create(3, 3, 24));
  RgbQuad q;
  // A 24-bit image has no table, so zero entries are reported and q is not looked at.
  EXPECT_EQ(colour.GetColorTable(0, 1, &q), 0);
}

TEST(ImagePixels, RowsAreStoredBottomUpInBlueGreenRedOrder) {
  auto image = imageOf({{0x112233, 0x445566}, {0x778899, 0xAABBCC}});
  const uchar *bits = image->DIBitsPtr();
  // The bottom row comes first in memory.
  EXPECT_EQ(bits[0], 0x99);
  EXPECT_EQ(bits[1], 0x88);
  EXPECT_EQ(bits[2], 0x77);
  // Two pixels take 6 bytes, padded to 8, so byte 8 starts the second row in memory. That is the
  // top row of the picture, and its first byte is the blue part of 0x112233.
  EXPECT_EQ(bits[8], 0x33);
  EXPECT_EQ(image->pixelColor(1, 0), 0x445566u);
}

// ---- CopyStdPicture ----

struct PictureCase {
  const char *name;
  PictureView::Layout layout;
  std::vector<uchar> bytes;  // two rows
  // Distance in bytes from one row to the next, padding included.
  int bytesPerLine;
  QList<quint32> table;
  // 0 leaves the choice of depth to the call. The argument is passed by reference, and what it
  // holds afterwards is compared with bitCountOut.
  int bitCountIn;
  bool ok;
  int bitCountOut;
  // Left empty in the refused case, where the pixels are not compared.
  Rows expected;  // 2 x 2 colours
};

class ImageCopyStdPicture : public ::testing::TestWithParam<PictureCase> {};

// Runs one table row through CopyStdPicture. The view points straight into the bytes of the
// parameter, which stay alive for the whole test.
TEST_P(ImageCopyStdPicture, TakesTheDepthAndColours) {
  const PictureCase &c = GetParam();
  PictureView view;
  view.layout = c.layout;
  view.width = 2;
  view.height = 2;
  view.bits = c.bytes.data();
  view.bytesPerLine = c.bytesPerLine;
  view.colorTable = c.table;
  cImage image;
  int bits = c.bitCountIn;
  ASSERT_EQ(image.CopyStdPicture(view, bits), c.ok);
  EXPECT_EQ(bits, c.bitCountOut);
  // A refused copy ends here; until then just the result and the depth argument, which must keep
  // its value, have been checked.
  if (!c.ok) return;
  EXPECT_EQ(image.BitCount(), c.bitCountOut);
  EXPECT_EQ(colours(image), c.expected);
}

// Colours have 0xFF in the top byte, which the expected 24-bit values leave out. There are five
// entries, so index 9 in the indexed8_as_24 case lies past the end and is expected to show as
// black.
const QList<quint32> kPalette = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF123456};

// How a byte splits into pixels differs by layout. Indexed4 takes the high half first, so 0x12 is
// index 1, then 2. Mono takes the top bit first, so 0x80 is index 1, then 0, while MonoLsb takes
// the lowest bit first and needs 0x01 for the same. The nearest grey is the mean of the channels:
// pure red gives 255 / 3 = 85 = 0x55, and bytes 10, 20, 30 give 20 = 0x14. The names become test
// names, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageCopyStdPicture,
    ::testing::Values(
        // A 32-bit screen grab with automatic depth becomes a 24-bit image.
        PictureCase{
            "xrgb32_automatic",
            PictureView::Layout::Xrgb32,
            {0x33, 0x22, 0x11, 0xFF, 0x66, 0x55, 0x44, 0xFF, 0x99, 0x88, 0x77, 0xFF, 0xCC, 0xBB, 0xAA, 0x00},
            8,
            {},
            0,
            true,
            24,
            {{0x112233, 0x445566}, {0x778899, 0xAABBCC}}},
        PictureCase{
            "xrgb32_asked_32", PictureView::Layout::Xrgb32, std::vector<uchar>(16), 8, {}, 32, false, 32, {}},
        // 16 bits: 0xF800 is pure red, 0x07E0 green, 0x001F blue, 0xFFFF white.
        PictureCase{"rgb565_automatic",
                    PictureView::Layout::Rgb565,
                    {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF},
                    4,
                    {},
                    0,
                    true,
                    24,
                    {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}}},
        PictureCase{"rgb888_automatic",
                    PictureView::Layout::Rgb888,
                    {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0},
                    8,
                    {},
                    0,
                    true,
                    24,
                    {{0x010203, 0x040506}, {0x070809, 0x0A0B0C}}},
        // A palette picture keeps its own colours and indices.
        PictureCase{"indexed8_automatic",
                    PictureView::Layout::Indexed8,
                    {1, 2, 0, 0, 3, 4, 0, 0},
                    4,
                    kPalette,
                    0,
                    true,
                    8,
                    {{0xFF0000, 0x00FF00}, {0x0000FF, 0x123456}}},
        PictureCase{"indexed4_automatic",
                    PictureView::Layout::Indexed4,
                    {0x12, 0, 0, 0, 0x34, 0, 0, 0},
                    4,
                    kPalette,
                    0,
                    true,
                    4,
                    {{0xFF0000, 0x00FF00}, {0x0000FF, 0x123456}}},
        PictureCase{"mono_automatic",
                    PictureView::Layout::Mono,
                    {0x80, 0, 0, 0, 0x40, 0, 0, 0},
                    4,
                    {0xFFFFFF00, 0xFF0000FF},
                    0,
                    true,
                    1,
                    {{0x0000FF, 0xFFFF00}, {0xFFFF00, 0x0000FF}}},
        PictureCase{"mono_lsb_automatic",
                    PictureView::Layout::MonoLsb,
                    {0x01, 0, 0, 0, 0x02, 0, 0, 0},
                    4,
                    {0xFF000000, 0xFFFFFFFF},
                    0,
                    true,
                    1,
                    {{0xFFFFFF, 0x000000}, {0x000000, 0xFFFFFF}}},
        // Asked for 24 bits, a palette picture shows its colours.
        PictureCase{"indexed8_as_24",
                    PictureView::Layout::Indexed8,
                    {1, 2, 0, 0, 3, 9, 0, 0},
                    4,
                    kPalette,
                    24,
                    true,
                    24,
                    {{0xFF0000, 0x00FF00}, {0x0000FF, 0x000000}}},
        // Asked for 8 bits, colours are matched to the nearest grey.
        PictureCase{"xrgb32_as_8",
                    PictureView::Layout::Xrgb32,
                    {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 10, 20, 30, 0},
                    8,
                    {},
                    8,
                    true,
                    8,
                    {{0x000000, 0xFFFFFF}, {0x555555, 0x141414}}}),
    [](const auto &info) { return std::string(info.param.name); });

// The whole bitmap is written, row padding as zeros, even in memory that
// held something else just before.
TEST(ImageCopyStdPicture, WritesEveryByteOfA24BitBitmap) {
  const int w = 5, h = 3;  // 15 bytes of pixels and 1 of padding a row
  for (PictureView::Layout layout :
       {PictureView::Layout::Xrgb32, PictureView::Layout::Bgr888, PictureView::Layout::Rgb888}) {
    SCOPED_TRACE(int(layout));
    const int bpp = layout == PictureView::Layout::Xrgb32 ? 4 : 3;
    std::vector<uchar> bytes(size_t(w) * h * bpp);
    // Neighbouring bytes differ (1, 8, 15, 22 and so on, wrapping at 256), so swapped channels or
    // a shifted row would change the colours.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uchar(i * 7 + 1);
    PictureView view;
    view.layout = layout;
    view.width = w;
    view.height = h;
    view.bits = bytes.data();
    // The source rows carry no padding, 15 or 20 bytes here, so the copy has to step by this
    // length and not by its own 16.
    view.bytesPerLine = w * bpp;
    {
      // The allocator hands this block out again for a bitmap of the same size.
      std::vector<uchar> junk(16 * h, 0xEE);
      // The junk block is 16 * 3 = 48 bytes, the size of the bitmap. Clearing keeps the capacity,
      // so the shrink that follows is what asks for the memory to be given back.
      junk.clear();
      junk.shrink_to_fit();
    }
    cImage image;
    int bits = 0;
    ASSERT_TRUE(image.CopyStdPicture(view, bits));
    // Fixes the row at 16 bytes, which makes byte 15 the single padding byte tested below.
    ASSERT_EQ(image.BytesPerScanLine(), 16);
    for (int y = 0; y < h; ++y) {
      const uchar *row = image.scanLine(y);
      for (int x = 0; x < w; ++x) EXPECT_EQ(image.pixelColor(x, y), view.rgbAt(x, y)) << x << "," << y;
      EXPECT_EQ(row[15], 0) << "padding of row " << y;
    }
  }
}

// ---- copies between images ----

TEST(ImageCopyHDC, AutomaticDepthFollowsTheSourceTable) {
  struct Case {
    int sourceBits, expected;
  };
  for (const Case c : {Case{1, 1}, Case{4, 4}, Case{8, 8}, Case{24, 24}}) {
    auto source = imageOf({{0x000000, 0xFFFFFF, 0x808080}, {0xFFFFFF, 0x000000, 0x808080}}, c.sourceBits);
    cImage copy;
    // The arguments after the handle are width, height, depth, left and top. Depth 0 takes the
    // depth of the source, and left 1 selects columns 1 and 2 of the three. The expected colours
    // are read from the source because the lower depths have already changed 0x808080.
    ASSERT_TRUE(copy.CopyHDC(source->hDC(), 2, 2, 0, 1, 0));
    EXPECT_EQ(copy.BitCount(), c.expected) << c.sourceBits;
    EXPECT_EQ(colours(copy), (Rows{{source->pixelColor(1, 0), source->pixelColor(2, 0)},
                                   {source->pixelColor(1, 1), source->pixelColor(2, 1)}}));
  }
}

TEST(ImageCopyHDC, AreaOutsideTheSourceStaysBlackAndOnlyCreateFails) {
  auto source = imageOf({{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}});
  cImage copy;
  ASSERT_TRUE(copy.CopyHDC(source->hDC(), 3, 2, 24, 1, 1));
  // With the corner at (1, 1), just the source's bottom right pixel falls into the 3 x 2 copy; the
  // other five positions lie outside and stay black.
  EXPECT_EQ(colours(copy), (Rows{{0xFFFFFF, 0, 0}, {0, 0, 0}}));
  // A null source still gives a true result, since the image itself could be made. The refusal
  // below comes from the depth of 16.
  EXPECT_TRUE(copy.CopyHDC(nullptr, 2, 2, 24, 0, 0));
  EXPECT_FALSE(copy.CopyHDC(source->hDC(), 2, 2, 16, 0, 0));
}

// The pixels are all index 0 because the tables alone matter here. The result is true when entries
// were moved, so it is false if either side has no table or the source is null.
TEST(ImageCopyPalletHDC, CopiesTablesBetweenPaletteImages) {
  PictureView view;
  const std::vector<uchar> bytes = {0, 0, 0, 0, 0, 0, 0, 0};
  view.layout = PictureView::Layout::Indexed8;
  view.width = view.height = 2;
  view.bits = bytes.data();
  view.bytesPerLine = 4;
  view.colorTable = kPalette;
  cImage source;
  int bits = 0;
  ASSERT_TRUE(source.CopyStdPicture(view, bits));

  cImage eight, four, colour;
  ASSERT_TRUE(eight.Create(1, 1, 8));
  ASSERT_TRUE(four.Create(1, 1, 4));
  ASSERT_TRUE(colour.Create(1, 1, 24));
  EXPECT_TRUE(eight.CopyPalletHDC(source.hDC()));
  EXPECT_TRUE(four.CopyPalletHDC(source.hDC()));     // the first 16 entries
  EXPECT_FALSE(colour.CopyPalletHDC(source.hDC()));  // nowhere to put them
  EXPECT_FALSE(eight.CopyPalletHDC(colour.hDC()));   // nothing comes
  EXPECT_FALSE(eight.CopyPalletHDC(nullptr));
  RgbQuad q;
  // Entry 4 is the last palette colour, 0x123456, which the table holds as blue 0x56, green 0x34
  // and red 0x12.
  four.GetColorTable(4, 1, &q);
  EXPECT_EQ((RgbQuad{0x56, 0x34, 0x12, 0}), q);
}

// ---- painting ----

struct RopCase {
  const char *name;
  quint32 rop;
  quint32 expected;  // for source 0x0F0F0F onto target 0x3355FF
};

class ImagePaintHDC : public ::testing::TestWithParam<RopCase> {};

// The one-pixel source lands at x = 1 of a two-pixel target, so the left pixel shows that nothing
// outside the painted area changes.
TEST_P(ImagePaintHDC, CombinesSourceAndTarget) {
  const RopCase &c = GetParam();
  auto source = imageOf({{0x0F0F0F}});
  auto target = imageOf({{0x3355FF, 0x3355FF}});
  source->PaintHDC(target.get(), 1, 0, c.rop);
  EXPECT_EQ(target->pixelColor(1, 0), c.expected);
  EXPECT_EQ(target->pixelColor(0, 0), 0x3355FFu);
}

// Worked out per bit: xor gives 0x33 ^ 0x0F = 0x3C, 0x55 ^ 0x0F = 0x5A and 0xFF ^ 0x0F = 0xF0.
// Erase is the source and the inverted target: the inverse of 0x3355FF is 0xCCAA00, and masking
// that with 0x0F0F0F leaves 0x0C0A00.
INSTANTIATE_TEST_SUITE_P(Cases, ImagePaintHDC,
                         ::testing::Values(RopCase{"copy", RasterOp::SrcCopy, 0x0F0F0F},
                                           RopCase{"or", RasterOp::SrcPaint, 0x3F5FFF},
                                           RopCase{"and", RasterOp::SrcAnd, 0x03050F},
                                           RopCase{"xor", RasterOp::SrcInvert, 0x3C5AF0},
                                           RopCase{"erase", RasterOp::SrcErase, 0x0C0A00},
                                           RopCase{"not_copy", RasterOp::NotSrcCopy, 0xF0F0F0},
                                           RopCase{"dst_invert", RasterOp::DstInvert, 0xCCAA00},
                                           RopCase{"black", RasterOp::Blackness, 0x000000},
                                           RopCase{"white", RasterOp::Whiteness, 0xFFFFFF}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ImagePaintHDC, ClipsAtTheTargetEdgesAndConvertsDepth) {
  auto source = imageOf({{0x000000, 0xFFFFFF}, {0xFFFFFF, 0x000000}});
  auto target = imageOf({{0x808080, 0x808080}, {0x808080, 0x808080}}, 4);
  // At (-1, 1) the source's left column falls off the left edge and its lower row off the bottom.
  // What is left is the white pixel from (1, 0), which lands at (0, 1).
  source->PaintHDC(target.get(), -1, 1, RasterOp::SrcCopy);
  EXPECT_EQ(colours(*target), (Rows{{0x888888, 0x888888}, {0xFFFFFF, 0x888888}}));
  source->PaintHDC(target.get(), 5, 5, RasterOp::SrcCopy);  // wholly outside: nothing
  source->PaintHDC(nullptr, 0, 0, RasterOp::SrcCopy);
  EXPECT_EQ(target->pixelColor(0, 0), 0x888888u);
}

TEST(ImagePaintHDC, IntoItselfReadsTheOldPixels) {
  auto image = imageOf({{1, 2, 3, 4}});
  // Source and target overlap, shifted by one. Copying left to right in place would smear the
  // first pixel into 1, 1, 1, 1, so the old pixels have to be read before they are overwritten.
  image->PaintHDC(image.get(), 1, 0, RasterOp::SrcCopy);
  EXPECT_EQ(colours(*image), (Rows{{1, 1, 2, 3}}));
}

// ---- new images ----

TEST(ImageGreyscale, MatchesEachColourToTheNearestGrey) {
  auto image = imageOf({{0xFF0000, 0x808080}, {0x102030, 0xFFFFFF}});
  auto grey = image->Greyscale();
  ASSERT_TRUE(grey->hDC());
  EXPECT_EQ(grey->BitCount(), 8);
  // Nearest means the plain mean of the channels, not a brightness weighting: red becomes 85 =
  // 0x55, and 0x102030 becomes (16 + 32 + 48) / 3 = 32 = 0x20.
  EXPECT_EQ(colours(*grey), (Rows{{0x555555, 0x808080}, {0x202020, 0xFFFFFF}}));
  // An image without a bitmap still gives back an object, which has no bitmap either, so callers
  // test hDC() and not the pointer.
  cImage empty;
  auto none = empty.Greyscale();
  ASSERT_TRUE(none);
  EXPECT_EQ(none->hDC(), nullptr);
}

TEST(ImageResample, SameSizeCopiesAndOtherSizesAverageOrRepeat) {
  auto image = imageOf({{0x000000, 0x0000FF, 0xFF0000, 0xFF0000},
                        {0x0000FF, 0x0000FF, 0xFF0000, 0xFF0000},
                        {0x101010, 0x101010, 0x00FF00, 0x00FF00},
                        {0x101010, 0x101010, 0x00FF00, 0x00FF01}});
  EXPECT_EQ(colours(*image->Resample(4, 4)), colours(*image));
  // 0xFF * 3 / 4 = 191.25 -> 191 (0xBF); 1 / 4 -> 0
  EXPECT_EQ(colours(*image->Resample(2, 2)), (Rows{{0x0000BF, 0xFF0000}, {0x101010, 0x00FF00}}));
  auto small = imageOf({{0x102030, 0x405060}});
  EXPECT_EQ(colours(*small->Resample(4, 2)),
            (Rows{{0x102030, 0x102030, 0x405060, 0x405060}, {0x102030, 0x102030, 0x405060, 0x405060}}));
  // 3 -> 2: the middle pixel is shared half and half.
  auto three = imageOf({{0x000000, 0x646464, 0xC8C8C8}});
  // Each target pixel covers 1.5 source pixels: (0 + 100 / 2) / 1.5 = 33.3, rounded to 33 = 0x21,
  // and (100 / 2 + 200) / 1.5 = 166.7, rounded to 167 = 0xA7.
  EXPECT_EQ(colours(*three->Resample(2, 1)), (Rows{{0x212121, 0xA7A7A7}}));
}

// Averaging works on colours and not on indices, and the mean is then matched back into the 4-bit
// table, so the depth survives but the exact mean may not.
TEST(ImageResample, PaletteImagesKeepTheirTable) {
  auto image = imageOf({{0x000000, 0xFFFFFF}, {0xFFFFFF, 0x000000}}, 4);
  auto bigger = image->Resample(4, 4);
  EXPECT_EQ(bigger->BitCount(), 4);
  EXPECT_EQ(bigger->pixelColor(0, 0), 0u);
  EXPECT_EQ(bigger->pixelColor(3, 0), 0xFFFFFFu);
  auto one = image->Resample(1, 1);
  EXPECT_EQ(one->pixelColor(0, 0), 0x888888u);  // the mean, 127.5, matched to the nearest of 17 steps
}

struct TurnCase {
  const char *name;
  // Takes the source as const and hands over a new image; a null result would mean that no image
  // was made.
  std::function<std::unique_ptr<cImage>(const cImage &)> turn;
  Rows expected;
};

class ImageTurns : public ::testing::TestWithParam<TurnCase> {};

// The source:  1 2 3
//              4 5 6
TEST_P(ImageTurns, MoveEveryPixel) {
  const TurnCase &c = GetParam();
  for (int bits : {24, 8}) {
    auto source = imageOf({{1, 2, 3}, {4, 5, 6}}, 24);
    if (bits == 8) {
      // A palette image whose colours are the same small numbers.
      PictureView view;
      // Three indices and one padding byte a row. This vector is gone before the turn runs, so the
      // image must by then hold its own copy.
      const std::vector<uchar> indices = {1, 2, 3, 0, 4, 5, 6, 0};
      view.layout = PictureView::Layout::Indexed8;
      view.width = 3;
      view.height = 2;
      view.bits = indices.data();
      view.bytesPerLine = 4;
      // Seven entries, entry i being colour i, so both depths can share the same expected rows.
      for (quint32 i = 0; i < 7; ++i) view.colorTable.append(i);
      int b = 0;
      ASSERT_TRUE(source->CopyStdPicture(view, b));
    }
    auto turned = c.turn(*source);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->BitCount(), bits);
    EXPECT_EQ(colours(*turned), c.expected) << bits << " bits";
  }
}

// Positive angles turn counter-clockwise: at 90 the right column 3, 6 becomes the top row. Angles
// are taken modulo a full turn, so 450 acts as 90 and -90 as 270.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageTurns,
    ::testing::Values(
        TurnCase{
            "mirror_left_right", [](const cImage &i) { return i.Mirror(false); }, {{3, 2, 1}, {6, 5, 4}}},
        TurnCase{
            "mirror_upside_down", [](const cImage &i) { return i.Mirror(true); }, {{4, 5, 6}, {1, 2, 3}}},
        TurnCase{"rotate_90_counter_clockwise",
                 [](const cImage &i) { return i.Rotate(90); },
                 {{3, 6}, {2, 5}, {1, 4}}},
        TurnCase{"rotate_180", [](const cImage &i) { return i.Rotate(180); }, {{6, 5, 4}, {3, 2, 1}}},
        TurnCase{
            "rotate_270_clockwise", [](const cImage &i) { return i.Rotate(270); }, {{4, 1}, {5, 2}, {6, 3}}},
        TurnCase{"rotate_minus_90", [](const cImage &i) { return i.Rotate(-90); }, {{4, 1}, {5, 2}, {6, 3}}},
        TurnCase{"rotate_450", [](const cImage &i) { return i.Rotate(450); }, {{3, 6}, {2, 5}, {1, 4}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ImageRotate, OtherAnglesGiveNoImage) {
  auto image = imageOf({{1, 2}});
  // Whole turns (0, 360, -720) also give null and not a copy, so a caller must keep using the
  // source in that case.
  for (int angle : {0, 45, 360, -720, 91}) EXPECT_EQ(image->Rotate(angle), nullptr) << angle;
}

}  // namespace
