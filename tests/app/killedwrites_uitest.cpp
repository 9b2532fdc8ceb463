// Every kind of write the program makes, killed mid-way (SIGKILL, in a
// process of its own) at each of its steps, then the program started: no
// temporary file of the program's is left anywhere it writes (a folder the
// member saved a copy to too), and every other file, the member's own above
// all, is still there.

#include "app/startup.h"
#include "connection/secretstore.h"
#include "connection/windows/chatlogin.h"
#include "foundation/autostart.h"
#include "foundation/settingsstore.h"
#include "foundation/tempfiles.h"
#include "support/failingwrites.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The kinds of write, as the child program names them; "midway" kills a
// write that streams in while its bytes arrive.
struct Kind {
  const char *name;
  bool streams = false;
};

const Kind kKinds[] = {
    {"settings"},       {"list"},       {"scheme"},          {"startup-entry"}, {"smiley"},
    {"received", true}, {"screenshot"}, {"installer", true}, {"saved-copy"},
};

// Files of the member's, named as a member names backups.
const char *const kMembers[] = {
    "settings.ini.backup",      "away.dat.before",        "ignore.dat.old001",   "perform.dat.2024v1",
    "schemes/night.tvq.backup", "sounds/ring.wav.backup", "smiles/1.gif.origin", "downloaded/photo.jpg.backup",
};

struct Run {
  bool killed = false;
  QString output;
};

Run runChild(const QString &kind, const QString &killAt) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TAVEMO_KILL_AT"), killAt);
  child.setProcessEnvironment(env);
  child.start(QStringLiteral(CHILD_PROGRAM), {QStringLiteral("write"), kind});
  Run run;
  if (!child.waitForStarted(10000) || !waitUntil([&] { return child.state() == QProcess::NotRunning; }, 30000)) {
    child.kill();
    child.waitForFinished(5000);
    run.output = QStringLiteral("did not end");
    return run;
  }
  run.killed = child.exitStatus() == QProcess::CrashExit;
  run.output = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
  if (!run.killed && child.exitCode() != 0)
    run.output += QStringLiteral(" (exit %1) ").arg(child.exitCode()) + QString::fromLocal8Bit(child.readAllStandardError());
  return run;
}

// The program's temporary files under the folders.
QStringList tempFilesUnder(const QStringList &folders) {
  QStringList out;
  for (const QString &folder : folders) {
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext()) {
      const QString path = it.next();
      if (TempFiles::isTempName(QFileInfo(path).fileName()) || path.endsWith(QLatin1String(".ini.lock")))
        out << path;
    }
  }
  return out;
}

// Every file under the folders, dated two hours back: the left-overs are
// past the clean-up's minimum age.
QStringList ageAll(const QStringList &folders) {
  QStringList out;
  const QDateTime old = QDateTime::currentDateTime().addSecs(-7200);
  for (const QString &folder : folders) {
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      if (file.open(QIODevice::ReadWrite)) file.setFileTime(old, QFileDevice::FileModificationTime);
      out << path;
    }
  }
  return out;
}

void killEachWriteThenStart(TempHome &home, const QList<Kind> &kinds) {
  for (const char *name : kMembers) home.writeFile(QLatin1String(name), "the member's own");
  // Each kind's old file, where one replaces another.
  ASSERT_TRUE(SettingsStore::write(QStringLiteral("General"), QStringLiteral("old"), QStringLiteral("value")));
  home.writeFile(QStringLiteral("away.dat"), "'Old\x01text\r\n");
  home.writeFile(QStringLiteral("downloaded/photo.jpg"), "an older photo");
  home.writeFile(QStringLiteral("tavemo_install.exe"), "an older installer");
  const QStringList folders = {home.path(), home.configPath(QStringLiteral("."))};

  for (const Kind &kind : kinds) {
    SCOPED_TRACE(kind.name);
    const QStringList before = tempFilesUnder(folders);
    int kills = 0;
    if (kind.streams) {
      const Run run = runChild(QLatin1String(kind.name), QStringLiteral("midway"));
      EXPECT_TRUE(run.killed) << "midway: " << run.output.toStdString();
      kills += run.killed;
    }
    // At each sync, then at each rename, until the write gets past the last one.
    for (const char *step : {"sync", "rename"}) {
      for (int n = 1; n <= 8; ++n) {
        const QString point = QStringLiteral("%1:%2").arg(QLatin1String(step)).arg(n);
        const Run run = runChild(QLatin1String(kind.name), point);
        if (!run.killed) {
          EXPECT_EQ(run.output.toStdString(), "done") << point.toStdString();
          break;
        }
        ++kills;
      }
    }
    EXPECT_GE(kills, 1);
    // The kills left the program's temporary files behind.
    EXPECT_GT(tempFilesUnder(folders).size(), before.size());
  }

  const QStringList temps = tempFilesUnder(folders);
  QStringList kept = ageAll(folders);
  for (const QString &temp : temps) kept.removeAll(temp);
  // The program's note of the folders copies went to goes once they are clean.
  kept.removeAll(home.path(QStringLiteral("copyfolders.dat")));
  {
    MemorySecretStore secrets;
    Startup program;
    program.setMediaProbe([] { return true; });
    program.setSecretStore(&secrets);
    program.Main();
    ASSERT_NE(program.loginWindow(), nullptr);
  }
  EXPECT_EQ(tempFilesUnder(folders).join(u'\n').toStdString(), "");
  for (const QString &path : kept) EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
  for (const char *name : kMembers) EXPECT_EQ(home.readFile(QLatin1String(name)), "the member's own") << name;
}

}  // namespace

// The program in a TAVEMO_HOME folder, its "downloaded" folder a link the
// member made to a folder of his own choosing.
TEST(KilledWrites, NoTemporaryFileOutlivesTheNextStartInTheProgramsHomeAndTheChosenDownloadFolder) {
  TempHome home;
  QTemporaryDir chosen;
  ASSERT_TRUE(QFile::link(chosen.path(), home.path(QStringLiteral("downloaded"))));
  killEachWriteThenStart(home, QList<Kind>(std::begin(kKinds), std::end(kKinds)));
  EXPECT_TRUE(QFileInfo::exists(chosen.filePath(QStringLiteral("photo.jpg.backup"))));
}

// The program as installed: the settings in the per-user configuration
// folder ("Tavemo/Tavemo.ini"), the data folder under XDG_DATA_HOME.
TEST(KilledWrites, NoTemporaryFileOutlivesTheNextStartInTheFoldersOfANormalInstall) {
  TempHome home(TempHome::Install::PerUser);
  killEachWriteThenStart(home, {{"settings"}, {"list"}, {"received", true}});
}
