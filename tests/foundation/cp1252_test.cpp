#include "foundation/cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, EveryByteSurvivesTextAndBack) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
  const QString text = cp1252::toText(all);
  ASSERT_EQ(text.size(), 256);
  EXPECT_EQ(cp1252::toWire(text), all);
}

TEST(Cp1252, MapsBothWays) {
  struct Case {
    QString text;
    QByteArray wire;
  };
  const Case cases[] = {
      {QStringLiteral("abc"), "abc"},
      {QString(QChar(0x20AC)), "\x80"},                       // euro sign
      {QString(QChar(0x2019)), "\x92"},                       // right quote
      {QString(QChar(0x00B3)), "\xB3"},                       // the rank mark "³"
      {QString(QChar(0x0178)), "\x9F"},
      {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QByteArray("a\0b", 3)},  // NUL stays
  };
  for (const auto &c : cases) {
    EXPECT_EQ(cp1252::toWire(c.text), c.wire) << c.text.toStdString();
    EXPECT_EQ(cp1252::toText(c.wire), c.text) << c.text.toStdString();
  }
}

TEST(Cp1252, CharactersWithoutAByteBecomeOneQuestionMark) {
  EXPECT_EQ(cp1252::toWire(QString::fromUtf8("x\u4E2Dy")), "x?y");
  // An emoji is two UTF-16 units but one character.
  EXPECT_EQ(cp1252::toWire(QString::fromUtf8("a\U0001F600b")), "a?b");
}

TEST(Cp1252, FirstUnsendableNamesTheWholeCharacter) {
  const struct {
    QString text;
    std::optional<char32_t> bad;
  } cases[] = {
      {QStringLiteral("plain ascii"), std::nullopt},
      {QStringLiteral("Zo\u00eb M\u00fcller \u20ac \u2122"), std::nullopt},  // Latin-1 and the 0x80 row
      {QStringLiteral("J\u00fcrgen\u65e5\u672c"), U'\u65e5'},
      {QStringLiteral("a\u0100b"), U'\u0100'},                           // just past Latin-1
      {QString::fromUcs4(U"x\U0001F600y"), U'\U0001F600'},               // a surrogate pair, whole
      {QStringLiteral("\u0081"), std::nullopt},                          // undefined byte, kept as C1
      {QString(), std::nullopt},
  };
  for (const auto &c : cases) EXPECT_EQ(cp1252::firstUnsendable(c.text), c.bad) << c.text.toStdString();
}

// A refused password is named by its place, which counts characters as the
// member sees them: a surrogate pair is one.
TEST(Cp1252, TheUnsendableCharactersPlaceCountsWholeCharacters) {
  const struct {
    QString text;
    std::optional<cp1252::Unsendable> bad;
  } cases[] = {
      {QStringLiteral("pass\u00e9"), std::nullopt},
      {QStringLiteral("\u65e5"), cp1252::Unsendable{U'\u65e5', 1}},
      {QStringLiteral("J\u00fcrgen\u65e5"), cp1252::Unsendable{U'\u65e5', 7}},
      {QString::fromUcs4(U"\U0001F600x\u65e5"), cp1252::Unsendable{U'\U0001F600', 1}},
      {QString::fromUcs4(U"ab\U0001F600"), cp1252::Unsendable{U'\U0001F600', 3}},
  };
  for (const auto &c : cases) EXPECT_EQ(cp1252::findUnsendable(c.text), c.bad) << c.text.toStdString();
}
