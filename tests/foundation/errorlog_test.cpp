/*
 * Checks the text of the error log: how an entry is stamped, what clear keeps, and how the size
 * stays bounded. ShowErrorLog stamps its entry with Clock's time, so the test that compares whole
 * text fixes the clock first. The bounds test compares sizes instead and can use the running
 * clock.
 */
#include "foundation/errorlog.h"

#include "foundation/clock.h"

#include <gtest/gtest.h>

// The hour has no leading zero, and both midnight and noon are written as 12.
TEST(ErrorLog, EntriesCarryTheTimeOfDayOnATwelveHourClock) {
  struct Case {
    QTime time;
    const char *stamp;
  };
  const Case cases[] = {
      {QTime(14, 5, 9), "(2:05:09 PM) ~ "},
      {QTime(9, 30, 0), "(9:30:00 AM) ~ "},
      {QTime(0, 0, 1), "(12:00:01 AM) ~ "},
      {QTime(12, 0, 0), "(12:00:00 PM) ~ "},
  };
  for (const auto &c : cases) {
    // A line break inside the message is kept, and one more ends the entry.
    EXPECT_EQ(ErrorLog::formatEntry(QDateTime(QDate(2026, 1, 2), c.time), QStringLiteral("a\r\nb")),
              QString::fromLatin1(c.stamp) + QStringLiteral("a\r\nb\r\n"));
  }
}

TEST(ErrorLog, ClearKeepsTheTitleAndAnEmptyTitleKeepsTheLastOne) {
  Clock::setNowSource([] { return QDateTime(QDate(2026, 1, 2), QTime(14, 5, 9)); });
  ErrorLog log;
  log.ShowErrorLog(QStringLiteral("first"), QStringLiteral("10054"));
  log.clear();
  log.ShowErrorLog(QStringLiteral("second"));
  EXPECT_EQ(log.text(), QStringLiteral("(2:05:09 PM) ~ second\r\n"));
  EXPECT_EQ(log.title(), QStringLiteral("10054"));
  EXPECT_EQ(log.count(), 1);
  // The time source is shared by the whole program, so it is put back for the tests that follow.
  Clock::setNowSource({});
}

// Entries come from the server too: one entry cannot hold more than a few
// thousand characters, and the log keeps its newest entries within a bound
// however many come, saying how much it let go at its front.
TEST(ErrorLog, EntriesAndTheLogStayWithinBounds) {
  ErrorLog log;
  log.ShowErrorLog(QString(1024 * 1024, u'W'));
  // The 40 leaves room for the stamp, the " ..." mark and the line end.
  EXPECT_LE(log.text().size(), ErrorLog::kMaxEntry + 40);
  EXPECT_TRUE(log.text().contains(QString(ErrorLog::kMaxEntry, u'W') + QStringLiteral(" ...\r\n")));

  qsizetype appended = log.text().size();
  for (int i = 0; i < 2000; ++i) {
    log.ShowErrorLog(QStringLiteral("entry %1 ").arg(i) + QString(2000, u'x'));
    appended +=
        ErrorLog::formatEntry(Clock::now(), QStringLiteral("entry %1 ").arg(i) + QString(2000, u'x')).size();
  }
  EXPECT_LE(log.text().size(), ErrorLog::kMaxText);
  // What was let go and what remains must add up to what was put in, so no character disappears
  // uncounted.
  EXPECT_EQ(log.dropped() + log.text().size(), appended);
  EXPECT_TRUE(
      log.text().endsWith(QStringLiteral("entry 1999 ") + QString(2000, u'x') + QStringLiteral("\r\n")));
  EXPECT_TRUE(log.text().startsWith(u'(')) << "only whole entries are let go";
  // The long first entry and the 2000 from the loop; entries let go still count.
  EXPECT_EQ(log.count(), 2001);
  log.clear();
  EXPECT_EQ(log.dropped(), 0);
}
