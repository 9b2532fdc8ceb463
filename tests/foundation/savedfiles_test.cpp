// Every kind of file the program writes, on a disk that refuses the write:
// the old file stays as it was, no temporary file is left, and the writer
// says it failed where the member learns it.

#include "directconnect/cimage.h"
#include "directconnect/fileframe.h"
#include "directconnect/filereceiver.h"
#include "directconnect/screenshotfile.h"
#include "directconnect/testpictures.h"
#include "downloadserver.h"
#include "foundation/autostart.h"
#include "foundation/chatsettings.h"
#include "foundation/errorlog.h"
#include "foundation/installerdownload.h"
#include "foundation/manifest.h"
#include "foundation/schemefiles.h"
#include "foundation/session.h"
#include "foundation/settingsstore.h"
#include "support/failingwrites.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QMap>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// A file kind: `prepare` writes its old file (there is none for a
// screenshot, which never replaces one); `write` writes it anew and answers
// whether the writer said it failed, once, where the member learns it.
struct Kind {
  const char *name;
  std::function<void(TempHome &)> prepare;
  // True stands for a reported failure, so a write that goes well answers false, and so does one
  // whose report never comes.
  std::function<bool(TempHome &)> write;
  // The new file is over kRoom bytes.
  bool large = true;
};

// The room of a disk that fills during the write: QSettings' lock file fits.
constexpr qint64 kRoom = 1024;

// Puts each number from 0 to count - 1 in place of %1: lines(60, "key%1") gives key0 to key59.
QStringList lines(int count, const QString &text) {
  QStringList out;
  for (int i = 0; i < count; ++i) out << text.arg(i);
  return out;
}

const QString kUsers = QStringLiteral("Users");

// An ASSERT inside one of these lambdas leaves only that lambda; the test that called it records
// the failure and goes on.
const Kind kKinds[] = {
    {"settings",
     [](TempHome &) {
       ASSERT_TRUE(
           SettingsStore::write(kUsers, QStringLiteral("UserString"), QStringLiteral("Alice\x02\x03")));
     },
     [](TempHome &) {
       QList<SettingsStore::Entry> entries;
       // Sixty values of 34 characters make 2040 bytes even without their keys, which is past the
       // 1024 of kRoom.
       for (const QString &key : lines(60, QStringLiteral("key%1")))
         entries.append(
             {QStringLiteral("General"), key, QStringLiteral("a value long enough to fill a page")});
       QStringList told;
       // The report holds told by reference, so it must be cleared before told goes out of scope.
       SettingsStore::setFailureReport([&](const QString &message) { told << message; });
       // A full disk fails every change: the member hears of it once.
       const bool failed = !SettingsStore::writeAll(entries) && !SettingsStore::writeAll(entries);
       SettingsStore::setFailureReport({});
       // On a working disk the first writeAll succeeds, the second is skipped and the answer is
       // false. On a refusing one both fail, yet told must hold one message, not two.
       return failed && told.size() == 1;
     }},
    {"list file",
     [](TempHome &) {
       ASSERT_TRUE(ListFiles::writeFile(AppPath(QStringLiteral("away.dat")), {"old"}, nullptr));
     },
     [](TempHome &) {
       Session session;
       ErrorLog log;
       ChatSettings settings(&session, &log);
       // Each text has at least 36 characters, so sixty of them make 2160 bytes or more.
       for (const QString &text : lines(60, QStringLiteral("Away message %1, long enough to count")))
         settings.AwayMessages.append({text, text});
       return !settings.WriteAwayFile() && log.count() == 1;
     }},
    {"colour scheme",
     [](TempHome &) {
       QString error;
       ASSERT_TRUE(SchemeFiles::save(QStringLiteral("Night"), ColorScheme{}, &error)) << error.toStdString();
     },
     [](TempHome &) {
       ColorScheme scheme;
       // One changed colour makes the new file differ from the one prepare saved; the same bytes
       // again would not count as a change.
       scheme.color5 = 0x123456;
       QString error;
       return !SchemeFiles::save(QStringLiteral("Night"), scheme, &error) && !error.isEmpty();
     },
     false},
    {"manifest", [](TempHome &home) { home.writeFile(QStringLiteral("tavemo.exe.MANIFEST"), "old"); },
     [](TempHome &home) {
       return WriteManifest(home.path(QStringLiteral("tavemo.exe.MANIFEST"))) == ManifestResult::Failed;
     },
     false},
    {"start-up entry",
     [](TempHome &home) {
       // QFile::open creates a file but not the folder above it.
       QDir().mkpath(home.configPath(QStringLiteral("autostart")));
       QFile old(AutostartEntryPath());
       ASSERT_TRUE(old.open(QIODevice::WriteOnly));
       old.write("[Desktop Entry]\n");
     },
     [](TempHome &) {
       QString error;
       return !AddRunEntry(&error) && !error.isEmpty();
     },
     false},
    {"received file", [](TempHome &home) { home.writeFile(QStringLiteral("downloaded/photo.jpg"), "old"); },
     [](TempHome &home) {
       constexpr int kTag = 20;
       FileReceiver receiver;
       receiver.setFolder(home.path(QStringLiteral("downloaded")));
       receiver.setPacketTag(kTag);
       // Both spies are connected before feed, so a signal sent during that call is not missed.
       QSignalSpy received(&receiver, &FileReceiver::fileReceived);
       QSignalSpy failed(&receiver, &FileReceiver::storeFailed);
       const QByteArray bytes(8000, 'p');
       receiver.feed(*fileframe::head(QStringLiteral("photo.jpg"), bytes.size(), kTag) + bytes +
                     fileframe::kTrailer.toByteArray());
       waitUntil([&] { return !received.isEmpty() || !failed.isEmpty(); });
       // A timeout leaves both spies empty and answers false, just as an arrived file does.
       return received.isEmpty() && failed.size() == 1;
     }},
    {"screenshot", [](TempHome &home) { QDir().mkpath(home.path(QStringLiteral("downloaded"))); },
     [](TempHome &home) {
       const auto image = testpictures::make(96, 64, testpictures::screen);
       QObject context;
       // Empty until the callback runs, which keeps "no answer yet" apart from an answer of false.
       std::optional<bool> written;
       WriteScreenshot(*image, home.path(QStringLiteral("downloaded/Bob_ss0.jpg")), &context,
                       [&](bool ok) { written = ok; });
       // If the wait runs out, && stops before the empty optional is read.
       return waitUntil([&] { return written.has_value(); }) && !*written;
     }},
    {"installer",
     [](TempHome &home) { home.writeFile(QStringLiteral("tavemo_install.exe"), "an older installer"); },
     [](TempHome &home) {
       // The length must match the Content-Length in the reply below, or the body would not count
       // as whole.
       const QByteArray body = installerBytes(8000);
       DownloadServer server;
       server.script("/setup.exe",
                     {{httpReply("HTTP/1.1 200 OK", {"Content-Length: 8000", "Connection: close"}, body)}});
       InstallerDownload download;
       download.start(server.url(QStringLiteral("/setup.exe")),
                      home.path(QStringLiteral("tavemo_install.exe")));
       if (!waitUntil([&] { return !download.isRunning(); }, 10000)) return false;
       // The cause is checked too, so a download that broke off on the connection does not pass
       // for a refused disk.
       return download.state() == InstallerDownload::State::Failed &&
              download.failure() == InstallerDownload::Failure::WriteFailed;
     }},
};

// A disk that fills during the write: only files larger than its room meet it.
const DiskRefusal kFills = {"the disk fills during the write",
                            [] { return std::make_shared<FileSizeLimit>(kRoom); }};

}  // namespace

// Runs each kind with no refusal in place. It shows that the writes do change a file, without
// which the next test could pass on a write that never touched the disk.
TEST(SavedFiles, EveryKindIsWrittenWhereTheDiskTakesIt) {
  for (const Kind &kind : kKinds) {
    SCOPED_TRACE(kind.name);
    TempHome home;
    kind.prepare(home);
    const QStringList folders = {home.path(), home.configPath(QStringLiteral("."))};
    // Taken after prepare, so the old file is part of it and only what write does counts as a
    // change.
    const QMap<QString, QByteArray> before = filesUnder(folders);
    EXPECT_FALSE(kind.write(home));
    // The new file only, with no temporary file beside it.
    EXPECT_EQ(filesChanged(before, filesUnder(folders)).size(), 1);
  }
}

TEST(SavedFiles, AWriteTheDiskRefusesLeavesTheOldFileAndSaysSo) {
  const auto check = [](const DiskRefusal &refusal, const Kind &kind) {
    SCOPED_TRACE(std::string(kind.name) + ", " + refusal.name);
    TempHome home;
    kind.prepare(home);
    const QStringList folders = {home.path(), home.configPath(QStringLiteral("."))};
    const QMap<QString, QByteArray> before = filesUnder(folders);
    bool told = false;
    {
      // The refusal lasts as long as this object, and the inner block ends it before the files are
      // compared.
      const auto refused = refusal.arm();
      told = kind.write(home);
    }
    EXPECT_TRUE(told) << "the writer did not say it failed";
    // An empty list covers both promises: the old file keeps its bytes and no new name stands
    // beside it.
    EXPECT_EQ(filesChanged(before, filesUnder(folders)), QStringList());
  };
  for (const DiskRefusal &refusal : diskRefusals())
    for (const Kind &kind : kKinds) check(refusal, kind);
  // A file that fits in 1024 bytes is written whole under this limit, so its writer has no failure
  // to tell and the check would fail.
  for (const Kind &kind : kKinds)
    if (kind.large) check(kFills, kind);
}
