// "Save File As" on a received file in the conversation window the program
// makes: the member's file at the chosen path is replaced only by a whole
// copy, a copy that fails leaves it as it was and says why in a box, and a
// large file is copied while the windows keep going.
#include "directconnect/directconnection.h"
#include "directconnect/pmlines.h"
#include "foundation/stalesaves.h"
#include "foundation/tempfiles.h"
#include "privatemessages/windows/chatpm.h"
#include "support/failingwrites.h"
#include "support/filebytes.h"
#include "support/loopwatch.h"
#include "support/testhelpers.h"
#include "support/ui/registryrig.h"
#include "support/ui/savefileas.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <memory>

namespace {

const QString kNotSaved = QStringLiteral("Error: File Not Saved");

// The program's temporary files in `folder`.
QStringList tempFilesIn(const QString &folder) {
  QStringList out;
  for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (TempFiles::isTempName(name) || name.startsWith(QLatin1String("qt_temp"))) out << name;
  return out;
}

// The conversation window as the registry makes it, a conversation with Ann
// open, and a folder of the member's own, outside the program's.
class SaveFileAs : public ::testing::Test {
 protected:
  RegistryRig rig;
  QTemporaryDir members;
  ChatPM *pm = nullptr;
  int slot = 0;

  void SetUp() override {
    pm = rig.windows.pm();
    pm->OpenPMTab(QStringLiteral("Ann"));
    slot = pm->selectedSlot();
    ASSERT_TRUE(QDir().mkpath(rig.home.path(QStringLiteral("downloaded"))));
  }

  // A file Ann sent, its line shown in the conversation.
  QString received(const QString &name, const QByteArray &bytes) {
    const QString path = rig.home.path(QStringLiteral("downloaded/") + name);
    EXPECT_TRUE(writeFile(path, bytes));
    showReceivedFile(pm, slot, path, name);
    return path;
  }
  QString mine(const QString &name) const { return QDir(members.path()).filePath(name); }

  // ...and names `chosen` in it; a file already there is asked about first.
  void saveAs(const QString &source, const QString &chosen) {
    ASSERT_TRUE(saveFileAs(pm, slot, source, chosen));
  }
  // The member answers the question about the file already there.
  void overwrite() {
    QMessageBox *ask = shownBox(QStringLiteral("Overwrite?"));
    ASSERT_NE(ask, nullptr);
    ask->button(QMessageBox::Yes)->click();
  }
  // A box on screen, of the window or of none.
  static QMessageBox *shownBox(const QString &title) {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible() && b->windowTitle() == title)
        return b;
    return nullptr;
  }
};

// A copy the disk refuses, or whose file is gone, leaves the member's file
// at the chosen path byte for byte as it was, no temporary file beside it,
// and a box naming the file and the cause: quiet, as the answer comes while
// the member may be typing.
TEST_F(SaveFileAs, AFailedCopyKeepsTheMembersFileAndSaysWhy) {
  const QString old = mine(QStringLiteral("notes.txt"));
  const QByteArray oldBytes = patterned(20000, 1);
  const QByteArray sent = patterned(64 * 1024, 2);
  const QString folder = members.path();
  const struct {
    const char *name;
    std::function<std::shared_ptr<void>()> arm;
    const char *cause;
    bool sourceGone = false;
  } cases[] = {
      {"the disk is full", [&] { return std::make_shared<FullDisk>(folder); }, "No space left on device"},
      {"the disk fills during the copy", [] { return std::make_shared<FileSizeLimit>(1024); },
       "File too large"},
      {"the sync to disk fails", [] { return std::make_shared<FailingSync>(); }, "Input/output error"},
      {"the folder is read-only", [&] { return std::make_shared<ReadOnlyDisk>(folder); },
       "Read-only file system"},
      {"the received file is gone", [] { return std::shared_ptr<void>(); }, "No such file or directory",
       true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(writeFile(old, oldBytes));
    const QString source = received(QStringLiteral("notes.txt"), sent);
    if (c.sourceGone) {
      ASSERT_TRUE(QFile::remove(source));
    }
    const QMap<QString, QByteArray> before = filesUnder({folder});
    QMessageBox *told = nullptr;
    {
      const auto refused = c.arm();
      saveAs(source, old);
      overwrite();
      EXPECT_TRUE(waitUntil([&] { return (told = shownBox(kNotSaved)) != nullptr; }))
          << "a failed copy is told";
    }
    EXPECT_EQ(filesChanged(before, filesUnder({folder})).join(u' ').toStdString(), "");
    if (!told) continue;
    EXPECT_TRUE(told->text().contains(QDir::toNativeSeparators(old))) << told->text().toStdString();
    EXPECT_TRUE(told->text().contains(QLatin1String(c.cause))) << told->text().toStdString();
    EXPECT_EQ(told->textFormat(), Qt::PlainText);
    EXPECT_EQ(told->windowModality(), Qt::NonModal);
    EXPECT_TRUE(told->testAttribute(Qt::WA_ShowWithoutActivating));
    told->close();
  }
}

// Saved over the member's file, as a new file and onto itself, the copy is
// the received file byte for byte, and nothing else is left in the folder.
TEST_F(SaveFileAs, ASavedCopyIsTheWholeFileAndLeavesNoTemporaryFile) {
  const QByteArray sent = patterned(3 * 1024 * 1024 + 17, 3);
  const QString source = received(QStringLiteral("song.mp3"), sent);
  const QString over = mine(QStringLiteral("song.mp3"));
  ASSERT_TRUE(writeFile(over, "an older song"));
  saveAs(source, over);
  overwrite();
  EXPECT_TRUE(waitUntil([&] { return QFileInfo(over).size() == sent.size(); }));
  const QString fresh = mine(QStringLiteral("copy.mp3"));
  saveAs(source, fresh);
  EXPECT_TRUE(waitUntil([&] { return QFileInfo(fresh).size() == sent.size(); }));
  // The same path is no copy: the file stays.
  saveAs(source, source);
  overwrite();

  for (const QString &copy : {over, fresh}) {
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == sent) << copy.toStdString();
  }
  EXPECT_EQ(
      QDir(members.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).join(u' ').toStdString(),
      "copy.mp3 song.mp3");
  EXPECT_EQ(tempFilesIn(rig.home.path(QStringLiteral("downloaded"))).join(u' ').toStdString(), "");
  // No copy said it failed, the one onto itself neither.
  EXPECT_FALSE(waitUntil([&] { return shownBox(kNotSaved) != nullptr; }, 300));
  QFile file(source);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll() == sent);
}

// A copy over the member's file keeps that file's permissions, whatever the
// received file's (the spool's 0600), and its owner and group as far as
// the member may give them; a new file gets what any new file of the
// member's gets, 0666 less the umask. A shared file stays shared.
TEST_F(SaveFileAs, ASavedCopyKeepsTheMembersPermissions) {
  const QString source = received(QStringLiteral("notes.txt"), patterned(5000, 5));
  ASSERT_TRUE(QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  const struct {
    const char *name;
    mode_t umask;
    int oldMode;  // -1: no file there yet
    mode_t kept;
    // The old file's owner and group, kept: -1 the member's own. Another
    // member's file is made only as root.
    int uid = -1;
    int gid = -1;
  } cases[] = {
      {"over a group's file of another member", 022, 0660, 0660, 1000, 1234},
      {"over a file others read", 022, 0644, 0644},
      {"over a file the group writes", 022, 0664, 0664},
      {"over a file others write, past the umask", 077, 0666, 0666},
      {"over an executable", 022, 0755, 0755},
      // The new bytes are no longer what the marks were set for.
      {"over a set-user program", 022, 04755, 0755},
      {"a new file", 022, -1, 0644},
      {"a new file, a strict umask", 077, -1, 0600},
      {"a new file, an open umask", 002, -1, 0664},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.uid >= 0 && ::geteuid() != 0) {
      std::cout << "not arranged without root: " << c.name << "\n";
      continue;
    }
    const QString chosen = mine(QStringLiteral("copy%1.txt").arg(++n));
    if (c.oldMode >= 0) {
      ASSERT_TRUE(writeFile(chosen, "the member's"));
      ASSERT_EQ(::chmod(QFile::encodeName(chosen).constData(), mode_t(c.oldMode)), 0);
      ASSERT_EQ(::chown(QFile::encodeName(chosen).constData(), uid_t(c.uid), gid_t(c.gid)), 0);
    }
    const mode_t before = ::umask(c.umask);
    saveAs(source, chosen);
    if (c.oldMode >= 0) overwrite();
    const bool copied = waitUntil([&] { return QFileInfo(chosen).size() == 5000; });
    ::umask(before);
    ASSERT_TRUE(copied);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(chosen).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.kept) << std::oct << (st.st_mode & 07777);
    EXPECT_EQ(st.st_uid, c.uid < 0 ? ::geteuid() : uid_t(c.uid));
    EXPECT_EQ(st.st_gid, c.gid < 0 ? ::getegid() : gid_t(c.gid));
  }
  EXPECT_EQ(shownBox(kNotSaved), nullptr);
}

// What the member's file cannot keep once replaced is said in the question
// before it is: a file with other names (hard links) keeps its old bytes
// under them. A file that keeps all is asked about as ever.
TEST_F(SaveFileAs, TheOverwriteQuestionSaysWhatTheFileCannotKeep) {
  const QString source = received(QStringLiteral("notes.txt"), patterned(5000, 6));
  const QString plain = mine(QStringLiteral("plain.txt"));
  const QString linked = mine(QStringLiteral("linked.txt"));
  ASSERT_TRUE(writeFile(plain, "the member's"));
  ASSERT_TRUE(writeFile(linked, "the member's"));
  ASSERT_EQ(::link(QFile::encodeName(linked).constData(), QFile::encodeName(mine("other name.txt")).constData()),
            0);
  const struct {
    const char *name;
    QString chosen;
    const char *said;  // nullptr: the question alone
  } cases[] = {
      {"the member's own file", plain, nullptr},
      {"a file with another name", linked, "other names (hard links), which keep the old contents"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    saveAs(source, c.chosen);
    QMessageBox *ask = shownBox(QStringLiteral("Overwrite?"));
    ASSERT_NE(ask, nullptr);
    const QString text = ask->text();
    EXPECT_TRUE(text.startsWith(QLatin1String("File already exists, do you wish to overwrite?")));
    if (c.said) {
      EXPECT_TRUE(text.contains(QLatin1String(c.said))) << text.toStdString();
    } else {
      EXPECT_EQ(text, QLatin1String("File already exists, do you wish to overwrite?"));
    }
    ask->button(QMessageBox::Cancel)->click();
  }
}

// A full data folder cannot keep the note that makes the next start look
// in the member's folder for a copy cut short: the copy is refused with
// that reason, and no temporary file is made where no start would clean.
TEST_F(SaveFileAs, ACopyWhoseCleanUpNoteCannotBeKeptIsRefusedWithTheReason) {
  const QString source = received(QStringLiteral("notes.txt"), patterned(64 * 1024, 6));
  const QString old = mine(QStringLiteral("notes.txt"));
  ASSERT_TRUE(writeFile(old, "the member's notes"));
  const QMap<QString, QByteArray> before = filesUnder({members.path()});
  QMessageBox *told = nullptr;
  {
    // The member's folder has room: only the note fails.
    FullDisk dataFull(rig.home.path());
    saveAs(source, old);
    overwrite();
    ASSERT_TRUE(
        waitUntil([&] { return (told = shownBox(kNotSaved)) || QFileInfo(old).size() == 64 * 1024; }));
  }
  EXPECT_EQ(filesChanged(before, filesUnder({members.path()})).join(u' ').toStdString(), "");
  ASSERT_NE(told, nullptr);
  EXPECT_TRUE(told->text().contains(QLatin1String("No space left on device"))) << told->text().toStdString();
  EXPECT_TRUE(told->text().contains(QLatin1String("copyfolders.dat"))) << told->text().toStdString();
  told->close();

  // With room again the copy goes through, and the folder is noted.
  saveAs(source, old);
  overwrite();
  EXPECT_TRUE(waitUntil([&] { return QFileInfo(old).size() == 64 * 1024; }));
  EXPECT_TRUE(StaleSaves::folders().contains(QFileInfo(members.path()).canonicalFilePath()));
}

// A copy that fails after the member closed the conversation window is told
// all the same, in a box of its own: quiet and plain, as any box the program
// opens by itself. Silence would read as success.
TEST_F(SaveFileAs, ACopyThatFailsAfterTheWindowClosedIsStillTold) {
  const QString source = received(QStringLiteral("notes.txt"), patterned(64 * 1024, 4));
  const QString chosen = mine(QStringLiteral("notes.txt"));
  HeldSyncs slowStick(members.path());
  saveAs(source, chosen);
  ASSERT_TRUE(waitUntil([&] { return slowStick.waiting() == 1; }));
  const QPointer<ChatPM> window = pm;
  pm->close();
  ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));

  QMessageBox *told = nullptr;
  {
    // The stick cannot take the copy after all.
    FailingSync refused;
    slowStick.release();
    ASSERT_TRUE(waitUntil([&] { return (told = shownBox(kNotSaved)) != nullptr; })) << "nobody was told";
  }
  EXPECT_TRUE(told->text().contains(QDir::toNativeSeparators(chosen))) << told->text().toStdString();
  EXPECT_TRUE(told->text().contains(QLatin1String("Input/output error"))) << told->text().toStdString();
  EXPECT_EQ(told->textFormat(), Qt::PlainText);
  EXPECT_EQ(told->windowModality(), Qt::NonModal);
  EXPECT_TRUE(told->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_FALSE(QFileInfo::exists(chosen));
  EXPECT_EQ(tempFilesIn(members.path()).join(u' ').toStdString(), "");
  told->close();
}

// The failure box shown while the conversation window is open stays when
// the member closes the window: it is shown without the keyboard, so a
// member who closes the window as it comes has not read it yet.
TEST_F(SaveFileAs, AFailureBoxOutlivesTheWindowItCameFrom) {
  const QString source = received(QStringLiteral("notes.txt"), patterned(64 * 1024, 7));
  const QString chosen = mine(QStringLiteral("notes.txt"));
  QPointer<QMessageBox> told;
  {
    FullDisk stick(members.path());
    saveAs(source, chosen);
    ASSERT_TRUE(waitUntil([&] { return (told = shownBox(kNotSaved)) != nullptr; }));
  }
  const QPointer<ChatPM> window = pm;
  pm->close();
  ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));
  waitUntil([] { return false; }, 200);  // what the close deletes later is gone
  ASSERT_FALSE(told.isNull()) << "the box went with the window";
  EXPECT_TRUE(told->isVisible());
  EXPECT_TRUE(told->text().contains(QDir::toNativeSeparators(chosen))) << told->text().toStdString();
  EXPECT_TRUE(told->text().contains(QLatin1String("No space left on device"))) << told->text().toStdString();
  told->close();
}

// A received file of 256 MiB is copied, read, written and synced, while the
// event loop keeps turning: no window freezes for it.
TEST_F(SaveFileAs, ALargeFileIsCopiedWhileTheEventLoopKeepsTurning) {
  constexpr qsizetype kPiece = 8 * 1024 * 1024;
  constexpr int kPieces = 32;
  const QString source = rig.home.path(QStringLiteral("downloaded/film.mkv"));
  {
    // Each piece its own byte, so a piece out of place shows.
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < kPieces; ++i) ASSERT_EQ(file.write(QByteArray(kPiece, char('a' + i % 26))), kPiece);
  }
  Q_EMIT pm->link(slot)->lineAdded(
      pmline::receivedFile(QStringLiteral("Ann"), source, QStringLiteral("film.mkv"), {}));
  const QString copy = mine(QStringLiteral("film.mkv"));

  QFileDialog *dialog = askSaveFileAs(pm, slot, source);
  ASSERT_NE(dialog, nullptr);
  // The disk's time is the thread's processor time: a copy or a sync on the
  // loop would hold it past the bound however fast the machine, and a loaded
  // machine's disk, which makes any thread wait (for its own code paged in,
  // too), fails nothing. A loop that waits for the copy's sync is caught
  // where that sync is held.
  SlowDisk disk(members.path(), 2, 1024 * 1024, 2 * kLongestTurnMs);
  LoopGaps gaps(threadCpuMs);
  Q_EMIT dialog->fileSelected(copy);
  ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(copy) || shownBox(kNotSaved); }, 120000));
  EXPECT_LT(gaps.longestMs(), kLongestTurnMs);
  // Closed only now: the file dialog saves its own state as it goes, on a
  // disk the copy keeps busy.
  dialog->close();
  ASSERT_EQ(shownBox(kNotSaved), nullptr) << shownBox(kNotSaved)->text().toStdString();
  EXPECT_EQ(fileSha256(copy), fileSha256(source));
  EXPECT_EQ(tempFilesIn(members.path()).join(u' ').toStdString(), "");
}

}  // namespace
