// The program ended by a signal leaves through its exit path, its saves
// made: SIGTERM from the desktop, SIGINT (Ctrl+C in the terminal that
// started it) and SIGHUP (that terminal closed).

#include "app/startup.h"
#include "connection/secretstore.h"
#include "foundation/chatsettings.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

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
    program.start(QStringLiteral(CHILD_PROGRAM), {QStringLiteral("away"), text});
    ASSERT_TRUE(program.waitForStarted(10000));
    QByteArray said;
    ASSERT_TRUE(waitUntil(
        [&] {
          said += program.readAllStandardOutput();
          return said.contains("ready\n") || program.state() == QProcess::NotRunning;
        },
        20000));
    ASSERT_TRUE(said.contains("ready\n")) << said.toStdString();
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
