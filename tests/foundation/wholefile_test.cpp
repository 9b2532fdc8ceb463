#include "foundation/wholefile.h"

#include "foundation/stalesaves.h"
#include "foundation/tempfiles.h"
#include "support/failingwrites.h"
#include "support/filebytes.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>

namespace {

QByteArray contents(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

mode_t modeOf(const QString &path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

// A new file gets what QSaveFile gave it, an old one keeps its own, and a
// file that must stay private is never readable by others, not even while
// it is written.
TEST(WholeFile, PermissionsAreTheOldFilesOrTheOnesAskedFor) {
  TempHome home;
  const mode_t mask = ::umask(022);
  const struct {
    const char *what;
    int oldMode;  // -1: no old file
    QFileDevice::Permissions asked;
    mode_t expected;
  } cases[] = {
      {"new file", -1, {}, 0644},
      {"old file's", 0640, {}, 0640},
      {"asked for, over an old file", 0644, QFileDevice::ReadOwner | QFileDevice::WriteOwner, 0600},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = home.path(QLatin1String(c.what));
    if (c.oldMode >= 0) {
      home.writeFile(QLatin1String(c.what), "old");
      ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.oldMode)), 0);
    }
    WholeFileOptions options;
    options.permissions = c.asked;
    WholeFile file(path, options);
    ASSERT_TRUE(file.open());
    if (c.asked) {
      EXPECT_EQ(modeOf(file.tempPath()) & 077, 0u) << "readable by others while written";
    }
    ASSERT_TRUE(file.write("new"));
    ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
    EXPECT_EQ(contents(path), "new");
    EXPECT_EQ(modeOf(path), c.expected);
  }
  ::umask(mask);
}

TEST(WholeFile, ALinkIsWrittenThroughOrReplacedAsAsked) {
  TempHome home;
  home.writeFile(QStringLiteral("real.ini"), "old");
  const QString link = home.path(QStringLiteral("link.ini"));
  ASSERT_TRUE(QFile::link(home.path(QStringLiteral("real.ini")), link));

  ASSERT_TRUE(WriteWholeFile(link, "through"));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(contents(home.path(QStringLiteral("real.ini"))), "through");

  WholeFileOptions replace;
  replace.followLinks = false;
  ASSERT_TRUE(WriteWholeFile(link, "replaced", nullptr, replace));
  EXPECT_FALSE(QFileInfo(link).isSymLink());
  EXPECT_EQ(contents(link), "replaced");
  EXPECT_EQ(contents(home.path(QStringLiteral("real.ini"))), "through");
}

// A write's temporary file lies beside the file, named as the program's
// own; the next start knows it for one, and leaves it while a copy of the
// program still writes it.
TEST(WholeFile, ATemporaryFileIsTheProgramsOwnBesideTheFile) {
  TempHome home;
  for (const char *name : {"settings.ini", "away.dat", "schemes/Night.tvq"}) {
    SCOPED_TRACE(name);
    home.writeFile(QLatin1String(name), "old");
    WholeFile file(home.path(QLatin1String(name)));
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("half"));
    const QString temp = file.tempPath();
    EXPECT_EQ(QFileInfo(temp).absolutePath(), QFileInfo(home.path(QLatin1String(name))).absolutePath());
    EXPECT_TRUE(TempFiles::isTempName(QFileInfo(temp).fileName())) << temp.toStdString();
    const QDateTime later = QDateTime::currentDateTime().addSecs(StaleSaves::kMinimumAgeSeconds + 60);
    EXPECT_EQ(StaleSaves::removeLeftovers(later), QStringList());
    EXPECT_TRUE(QFileInfo::exists(temp));
    EXPECT_EQ(contents(home.path(QLatin1String(name))), "old");
  }
}

// A copy never holds up the files being finished: a screenshot or a
// received file takes its name while the sync of a large copy before it
// still waits on a slow disk, and the copy completes after all.
TEST(WholeFileInBackground, AFinishNeverWaitsForACopy) {
  TempHome home;
  const QByteArray film = patterned(1024 * 1024, 1);
  home.writeFile(QStringLiteral("film.mkv"), film);
  ASSERT_TRUE(QDir().mkpath(home.path(QStringLiteral("stick"))));
  const QString copy = home.path(QStringLiteral("stick/film.mkv"));
  QObject context;
  HeldSyncs slowStick(home.path(QStringLiteral("stick")));
  std::optional<WholeFileResult> copied;
  CopyWholeFileInBackground(home.path(QStringLiteral("film.mkv")), copy, &context,
                            [&](const WholeFileResult &r) { copied = r; });
  ASSERT_TRUE(waitUntil([&] { return slowStick.waiting() == 1; }));

  WholeFile shot(home.path(QStringLiteral("shot.png")));
  ASSERT_TRUE(shot.open());
  ASSERT_TRUE(shot.write("a picture"));
  std::optional<WholeFileResult> finished;
  shot.commitInBackground(&context, [&](const WholeFileResult &r) { finished = r; });
  EXPECT_TRUE(waitUntil([&] { return finished.has_value(); }, 10000)) << "the finish waited for the copy";
  EXPECT_TRUE(finished && finished->ok);
  EXPECT_EQ(contents(home.path(QStringLiteral("shot.png"))), "a picture");
  EXPECT_FALSE(copied.has_value());

  slowStick.release();
  ASSERT_TRUE(waitUntil([&] { return copied.has_value(); }));
  EXPECT_TRUE(copied->ok) << copied->error.toStdString();
  EXPECT_TRUE(contents(copy) == film);
}

// A file cancelled while it waits for its turn, as an installer download is
// when the member cancels it or the program ends, is thrown away without
// its sync: the disk never writes what nobody keeps.
TEST(WholeFileInBackground, AFileCancelledBeforeItsTurnIsThrownAwayUnsynced) {
  TempHome home;
  ASSERT_TRUE(QDir().mkpath(home.path(QStringLiteral("slow"))));
  QObject context;
  HeldSyncs slow(home.path(QStringLiteral("slow")));
  WholeFile first(home.path(QStringLiteral("slow/first.txt")));
  ASSERT_TRUE(first.open());
  ASSERT_TRUE(first.write("first"));
  bool firstDone = false;
  first.commitInBackground(&context, [&](const WholeFileResult &) { firstDone = true; });
  ASSERT_TRUE(waitUntil([&] { return slow.waiting() == 1; }));

  const QString target = home.path(QStringLiteral("tavemo_install.exe"));
  WholeFile installer(target);
  ASSERT_TRUE(installer.open());
  ASSERT_TRUE(installer.write(patterned(1024 * 1024, 2)));
  const QString temp = QFileInfo(installer.tempPath()).canonicalFilePath();
  bool told = false;
  QFuture<WholeFileResult> finishing =
      installer.commitInBackground(&context, [&](const WholeFileResult &) { told = true; });
  finishing.cancel();
  slow.release();
  ASSERT_TRUE(waitUntil([&] { return firstDone && finishing.isFinished(); }));

  EXPECT_FALSE(slow.synced().contains(temp)) << slow.synced().join(u' ').toStdString();
  EXPECT_FALSE(QFile::exists(temp));
  EXPECT_FALSE(QFile::exists(target));
  EXPECT_FALSE(told);
  EXPECT_EQ(contents(home.path(QStringLiteral("slow/first.txt"))), "first");
}
