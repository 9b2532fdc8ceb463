// The program ended (SIGTERM, or the exit path Ctrl+E takes) while a Save
// File As copy is still being made: the end waits for the copy, saying
// which copy it waits for in a window and on the error output, and a copy
// that fails then is told in its box and on the error output before the
// program ends.

#include "app/connectionparts.h"
#include "app/startup.h"
#include "app/windowregistry.h"
#include "connection/secretstore.h"
#include "directconnect/directconnection.h"
#include "directconnect/pmlines.h"
#include "privatemessages/windows/chatpm.h"
#include "support/failingwrites.h"
#include "support/filebytes.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/ui/savefileas.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <functional>

namespace {

const QString kNotSaved = QStringLiteral("Error: File Not Saved");

// What the process writes to its error output while it lives.
class ErrorOutput {
 public:
  ErrorOutput() {
    m_file.open();
    std::fflush(stderr);
    m_saved = ::dup(STDERR_FILENO);
    ::dup2(m_file.handle(), STDERR_FILENO);
  }
  ~ErrorOutput() {
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
  }
  QString text() {
    std::fflush(stderr);
    QFile read(m_file.fileName());
    return read.open(QIODevice::ReadOnly) ? QString::fromUtf8(read.readAll()) : QString();
  }

 private:
  QTemporaryFile m_file;
  int m_saved = -1;
};

QWidget *shownWindow(const QString &title) {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == title) return w;
  return nullptr;
}

// The program as it starts, with a conversation with Ann holding a file she
// sent, and a folder of the member's own.
struct Program {
  TempHome home;
  MemorySecretStore secrets;
  Startup startup;
  QTemporaryDir members;
  bool ended = false;
  ChatPM *pm = nullptr;
  int slot = 0;

  Program() {
    startup.setMediaProbe([] { return true; });
    startup.setSecretStore(&secrets);
    QObject::connect(&startup, &Startup::ended, [this] { ended = true; });
    startup.Main();
  }
  bool up() {
    if (!waitUntil([this] { return startup.windows() && startup.loginWindow(); })) return false;
    pm = startup.windows()->pm();
    pm->OpenPMTab(QStringLiteral("Ann"));
    slot = pm->selectedSlot();
    return true;
  }
  QString received(const QString &name, const QByteArray &bytes) {
    const QString path = home.path(QStringLiteral("downloaded/") + name);
    EXPECT_TRUE(writeFile(path, bytes));
    showReceivedFile(pm, slot, path, name);
    return path;
  }
  QString mine(const QString &name) const { return QDir(members.path()).filePath(name); }
  void saveAs(const QString &source, const QString &chosen) {
    ASSERT_TRUE(saveFileAs(pm, slot, source, chosen));
  }
};

struct Ending {
  const char *name;
  std::function<void(Program &)> ask;
};

const Ending kEndings[] = {
    {"SIGTERM", [](Program &) { ::kill(::getpid(), SIGTERM); }},
    {"the exit path (Ctrl+E)", [](Program &p) { p.startup.net()->life->ExitApplication(nullptr, false); }},
};

}  // namespace

// A copy that fails while the end waits for it: the window names the copy
// while it runs, the failure comes in its box and on the error output, and
// the program ends only once the member has closed the box.
TEST(CopyAtEnd, AnEndAskedForMidCopyWaitsForItAndTellsItsFailure) {
  for (const Ending &ending : kEndings) {
    SCOPED_TRACE(ending.name);
    Program p;
    ASSERT_TRUE(p.up());
    const QString source = p.received(QStringLiteral("film.mkv"), patterned(256 * 1024, 1));
    const QString chosen = p.mine(QStringLiteral("film.mkv"));
    ErrorOutput err;
    HeldSyncs stick(p.members.path());
    p.saveAs(source, chosen);
    ASSERT_TRUE(waitUntil([&] { return stick.waiting() == 1; }));

    ending.ask(p);
    QWidget *finishing = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      return (finishing = shownWindow(QStringLiteral("Tavemo: Ending"))) != nullptr;
    })) << "nothing says what the end waits for";
    EXPECT_FALSE(p.ended) << "the end went on with the copy unsaved";
    const QLabel *said = finishing->findChild<QLabel *>();
    ASSERT_NE(said, nullptr);
    EXPECT_TRUE(said->text().contains(QStringLiteral("film.mkv to ") + QDir::toNativeSeparators(chosen)))
        << said->text().toStdString();
    EXPECT_EQ(said->textFormat(), Qt::PlainText);
    EXPECT_TRUE(err.text().contains(QDir::toNativeSeparators(chosen))) << err.text().toStdString();
    // Closing the window cannot cut the copy short, nor end the program.
    finishing->close();
    EXPECT_FALSE(waitUntil([&] { return p.ended; }, 200));

    QMessageBox *told = nullptr;
    {
      FailingSync refused;
      stick.release();
      ASSERT_TRUE(waitUntil([&] {
        return (told = qobject_cast<QMessageBox *>(shownWindow(kNotSaved))) != nullptr;
      })) << "the failure was not told";
    }
    EXPECT_TRUE(told->text().contains(QLatin1String("Input/output error"))) << told->text().toStdString();
    EXPECT_TRUE(
        err.text().contains(QStringLiteral("could not be saved as ") + QDir::toNativeSeparators(chosen)))
        << err.text().toStdString();
    EXPECT_TRUE(err.text().contains(QLatin1String("Input/output error"))) << err.text().toStdString();
    EXPECT_EQ(shownWindow(QStringLiteral("Tavemo: Ending")), nullptr);
    EXPECT_FALSE(waitUntil([&] { return p.ended; }, 200))
        << "the program ended before the member read the box";
    told->close();
    EXPECT_TRUE(waitUntil([&] { return p.ended; }));
    EXPECT_FALSE(QFileInfo::exists(chosen));
  }
}

// A copy that succeeds while the end waits: the program ends once the copy
// has its name, whole, with no box; an end asked for with no copy under
// way ends at once.
TEST(CopyAtEnd, AnEndWaitsForACopyThatSucceedsThenEnds) {
  {
    Program p;
    ASSERT_TRUE(p.up());
    const QByteArray sent = patterned(256 * 1024, 2);
    const QString source = p.received(QStringLiteral("song.mp3"), sent);
    const QString chosen = p.mine(QStringLiteral("song.mp3"));
    HeldSyncs stick(p.members.path());
    p.saveAs(source, chosen);
    ASSERT_TRUE(waitUntil([&] { return stick.waiting() == 1; }));
    ::kill(::getpid(), SIGTERM);
    EXPECT_FALSE(waitUntil([&] { return p.ended; }, 300)) << "the end went on with the copy unsaved";
    // One the member starts while the end waits is waited for and named too.
    const QString second = p.mine(QStringLiteral("song 2.mp3"));
    p.saveAs(source, second);
    QWidget *finishing = shownWindow(QStringLiteral("Tavemo: Ending"));
    ASSERT_NE(finishing, nullptr);
    EXPECT_TRUE(finishing->findChild<QLabel *>()->text().contains(QDir::toNativeSeparators(second)));
    stick.release();
    ASSERT_TRUE(waitUntil([&] { return p.ended; }));
    EXPECT_EQ(shownWindow(kNotSaved), nullptr);
    for (const QString &path : {chosen, second}) {
      QFile copy(path);
      ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << path.toStdString();
      EXPECT_TRUE(copy.readAll() == sent) << path.toStdString();
    }
  }
  Program idle;
  ASSERT_TRUE(idle.up());
  ::kill(::getpid(), SIGTERM);
  EXPECT_TRUE(waitUntil([&] { return idle.ended; }, 2000));
  EXPECT_EQ(shownWindow(QStringLiteral("Tavemo: Ending")), nullptr);
}
