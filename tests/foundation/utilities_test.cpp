/*
 * Checks small helper functions, mostly with tables of inputs and expected results, each failure
 * printing its input. The file checks use real entries in a temporary folder, and the delayed
 * calls need the event loop, which waitUntil turns.
 */
#include "foundation/utilities.h"

#include "support/testhelpers.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Utilities, FileExistsOnlyForOrdinaryVisibleFiles) {
  QTemporaryDir dir;
  const auto touch = [&dir](const QString &name) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  };
  touch(QStringLiteral("plain.dat"));
  touch(QStringLiteral(".hidden"));
  QDir(dir.path()).mkdir(QStringLiteral("folder"));

  struct Case {
    QString path;
    bool exists;
  };
  const Case cases[] = {
      {QString(), false},
      {dir.filePath(QStringLiteral("plain.dat")), true},
      {dir.filePath(QStringLiteral("missing.dat")), false},
      {dir.filePath(QStringLiteral("folder")), false},
      {dir.filePath(QStringLiteral(".hidden")), false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(FileExists(c.path), c.exists) << c.path.toStdString();
    // The empty path is tried on FileExists alone.
    if (!c.path.isEmpty()) {
      EXPECT_EQ(FileExistsSafe(c.path), c.exists) << c.path.toStdString();
    }
  }
}

// The marks are @ and the superscripts one, two and three, taken out at any position: "a@b" gives
// "ab".
TEST(Utilities, StripNickMarksRemovesEveryRankMarkWhereverItStands) {
  struct Case {
    QString name;
    QString stripped;
  };
  const Case cases[] = {
      {QStringLiteral("@\u00B3nick"), QStringLiteral("nick")},
      {QStringLiteral("@\u00B2nick"), QStringLiteral("nick")},
      {QStringLiteral("@\u00B9nick"), QStringLiteral("nick")},
      {QStringLiteral("@nick"), QStringLiteral("nick")},
      {QStringLiteral("a@b"), QStringLiteral("ab")},
      {QStringLiteral("n\u00B9i\u00B2c\u00B3k@"), QStringLiteral("nick")},
      {QStringLiteral("plain"), QStringLiteral("plain")},
      {QStringLiteral("n\u2074x"), QStringLiteral("n\u2074x")},  // superscript four is no mark
      {QString(), QString()},
  };
  for (const auto &c : cases) EXPECT_EQ(StripNickMarks(c.name), c.stripped) << c.name.toStdString();
}

TEST(Utilities, FormatFileSizeRows) {
  // Fixes the decimal separator to a point, whatever the machine's language.
  QLocale::setDefault(QLocale::c());
  struct Case {
    double bytes;
    QString format;
    const char *text;
  };
  const Case cases[] = {
      {0, {}, "0 bytes"},
      {512, {}, "512 bytes"},
      {1023, {}, "1023 bytes"},
      {1024, {}, "1 KB"},
      {1536, {}, "2 KB"},
      {1048575, {}, "1024 KB"},
      {1048576, {}, "1.0 MB"},
      {1572864, {}, "1.5 MB"},
      {1073741823, {}, "1024.0 MB"},
      {1073741824, {}, "1.0 GB"},
      {5368709120.0, {}, "5.0 GB"},
      {1536, QStringLiteral("###0.00"), "1.50 KB"},
      {1023, QStringLiteral("###0.00"), "1023 bytes"},
      {-1, {}, ""},
      {1023.5, {}, ""},
  };
  // The unit is chosen before rounding: 1048575 is still below a megabyte, so its 1023.999 KB
  // shows as "1024 KB". A given format replaces the default decimals but leaves plain bytes alone.
  // Negative and fractional counts give an empty text.
  for (const auto &c : cases) EXPECT_EQ(FormatFileSize(c.bytes, c.format), QLatin1String(c.text)) << c.bytes;
}

TEST(Utilities, PauseRunsItsStepFromTheEventLoopOnlyWhileItsContextLives) {
  QObject context;
  int zero = 0;
  Pause(0, &context, [&zero] { ++zero; });
  // A pause of zero runs its step inside the call, with no turn of the event loop.
  EXPECT_EQ(zero, 1);

  int later = 0;
  Pause(0.01, &context, [&later] { ++later; });
  EXPECT_EQ(later, 0);  // never inside the call
  EXPECT_TRUE(waitUntil([&later] { return later == 1; }));

  int orphan = 0;
  auto gone = std::make_unique<QObject>();
  Pause(0.01, gone.get(), [&orphan] { ++orphan; });
  // The context dies before the timer is due, which must cancel the step.
  gone.reset();
  int after = 0;
  // Five times as long as the orphan's pause, so once this one has run, the orphan's moment has
  // passed.
  Pause(0.05, &context, [&after] { ++after; });
  EXPECT_TRUE(waitUntil([&after] { return after == 1; }));
  EXPECT_EQ(orphan, 0);
}
