/*
 * Checks the fixed-length tip text by turning strings into a 64-character field and reading it two
 * ways: as the host gets it back, padding included, and as the notification area shows it, up to
 * the first zero. A table covers the lengths around the limit; two more tests cover the blank
 * field and a second round trip.
 */
#include "traycontrol/tipfield.h"

#include <gtest/gtest.h>

namespace {

// The padding after a text: text length, one zero and the spaces add up to 63, so "abc" takes 3 +
// 1 + 59.
QString nulAndSpaces(int spaces) {
  return QString(QChar(0)) + QString(spaces, QLatin1Char(' '));
}

struct TipCase {
  // Also becomes part of the test's name, so it keeps to letters and digits.
  const char *name;
  QString text;
  QString readBack;  // what IconText gives back
  QString shown;     // what the notification area shows
};

// Makes GoogleTest print the case's name in messages instead of the bytes of the struct.
void PrintTo(const TipCase &c, std::ostream *os) {
  *os << c.name;
}

class TipFieldCases : public ::testing::TestWithParam<TipCase> {};

TEST_P(TipFieldCases, KeepsSixtyFourCharactersAndReadsBackSixtyThree) {
  const TipCase &c = GetParam();
  const QString field = TipField::fromText(c.text);
  EXPECT_EQ(field.size(), 64);
  EXPECT_EQ(TipField::readBack(field), c.readBack);
  EXPECT_EQ(TipField::shown(field), c.shown);
}

// Seven characters too long: the first 63 are the 60 x's and "012".
const QString seventy = QString(60, QLatin1Char('x')) + QStringLiteral("0123456789");
const QString sixtyThree = QString(63, QLatin1Char('y'));

INSTANTIATE_TEST_SUITE_P(
    Tips, TipFieldCases,
    ::testing::Values(TipCase{"empty", QString(), nulAndSpaces(62), QString()},
                      TipCase{"short", QStringLiteral("abc"), QStringLiteral("abc") + nulAndSpaces(59),
                              QStringLiteral("abc")},
                      TipCase{"host", QStringLiteral("Tavemo Chat Service.."),
                              QStringLiteral("Tavemo Chat Service..") + nulAndSpaces(41),
                              QStringLiteral("Tavemo Chat Service..")},
                      TipCase{"exactly63", sixtyThree, sixtyThree, sixtyThree},
                      TipCase{"seventy", seventy, seventy.left(63), seventy.left(63)},
                      // A text that already holds a zero shows only what comes before it.
                      TipCase{"embeddedZero", QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"),
                              QStringLiteral("ab") + QChar(0) + QStringLiteral("cd") + nulAndSpaces(57),
                              QStringLiteral("ab")}),
    [](const ::testing::TestParamInfo<TipCase> &info) { return info.param.name; });

TEST(TipField, BlankFieldShowsNothing) {
  // Zeros throughout, unlike the field for an empty text, which is padded with spaces after its
  // first zero.
  EXPECT_EQ(TipField::blank(), QString(64, QChar(0)));
  EXPECT_EQ(TipField::shown(TipField::blank()), QString());
}

TEST(TipField, ReadingBackAndSettingAgainIsStable) {
  // The text read back already holds a zero and 59 spaces; setting it again must not add to them
  // or shift them.
  const QString once = TipField::readBack(TipField::fromText(QStringLiteral("abc")));
  EXPECT_EQ(TipField::readBack(TipField::fromText(once)), once);
}

}  // namespace
