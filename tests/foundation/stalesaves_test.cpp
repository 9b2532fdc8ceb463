#include "foundation/stalesaves.h"

#include "foundation/wholefile.h"
#include "support/temphome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Where a name lies: the data folder, the folder of the per-user settings
// file, or the folder of the start-up entry.
enum class Place { Data, Settings, Autostart };

struct Name {
  Place place;
  const char *name;
  bool removed;
  bool young = false;  // written seconds ago
};

// The member's own files, some named as backups are ("settings.ini.backup",
// six letters after a dot), stay; the program's temporary files, marked
// with its own hidden prefix, go, in every folder it writes to; a
// temporary file seconds old may be another copy's save still at work.
const Name kNames[] = {
    {Place::Data, "settings.ini.backup", false},
    {Place::Data, "away.dat.before", false},
    {Place::Data, "ignore.dat.old001", false},
    {Place::Data, "perform.dat.2024v1", false},
    {Place::Data, "tavemo_install.exe.backup", false},
    {Place::Data, "schemes/night.tvq.backup", false},
    {Place::Data, "sounds/ring.wav.backup", false},
    {Place::Data, "smiles/1.gif.origin", false},
    {Place::Data, "downloaded/settings.ini.backup", false},
    {Place::Data, "downloaded/photo.jpg.before", false},
    {Place::Data, "downloaded/1.gif.origin", false},
    {Place::Data, "downloaded/.hidden-notes", false},
    {Place::Settings, "Tavemo.ini.backup", false},
    {Place::Settings, "Tavemo.ini.Ab12Cd", false},
    {Place::Autostart, "tavemo.desktop.backup", false},
    // Near the mark, and not it.
    {Place::Data, ".tavemo-temp-abc12", false},
    {Place::Data, ".tavemo-temp-abc1234", false},
    {Place::Data, "tavemo-temp-abc123", false},
    {Place::Data, ".tavemo-tempabc123", false},
    {Place::Data, ".tavemo-temp-abc-12", false},
    {Place::Data, "downloaded/.tavemo-temp-abc12\xc3\xa9", false},
    // The program's own.
    {Place::Data, ".tavemo-temp-Ab12Cd", true},
    {Place::Data, ".tavemo-temp-Ab12Cd.lock", true},
    {Place::Data, ".tavemo-temp-Ab12Cd.x9Y8z7", true},
    {Place::Data, "schemes/.tavemo-temp-000000", true},
    {Place::Data, "smiles/.tavemo-temp-ZZZZZZ", true},
    {Place::Data, "sounds/.tavemo-temp-q1w2e3", true},
    {Place::Data, "downloaded/.tavemo-temp-r4t5y6", true},
    {Place::Settings, ".tavemo-temp-u7i8o9", true},
    {Place::Settings, ".tavemo-temp-u7i8o9.lock", true},
    {Place::Autostart, ".tavemo-temp-p0a1s2", true},
    {Place::Data, ".tavemo-temp-young1", false, true},
    {Place::Data, "downloaded/.tavemo-temp-young2", false, true},
};

void check(TempHome &home, const QString &settingsFolder) {
  const QDateTime now = QDateTime::currentDateTime();
  const auto pathOf = [&](const Name &n) {
    switch (n.place) {
      case Place::Data:
        return home.path(QString::fromUtf8(n.name));
      case Place::Settings:
        return QDir(settingsFolder).filePath(QString::fromUtf8(n.name));
      case Place::Autostart:
        return home.configPath(QStringLiteral("autostart/") + QString::fromUtf8(n.name));
    }
    return QString();
  };
  for (const Name &n : kNames) {
    const QString path = pathOf(n);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path())) << n.name;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << n.name;
    file.write("the member's, or a save cut short");
    ASSERT_TRUE(file.flush()) << n.name;
    ASSERT_TRUE(file.setFileTime(n.young ? now.addSecs(-5) : now.addSecs(-7200), QFileDevice::FileModificationTime))
        << n.name;
  }
  const QStringList removed = StaleSaves::removeLeftovers(now);
  for (const Name &n : kNames) {
    const QString path = pathOf(n);
    EXPECT_EQ(QFileInfo::exists(path), !n.removed) << n.name;
    EXPECT_EQ(removed.contains(path) || removed.contains(QFileInfo(path).canonicalFilePath()), n.removed)
        << n.name;
  }
}

}  // namespace

// The program in a TAVEMO_HOME folder, its "downloaded" folder a link the
// member made to a folder of his own choosing.
TEST(StaleSaves, StartUpRemovesTheProgramsOwnLeftoversOnlyInItsHomeAndTheChosenDownloadFolder) {
  TempHome home;
  QTemporaryDir chosen;
  ASSERT_TRUE(QFile::link(chosen.path(), home.path(QStringLiteral("downloaded"))));
  check(home, home.path());
  EXPECT_TRUE(QFileInfo::exists(chosen.filePath(QStringLiteral("photo.jpg.before"))));
  EXPECT_FALSE(QFileInfo::exists(chosen.filePath(QStringLiteral(".tavemo-temp-r4t5y6"))));
}

// The program as installed: the data folder under XDG_DATA_HOME, the
// settings in the per-user configuration folder.
TEST(StaleSaves, StartUpRemovesTheProgramsOwnLeftoversOnlyInTheFoldersOfANormalInstall) {
  TempHome home(TempHome::Install::PerUser);
  check(home, home.configPath(QStringLiteral("Tavemo")));
}

// A file another copy of the program still writes into (a transfer that
// stalled for minutes) stays, however old its last byte.
TEST(StaleSaves, AFileARunningCopyStillWritesIntoStays) {
  TempHome home;
  ASSERT_TRUE(QDir().mkpath(home.path(QStringLiteral("downloaded"))));
  auto spool = std::make_unique<WholeFile>(home.path(QStringLiteral("downloaded/big.bin")));
  ASSERT_TRUE(spool->open());
  ASSERT_TRUE(spool->write("the first half"));
  const QString temp = spool->tempPath();
  const QDateTime now = QDateTime::currentDateTime();
  {
    QFile file(temp);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(now.addSecs(-7200), QFileDevice::FileModificationTime));
  }
  EXPECT_EQ(StaleSaves::removeLeftovers(now), QStringList());
  EXPECT_TRUE(QFileInfo::exists(temp));
}

// A folder of the member's that a copy was saved to is looked at by the
// starts after it, as the program's own folders are, until it holds no
// marked file; a folder that is gone is forgotten, and the program's own
// folders are never noted.
TEST(StaleSaves, AFolderACopyWasSavedToIsLookedAtUntilItHoldsNoMarkedFile) {
  TempHome home;
  QTemporaryDir cleaned;
  QTemporaryDir busy;
  auto gone = std::make_unique<QTemporaryDir>();
  const QString gonePath = gone->path();
  const QDateTime now = QDateTime::currentDateTime();
  const auto make = [](const QString &path, const QDateTime &when) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("a copy cut short") > 0 && file.flush() &&
           file.setFileTime(when, QFileDevice::FileModificationTime);
  };
  const QString left = cleaned.filePath(QStringLiteral(".tavemo-temp-Ab12Cd"));
  const QString members = cleaned.filePath(QStringLiteral("film.mkv.backup"));
  const QString young = busy.filePath(QStringLiteral(".tavemo-temp-young1"));
  ASSERT_TRUE(make(left, now.addSecs(-7200)));
  ASSERT_TRUE(make(members, now.addSecs(-7200)));
  ASSERT_TRUE(make(young, now.addSecs(-5)));
  const QStringList ownFolders = StaleSaves::folders();
  for (const QString &folder : {cleaned.path(), busy.path(), gonePath, home.path(QStringLiteral("."))})
    StaleSaves::noteFolder(folder);
  StaleSaves::noteFolder(cleaned.path());
  const auto noted = [&] {
    QStringList out = StaleSaves::folders();
    for (const QString &own : ownFolders) out.removeOne(own);
    return out;
  };
  const QString real = QFileInfo(cleaned.path()).canonicalFilePath();
  const QString realBusy = QFileInfo(busy.path()).canonicalFilePath();
  const QString realGone = QFileInfo(gonePath).canonicalFilePath();
  ASSERT_EQ(noted().join(u' ').toStdString(),
            QStringList({real, realBusy, realGone}).join(u' ').toStdString());
  gone.reset();

  EXPECT_EQ(StaleSaves::removeLeftovers(now).join(u' ').toStdString(),
            QDir(real).filePath(QStringLiteral(".tavemo-temp-Ab12Cd")).toStdString());
  EXPECT_FALSE(QFileInfo::exists(left));
  EXPECT_TRUE(QFileInfo::exists(members));
  EXPECT_TRUE(QFileInfo::exists(young)) << "another copy's save may be at work";
  EXPECT_EQ(noted().join(u' ').toStdString(), realBusy.toStdString());

  EXPECT_EQ(StaleSaves::removeLeftovers(now.addSecs(7200)).join(u' ').toStdString(),
            QDir(realBusy).filePath(QStringLiteral(".tavemo-temp-young1")).toStdString());
  EXPECT_EQ(noted().join(u' ').toStdString(), "");
}
