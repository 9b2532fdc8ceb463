/*
 * Pins the one-line form in which a colour scheme is stored. A default ColorScheme must write
 * kInitial byte for byte, a changed one must survive toBytes and parse, and parse must turn down
 * lines that break the form. The refused lines are made by altering copies of kInitial.
 */
#include "foundation/colorscheme.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

QByteArray joined(const QList<QByteArray> &parts, const QByteArray &end = "\r\n") {
  return parts.join('\x02') + end;
}

const QList<QByteArray> kInitial = {"16777215", "10250314",    "-2147483630", "14533813", "16771805",
                                    "16771805", "-2147483640", "10250314",    "16744576", "16711680",
                                    "128",      "255",         "8421504",     "0"};

}  // namespace

TEST(ColorScheme, TheInitialThemeIsWrittenAsTheExactSchemeLine) {
  EXPECT_EQ(ColorScheme().toBytes(), joined(kInitial));
}

TEST(ColorScheme, WrittenSchemesReadBackTheSame) {
  ColorScheme scheme;
  scheme.TitleBarColor = 0x123456;
  // System colours have the top bit set and so are negative as signed 32-bit numbers; the sign has
  // to survive the trip through text.
  scheme.FrameColor = -2147483643;  // a system colour
  scheme.color10 = 0xFFFFFF;
  const auto back = ColorScheme::parse(scheme.toBytes());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, scheme);
}

TEST(ColorScheme, OnlyFourteenNumbersMakeAScheme) {
  QList<QByteArray> thirteen = kInitial;
  thirteen.removeLast();
  QList<QByteArray> fifteen = kInitial;
  fifteen.append("0");
  QList<QByteArray> word = kInitial;
  word[3] = "blue";
  // 4294967296 is 2 to the power 32, one more than 32 bits can hold; cut down silently it would
  // read as 0.
  QList<QByteArray> tooBig = kInitial;
  tooBig[0] = "4294967296";
  const struct {
    const char *what;
    QByteArray bytes;
    bool accepted;
  } cases[] = {
      {"with CR LF", joined(kInitial), true},
      {"without a line end", joined(kInitial, ""), true},
      {"13 fields", joined(thirteen), false},
      {"15 fields", joined(fifteen), false},
      {"empty file", QByteArray(), false},
      {"a field that is no number", joined(word), false},
      {"a number beyond 32 bits", joined(tooBig), false},
      {"commas instead of Chr(2)", kInitial.join(',') + "\r\n", false},
  };
  for (const auto &c : cases) {
    const auto parsed = ColorScheme::parse(c.bytes);
    EXPECT_EQ(parsed.has_value(), c.accepted) << c.what;
    // The second half of the condition keeps a failed parse from being dereferenced.
    if (c.accepted && parsed) {
      EXPECT_EQ(*parsed, ColorScheme()) << c.what;
    }
  }
}
