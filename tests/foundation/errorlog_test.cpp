#include "foundation/errorlog.h"

#include "foundation/clock.h"

#include <gtest/gtest.h>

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
  Clock::setNowSource({});
}
