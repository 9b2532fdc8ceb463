/*
 * Runs the demo program as a separate process, with a library path as its argument and commands on
 * its standard input, and judges it by exit code and printed lines. One test follows an icon
 * through clicks, a new tip, removal and return; the other offers a library with the wrong prog
 * id. The demo and both libraries are looked up from the test program's own folder.
 */
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct DemoRun {
  int exitCode;
  QStringList lines;
};

// Runs the demo with the fake tray, feeds it `commands` and collects its output.
DemoRun runDemo(const QStringList &arguments, const QByteArray &commands) {
  const QDir bin(QCoreApplication::applicationDirPath());
  QProcess demo;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("NOTIBAR_TRAY"), QStringLiteral("fake"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // No display is needed this way.
  demo.setProcessEnvironment(env);
  // Warnings on standard error stay out of the lines that the tests compare.
  demo.setProcessChannelMode(QProcess::SeparateChannels);
  demo.start(bin.filePath(QStringLiteral("notibar-demo")), arguments);
  EXPECT_TRUE(demo.waitForStarted());
  demo.write(commands);
  // All commands are written up front; closing the channel then gives the demo an end of input
  // instead of an endless wait.
  demo.closeWriteChannel();
  EXPECT_TRUE(demo.waitForFinished(30000));
  return {demo.exitCode(),
          QString::fromLocal8Bit(demo.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)};
}

// Icon keys are not fixed numbers, so icon=17 and icon=42 both become icon=# before lines are
// compared.
QStringList withoutIconKeys(QStringList lines) {
  for (QString &line : lines)
    line.replace(QRegularExpression(QStringLiteral("icon=\\d+")), QStringLiteral("icon=#"));
  return lines;
}

TEST(NotibarDemo, LoadsTheLibraryByPathAndPrintsItsEvents) {
  const QString library =
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libnotibar.so"));
  // Four clicks give five events: left and right give a down and an up each, double gives one, and
  // middle gives none.
  const DemoRun run = runDemo({library},
                              "click trigger\nclick context\nclick double\nclick middle\n"
                              "tip hello\ndelete\nshow\nquit\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(withoutIconKeys(run.lines),
            QStringList({"loaded NotibarLib.Traylet from " + library + ", tray available",
                         "tray add id=1 icon=# tip=Notibar demo", "event IconLeftDown", "event IconLeftUp",
                         "event IconRightDown", "event IconRightUp", "event IconLeftDouble",
                         "tray modify id=1 icon=# tip=hello", "tray delete id=1 icon=# tip=hello",
                         "tray add id=1 icon=# tip=hello",
                         // Ending the program destroys the control, which takes its icon away.
                         "tray delete id=1 icon=# tip=hello"}));
}

TEST(NotibarDemo, RefusesALibraryWithAnotherProgId) {
  const QString library = QDir(QCoreApplication::applicationDirPath())
                              .filePath(QStringLiteral("testplugins/otherprogid/libnotibar.so"));
  const DemoRun run = runDemo({library}, "quit\n");
  // The other library aborts in its constructor, so an orderly exit with 2 also shows that its
  // plugin object was never made.
  EXPECT_EQ(run.exitCode, 2);
  // Stops the test here if nothing was printed, as the checks below index the first line.
  ASSERT_EQ(run.lines.size(), 1);
  EXPECT_TRUE(run.lines[0].startsWith(QStringLiteral("refused "))) << run.lines[0].toStdString();
  EXPECT_TRUE(run.lines[0].contains(QStringLiteral("\"NotibarLib.Other\""))) << run.lines[0].toStdString();
}

}  // namespace
