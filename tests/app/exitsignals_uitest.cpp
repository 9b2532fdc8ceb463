// The program ended by a signal leaves through its exit path, its saves
// made: SIGTERM from the desktop, SIGINT (Ctrl+C in the terminal that
// started it) and SIGHUP (that terminal closed). Nothing a picture's decode
// does holds the end.

#include "app/startup.h"
#include "connection/secretstore.h"
#include "foundation/chatsettings.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

// The program started as the test's child with `arguments`, up to where it
// says "ready" (within `waitMs`).
void startReady(QProcess &program, const QStringList &arguments, int waitMs) {
  program.start(QStringLiteral(CHILD_PROGRAM), arguments);
  ASSERT_TRUE(program.waitForStarted(10000));
  QByteArray said;
  ASSERT_TRUE(waitUntil(
      [&] {
        said += program.readAllStandardOutput();
        return said.contains("ready\n") || program.state() == QProcess::NotRunning;
      },
      waitMs));
  ASSERT_TRUE(said.contains("ready\n")) << said.toStdString();
}

}  // namespace

TEST(ExitSignals, EachStopSignalKeepsAnAwayTextChangedInTheSettingsWindow) {
  const struct {
    const char *name;
    int signal;
  } stops[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
  for (const auto &s : stops) {
    SCOPED_TRACE(s.name);
    TempHome home;
    const QString text = QStringLiteral("Back after the %1").arg(QLatin1String(s.name));
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(startReady(program, {QStringLiteral("away"), text}, 20000));
    ::kill(pid_t(program.processId()), s.signal);
    ASSERT_TRUE(waitUntil([&] { return program.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    MemorySecretStore secrets;
    Startup next;
    next.setMediaProbe([] { return true; });
    next.setSecretStore(&secrets);
    next.Main();
    ASSERT_NE(next.settings(), nullptr);
    ASSERT_FALSE(next.settings()->AwayMessages.isEmpty());
    EXPECT_EQ(next.settings()->AwayMessages.at(0).text, text);
  }
}

// SIGTERM and the Exit item while a partner's picture is being decoded for
// minutes and others wait behind it: the program ends at once, its decoder
// with it, and the bytes kept for those lines go.
TEST(ExitSignals, EndTheProgramWhateverIsBeingDecodedOrQueued) {
  const struct {
    const char *name;
    std::function<void(QProcess &)> end;
  } ends[] = {
      {"SIGTERM", [](QProcess &program) { ::kill(pid_t(program.processId()), SIGTERM); }},
      {"Exit", [](QProcess &program) { program.write("exit\n"); }},
  };
  for (const auto &e : ends) {
    SCOPED_TRACE(e.name);
    TempHome home;
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(startReady(program, {QStringLiteral("pictures")}, 60000));
    const QDir folder(home.path(QStringLiteral("downloaded")));
    const auto kept = [&] {
      return folder.entryList({QStringLiteral(".tavemo-temp-*")}, QDir::Files | QDir::Hidden).size();
    };
    ASSERT_EQ(kept(), 4);
    e.end(program);
    // Held by a decode, the program did not end in minutes.
    ASSERT_TRUE(waitUntil([&] { return program.state() == QProcess::NotRunning; }, 2000 * 5));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(kept(), 0) << "kept bytes left behind";
  }
}

// The display gone while a copy is made: Qt ends the process there and
// then, and the exit waits for the copy, the event loop no longer running.
// The member ending it again still stops the copy: the file keeps what it
// had and no temporary stays.
TEST(ExitSignals, AnEndAskedForAgainAfterTheDisplayWentStopsTheCopyTheExitWaitsFor) {
  TempHome home;
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QProcess program;
  ASSERT_NO_FATAL_FAILURE(startReady(program, {QStringLiteral("copy-then-exit"), folder.path()}, 60000));
  QByteArray told;
  EXPECT_TRUE(waitUntil(
      [&] {
        told += program.readAllStandardError();
        return told.contains("end it again") || program.state() == QProcess::NotRunning;
      },
      20000))
      << told.toStdString();
  ASSERT_TRUE(told.contains("end it again")) << "nothing says how to stop the copy: " << told.toStdString();
  ::kill(pid_t(program.processId()), SIGTERM);
  EXPECT_TRUE(waitUntil([&] { return program.state() == QProcess::NotRunning; }, 20000))
      << "the copy holds the end";
  if (program.state() != QProcess::NotRunning) {
    program.kill();
    program.waitForFinished();
  }
  const QDir disk(folder.filePath(QStringLiteral("disk")));
  QFile target(disk.filePath(QStringLiteral("target.bin")));
  ASSERT_TRUE(target.open(QIODevice::ReadOnly));
  EXPECT_EQ(target.readAll(), QByteArray("old"));
  EXPECT_EQ(disk.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("target.bin")});
}
