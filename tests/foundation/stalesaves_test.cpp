#include "foundation/stalesaves.h"

#include "support/temphome.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

// Leftovers of interrupted saves of the program's own files go; the files
// themselves, other programs' files, names that only look alike and a save
// still under way stay.
TEST(StaleSaves, StartUpRemovesTheProgramsOwnLeftoversOnly) {
  TempHome home;
  const QDateTime now = QDateTime::currentDateTime();
  const QDateTime old = now.addSecs(-3600);
  const struct {
    const char *name;
    bool old;
    bool removed;
  } files[] = {
      {"settings.ini.Ab12Cd", true, true},
      {"perform.dat.xY3zQ9", true, true},
      {"away.dat.000000", true, true},
      {"ignore.dat.ZZZZZZ", true, true},
      {"schemes/Dark.tvq.abcdef", true, true},
      {"smiles/101.gif.q1w2e3", true, true},
      {"sounds/default.wav.r4t5y6", true, true},
      {"perform.dat", true, false},
      {"settings.ini", true, false},
      {"away.dat.123456", false, false},
      {"notes.txt.abcdef", true, false},
      {"perform.dat.abcdefg", true, false},
      {"perform.dat.abc-ef", true, false},
      {"downloaded/photo.gif.abcdef", true, false},
      {"schemes/Dark.tvq", true, false},
      {"smiles/.gif.abcdef", true, false},
      {"Settings.ini.abcdef", true, false},
      {"sounds/x.wav.abcde\xc3\xa9", true, false},
  };
  for (const auto &f : files) {
    home.writeFile(QLatin1String(f.name), "x");
    QFile file(home.path(QLatin1String(f.name)));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << f.name;
    ASSERT_TRUE(file.setFileTime(f.old ? old : now.addSecs(-5), QFileDevice::FileModificationTime)) << f.name;
  }
  const QStringList removed = StaleSaves::remove(home.path(), now);
  for (const auto &f : files) {
    EXPECT_EQ(QFileInfo::exists(home.path(QLatin1String(f.name))), !f.removed) << f.name;
    EXPECT_EQ(removed.contains(home.path(QLatin1String(f.name))), f.removed) << f.name;
  }
}
