/*
 * Checks that one SingleInstance at a time can hold the lock of a data folder, within this process
 * and against another one. The lock counts only while its holder lives; a file that merely lies
 * there does not block. Each test sets up its data and runtime folders before it asks for the lock
 * path or the lock.
 */
#include "foundation/singleinstance.h"

#include "support/temphome.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A runtime folder of its own, where the lock file goes.
class TempRuntime {
 public:
  TempRuntime() : m_old(qgetenv("XDG_RUNTIME_DIR")) {
    // A runtime folder is meant for its owner alone, which is mode 0700.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", m_dir.path().toUtf8());
  }
  ~TempRuntime() {
    // Null means the variable was not set before, so it is removed rather than left empty.
    if (m_old.isNull())
      qunsetenv("XDG_RUNTIME_DIR");
    else
      qputenv("XDG_RUNTIME_DIR", m_old);
  }

 private:
  QTemporaryDir m_dir;
  QByteArray m_old;
};

}  // namespace

TEST(SingleInstance, OneCopyPerDataFolderUntilItEnds) {
  TempHome home;
  TempRuntime runtime;
  auto first = std::make_unique<SingleInstance>();
  ASSERT_TRUE(first->tryAcquire());
  SingleInstance second;
  EXPECT_FALSE(second.tryAcquire());
  // Destroying the holder frees the lock, and the same second object that was refused can now take
  // it.
  first.reset();
  EXPECT_TRUE(second.tryAcquire());

  // Another data folder is another program.
  TempHome other;
  SingleInstance third;
  EXPECT_TRUE(third.tryAcquire());
}

TEST(SingleInstance, AFileLeftByACopyThatEndedDoesNotCount) {
  TempHome home;
  TempRuntime runtime;
  QFile left(SingleInstance::lockPath());
  ASSERT_TRUE(left.open(QIODevice::WriteOnly));
  left.write("4242\ntavemo\nhost\n");
  left.close();
  SingleInstance copy;
  EXPECT_TRUE(copy.tryAcquire());
}

TEST(SingleInstance, ACopyInAnotherProcessHoldsItUntilItsProcessEnds) {
  if (QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty()) GTEST_SKIP() << "needs flock(1)";
  TempHome home;
  TempRuntime runtime;
  // flock(1) takes the same kind of lock and keeps it while its shell waits
  // on its input.
  QProcess holder;
  // With -o the shell does not inherit the lock, so flock alone holds it. It prints "locked" only
  // once the lock is taken, and closing its input ends the shell and then flock.
  holder.start(QStringLiteral("flock"), {QStringLiteral("-o"), SingleInstance::lockPath(), QStringLiteral("sh"),
                                         QStringLiteral("-c"), QStringLiteral("echo locked; read line")});
  ASSERT_TRUE(holder.waitForReadyRead(10000));
  ASSERT_EQ(holder.readAll().trimmed(), QByteArray("locked"));
  SingleInstance copy;
  EXPECT_FALSE(copy.tryAcquire());
  holder.closeWriteChannel();
  ASSERT_TRUE(holder.waitForFinished(10000));
  EXPECT_TRUE(copy.tryAcquire());
}
