/*
 * Checks how a number whose lowest byte is red becomes text with red first. The first test sends
 * one value down three routes, ColorToHex, ColorToHtml and mode 3 of ConvertColor, which must
 * agree. The second walks the modes of ConvertColor.
 */
#include "foundation/colornotation.h"

#include <gtest/gtest.h>

TEST(ColorNotation, HtmlAndHexSwapRedAndBlueAndKeepTheLow24Bits) {
  struct Case {
    qint64 colour;
    const char *hex;
  };
  const Case cases[] = {
      {0, "000000"},      {255, "FF0000"},        {16744576, "8080FF"}, {65280, "00FF00"},
      {0x4000, "004000"}, {0x8000000F, "0F0000"}, {-1, "FFFFFF"},       {0x123456, "563412"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ColorToHex(c.colour), QLatin1String(c.hex)) << c.colour;
    EXPECT_EQ(ColorToHtml(c.colour), QLatin1Char('#') + QLatin1String(c.hex)) << c.colour;
    EXPECT_EQ(ConvertColor(3, {c.colour}), QLatin1String(c.hex)) << c.colour;
  }
}

TEST(ColorNotation, ConvertColorModes) {
  struct Case {
    int mode;
    std::initializer_list<qint64> values;
    const char *expected;
  };
  // 16744576 is 0xFF8080: red 128, green 128, blue 255. Mode 2 lists red first, mode 4 blue first,
  // and mode 5 swaps the ends to 0x8080FF, 8421631.
  const Case cases[] = {
      {0, {255, 128, 0}, "33023"}, {0, {0, 0, 255}, "16711680"},   {1, {255, 8, 0}, "FF0800"},
      {1, {1, 2, 3}, "010203"},    {2, {16744576}, "128,128,255"}, {2, {0x8000000F}, "15,0,0"},
      {3, {16744576}, "8080FF"},   {4, {16744576}, "255,128,128"}, {4, {0x0000FF}, "0,0,255"},
      {5, {16744576}, "8421631"},  {5, {0xFF0000}, "255"},         {6, {16744576}, ""},
      {-1, {16744576}, ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ConvertColor(c.mode, c.values), QLatin1String(c.expected)) << "mode " << c.mode;
}
