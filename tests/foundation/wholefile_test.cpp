#include "foundation/wholefile.h"

#include "foundation/copiesinprogress.h"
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
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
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

// Whether this process may give a file the owner `uid` and the group `gid`
// (-1: its own): a row of another member's file is made only as root.
static bool canArrange(int uid, int gid) {
  if (::geteuid() == 0) return true;
  if (uid >= 0 && uid_t(uid) != ::geteuid()) return false;
  if (gid < 0 || gid_t(gid) == ::getegid()) return true;
  gid_t groups[256];
  const int n = ::getgroups(256, groups);
  return std::find(groups, groups + std::max(n, 0), gid_t(gid)) != groups + std::max(n, 0);
}

// A new file gets what QSaveFile gave it, an old one keeps its own mode,
// owner and group (as far as the member may give them), and a file that
// must stay private is never readable by others, not even while it is
// written.
TEST(WholeFile, PermissionsAreTheOldFilesOrTheOnesAskedFor) {
  TempHome home;
  const mode_t mask = ::umask(022);
  const struct {
    const char *what;
    int oldMode;  // -1: no old file
    QFileDevice::Permissions asked;
    mode_t expected;
    // The old file's owner and group, kept: -1 the member's own.
    int uid = -1;
    int gid = -1;
  } cases[] = {
      {"new file", -1, {}, 0644},
      {"old file's", 0640, {}, 0640},
      {"asked for, over an old file", 0644, QFileDevice::ReadOwner | QFileDevice::WriteOwner, 0600},
      {"the member's file of a group", 0664, {}, 0664, -1, 1234},
      {"a group's file of another member", 0660, {}, 0660, 1000, 1234},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    if (!canArrange(c.uid, c.gid)) {
      std::cout << "not arranged without root: " << c.what << "\n";
      continue;
    }
    const QString path = home.path(QLatin1String(c.what));
    const QByteArray name = QFile::encodeName(path);
    if (c.oldMode >= 0) {
      home.writeFile(QLatin1String(c.what), "old");
      ASSERT_EQ(::chmod(name.constData(), mode_t(c.oldMode)), 0);
      ASSERT_EQ(::chown(name.constData(), uid_t(c.uid), gid_t(c.gid)), 0);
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
    struct stat st {};
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, c.uid < 0 ? ::geteuid() : uid_t(c.uid));
    EXPECT_EQ(st.st_gid, c.gid < 0 ? ::getegid() : gid_t(c.gid));
  }
  ::umask(mask);
}

// What a replaced file cannot keep, said before it is replaced: another
// member's ownership (only root may give it), a group the member is not
// in, other names, an access list.
TEST(WholeFile, WhatAReplacedFileCannotKeepIsKnownBeforehand) {
  const QList<gid_t> mine = {100, 1234};
  const struct {
    const char *what;
    ReplaceFacts facts;
    bool owner, group, links, acl;
  } cases[] = {
      {"the member's own", {1000, 100, 1, false, 1000, mine}, false, false, false, false},
      {"the member's, of another of the member's groups", {1000, 1234, 1, false, 1000, mine}, false, false,
       false, false},
      {"another member's, of the member's group", {1001, 1234, 1, false, 1000, mine}, true, false, false,
       false},
      {"the member's, of a group the member is not in", {1000, 2000, 1, false, 1000, mine}, false, true, false,
       false},
      {"another member's, of another group", {1001, 2000, 1, false, 1000, mine}, true, true, false, false},
      {"another member's, replaced by root", {1001, 2000, 1, false, 0, {0}}, false, false, false, false},
      {"with another name", {1000, 100, 2, false, 1000, mine}, false, false, true, false},
      {"with an access list", {1000, 100, 1, true, 1000, mine}, false, false, false, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const ReplaceLoss loss = WhatReplacingLoses(c.facts);
    EXPECT_EQ(loss.owner, c.owner);
    EXPECT_EQ(loss.group, c.group);
    EXPECT_EQ(loss.links, c.links);
    EXPECT_EQ(loss.acl, c.acl);
    EXPECT_EQ(ReplaceLossText(loss).isEmpty(), !(c.owner || c.group || c.links || c.acl));
  }

  // Read from a real file and this process.
  TempHome home;
  home.writeFile(QStringLiteral("notes.txt"), "old");
  const QString path = home.path(QStringLiteral("notes.txt"));
  std::optional<ReplaceLoss> loss = WhatReplacingLoses(path);
  ASSERT_TRUE(loss.has_value());
  EXPECT_FALSE(loss->any());
  ASSERT_TRUE(QFile::link(path, home.path(QStringLiteral("link.txt"))));
  ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(home.path("notes 2.txt")).constData()),
            0);
  loss = WhatReplacingLoses(home.path(QStringLiteral("link.txt")));
  ASSERT_TRUE(loss.has_value());
  EXPECT_TRUE(loss->links);
  EXPECT_TRUE(ReplaceLossText(*loss).contains(QLatin1String("hard links"))) << ReplaceLossText(*loss).toStdString();
  EXPECT_FALSE(WhatReplacingLoses(home.path(QStringLiteral("none.txt"))).has_value());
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

// A copy stopped (the program's end, at the member's word) never takes its
// target's name: the old file stays whole and no temporary file is left,
// whether the copy was still writing or the disk held it in its sync, which
// cannot be interrupted: the temporary file's name goes all the same.
TEST(WholeFileInBackground, AStoppedCopyLeavesTheOldFileWholeAndNoTemporary) {
  const struct {
    const char *what;
    std::function<std::shared_ptr<void>(const QString &folder)> disk;
    // Where the copy is when it is stopped.
    std::function<bool(const CopyControl &)> reached;
  } cases[] = {
      {"held in its sync", [](const QString &folder) { return std::make_shared<HeldSyncs>(folder); },
       [](const CopyControl &c) { return c.syncing(); }},
      {"writing to a slow disk",
       [](const QString &folder) { return std::make_shared<SlowDisk>(folder, 50, 64 * 1024); },
       [](const CopyControl &c) { return c.copied() > 0; }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TempHome home;
    home.writeFile(QStringLiteral("film.mkv"), patterned(4 * 1024 * 1024, 3));
    ASSERT_TRUE(QDir().mkpath(home.path(QStringLiteral("stick"))));
    const QString target = home.path(QStringLiteral("stick/film.mkv"));
    ASSERT_TRUE(writeFile(target, "the member's"));
    QObject context;
    std::shared_ptr<void> disk = c.disk(home.path(QStringLiteral("stick")));
    std::optional<WholeFileResult> copied;
    CopyWholeFileInBackground(home.path(QStringLiteral("film.mkv")), target, &context,
                              [&](const WholeFileResult &r) { copied = r; });
    const std::shared_ptr<CopyControl> control = CopiesInProgress::instance()->copies().last().control;
    ASSERT_TRUE(control);
    ASSERT_TRUE(waitUntil([&] { return c.reached(*control); }));
    EXPECT_EQ(control->size(), 4 * 1024 * 1024);

    ASSERT_TRUE(control->stop());
    ASSERT_TRUE(waitUntil([&] { return control->settled(); })) << "the temporary file stayed";
    EXPECT_EQ(contents(target), "the member's");
    EXPECT_EQ(QDir(home.path(QStringLiteral("stick"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("film.mkv")});
    disk.reset();
    ASSERT_TRUE(waitUntil([&] { return copied.has_value(); }));
    EXPECT_TRUE(copied->stopped);
    EXPECT_FALSE(copied->ok);
    EXPECT_EQ(contents(target), "the member's");
    EXPECT_EQ(QDir(home.path(QStringLiteral("stick"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("film.mkv")});
  }
}

// A stop that comes at either edge of a copy's life: before its worker has
// its temporary file in hand, the copy is settled only once the worker has
// removed that file (the end would otherwise leave it behind); as the copy
// takes its name, it is too late to stop, the member is told the target
// has the copy's contents, and it settles once the name is taken. A copy
// whose worker has not taken it up yet (it waits behind another) made
// nothing: it is settled at once, and its worker, when it comes, does
// nothing.
TEST(CopyControl, AStopAtEitherEdgeSettlesOnlyWhenTheWorkerLetGo) {
  const struct {
    const char *name;
    std::function<void(CopyControl &)> before;
    bool stopped;
    bool settledAtOnce;
    std::function<void(CopyControl &)> worker;
  } edges[] = {
      {"before its worker took it up", [](CopyControl &) {}, true, true,
       [](CopyControl &c) { EXPECT_FALSE(c.begin()); }},
      {"before its temporary is in hand", [](CopyControl &c) { ASSERT_TRUE(c.begin()); }, true, false,
       [](CopyControl &c) { EXPECT_FALSE(c.madeTemporary(QStringLiteral("/nowhere/.tavemo-temp-x"))); }},
      {"as it takes its name",
       [](CopyControl &c) {
         ASSERT_TRUE(c.begin());
         ASSERT_TRUE(c.startRename());
       },
       false, false, [](CopyControl &) {}},
  };
  for (const auto &edge : edges) {
    SCOPED_TRACE(edge.name);
    const auto control = std::make_shared<CopyControl>();
    ASSERT_NO_FATAL_FAILURE(edge.before(*control));
    EXPECT_EQ(control->stop(), edge.stopped);
    EXPECT_EQ(control->tooLate(), !edge.stopped);
    EXPECT_EQ(control->settled(), edge.settledAtOnce) << "settled while its worker still holds its files";
    edge.worker(*control);
    control->temporaryGone();
    EXPECT_TRUE(control->settled());
  }
}
