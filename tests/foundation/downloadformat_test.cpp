/*
 * Pins the texts and figures shown while an update downloads: sizes, times, speed, percentage,
 * caption and socket state. The functions are plain calculations on their arguments, so each test
 * is a table or list of inputs with exact results. The locale is passed in, which keeps the
 * results independent of the machine.
 */
#include "foundation/downloadformat.h"

#include "foundation/version.h"

#include <gtest/gtest.h>

// Up to 1023 the bytes are shown as they are, from 1024 to 1024000 they are divided by 1024, and
// above that by 1024000: 20000000000 / 1024000 is 19531.25. Thousands are grouped in the MB texts
// but not in "1000.00 KB".
TEST(DownloadFormat, FormatBytesStepsAtKilobytesAndTheThousandKilobyteMegabyte) {
  const QLocale c = QLocale::c();
  const struct {
    qint64 bytes;
    const char *text;
  } cases[] = {
      {0, "0 Bytes"},
      {1000, "1000 Bytes"},
      {1023, "1023 Bytes"},
      {1024, "1.00 KB"},
      {2048, "2.00 KB"},
      {1024000, "1000.00 KB"},
      {1024001, "1.00 MB"},
      {2048000, "2.00 MB"},
      {2048000000, "2,000.00 MB"},
      {Q_INT64_C(20000000000), "19,531.25 MB"},  // past 32 bits
  };
  for (const auto &c2 : cases) {
    SCOPED_TRACE(c2.bytes);
    EXPECT_EQ(FormatBytes(c2.bytes, c), QString::fromLatin1(c2.text));
  }
  const QLocale german(QLocale::German, QLocale::Germany);
  EXPECT_EQ(FormatBytes(2048, german), QStringLiteral("2,00 KB"));
  EXPECT_EQ(FormatBytes(2048000000, german), QStringLiteral("2.000,00 MB"));
}

// Hours run on past a day, so 86405 seconds give 24:00:05, and a negative time counts as zero.
TEST(DownloadFormat, ConvertTimeGivesTwoDigitFields) {
  const struct {
    qint64 seconds;
    const char *text;
  } cases[] = {
      {0, "00:00:00"},    {59, "00:00:59"},    {60, "00:01:00"}, {75, "00:01:15"},
      {3725, "01:02:05"}, {86405, "24:00:05"}, {-5, "00:00:00"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(ConvertTime(c.seconds), QString::fromLatin1(c.text));
  }
}

TEST(DownloadFormat, SpeedPercentAndTimeLeft) {
  // With no time elapsed there is no speed, which spares a division by zero.
  EXPECT_FALSE(DownloadSpeed(4096, 0).has_value());
  // Speed counts 1000 bytes to the unit: 4096 / 4 / 1000 is 1.024, rounded to 1.02.
  EXPECT_DOUBLE_EQ(*DownloadSpeed(4096, 4.0), 1.02);  // 1024 B/s
  EXPECT_DOUBLE_EQ(*DownloadSpeed(3000, 1.5), 2.0);
  EXPECT_DOUBLE_EQ(*DownloadSpeed(1999, 1.0), 2.0);  // 1.999 rounds to two decimals
  EXPECT_DOUBLE_EQ(*DownloadSpeed(Q_INT64_C(5000000000), 2.0), 2500000.0);

  const QLocale c = QLocale::c();
  EXPECT_EQ(SpeedText(1.02, c), QStringLiteral("1.02"));
  EXPECT_EQ(SpeedText(2.5, c), QStringLiteral("2.5"));
  EXPECT_EQ(SpeedText(3, c), QStringLiteral("3"));
  EXPECT_EQ(SpeedText(0, c), QStringLiteral("0"));
  EXPECT_EQ(SpeedText(1234.5, c), QStringLiteral("1234.5"));

  EXPECT_FALSE(RemainingSeconds(0, 100, 0).has_value());
  // The rest is counted in units of 1024 bytes, so 4 / 1.02 gives 3.92, and the fraction is
  // dropped.
  EXPECT_EQ(*RemainingSeconds(4096, 8192, 1.02), 3);  // 4 KB left at about 1 KB/s, cut down
  EXPECT_EQ(*RemainingSeconds(9000, 8192, 1.0), 0);

  const struct {
    qint64 received, total;
    // An unknown total of 0 gives 0, 2 of 3 rounds up to 67, and more bytes than promised stop at
    // 100.
    int percent;
  } percents[] = {{0, 0, 0}, {0, 3000, 0}, {1, 3, 33}, {2, 3, 67}, {3000, 3000, 100}, {5, 4, 100}};
  for (const auto &p : percents) EXPECT_EQ(DownloadPercent(p.received, p.total), p.percent);
}

TEST(DownloadFormat, CaptionAndStatusTexts) {
  EXPECT_EQ(UpdaterCaption(42), QStringLiteral("(42%) - Tavemo Chat Client Updater v") + ClientVersionText());
  const char *texts[] = {
      "Connection Closed", "Connection in Use", "Listening",  "Connection Pending", "Resolving..",
      "Host Resolved",     "Connecting..",      "Connected!", "Server Closed",      "Error!"};
  // The position in the table is the state number; a number outside it is shown as itself.
  for (int state = 0; state < 10; ++state)
    EXPECT_EQ(SocketStateText(state), QString::fromLatin1(texts[state]));
  EXPECT_EQ(SocketStateText(10), QStringLiteral("10"));
  EXPECT_EQ(SocketStateText(-1), QStringLiteral("-1"));
}
