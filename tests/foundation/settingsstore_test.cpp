/*
 * Checks the settings store, which keeps values by section and key in settings.ini under the
 * folder that TAVEMO_HOME names. The tests write through the store and read back, also over a file
 * that QSettings wrote itself and in quick succession. Others make the disk refuse a write and
 * look at the message given to the failure report and at what is left in the folder.
 */
#include "foundation/settingsstore.h"

#include "support/failingwrites.h"
#include "support/temphome.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

TEST(SettingsStore, ValuesSurviveByHomeFolderAndSection) {
  QTemporaryDir home;
  qputenv("TAVEMO_HOME", home.path().toUtf8());
  // Nothing is stored yet, so the third argument comes back as the default.
  EXPECT_EQ(SettingsStore::read(QStringLiteral("General"), QStringLiteral("bold"), QStringLiteral("1")),
            QStringLiteral("1"));
  ASSERT_TRUE(SettingsStore::write(QStringLiteral("General"), QStringLiteral("bold"), QStringLiteral("0")));
  // The same key in another section must not overwrite the first: General keeps "0" while Sounds
  // gets "x".
  ASSERT_TRUE(SettingsStore::write(QStringLiteral("Sounds"), QStringLiteral("bold"), QStringLiteral("x")));
  EXPECT_EQ(SettingsStore::read(QStringLiteral("General"), QStringLiteral("bold")), QStringLiteral("0"));
  EXPECT_EQ(SettingsStore::read(QStringLiteral("Sounds"), QStringLiteral("bold")), QStringLiteral("x"));
  SettingsStore::remove(QStringLiteral("General"), QStringLiteral("bold"));
  EXPECT_FALSE(SettingsStore::contains(QStringLiteral("General"), QStringLiteral("bold")));
  EXPECT_EQ(AppPath(QStringLiteral("away.dat")), home.path() + QStringLiteral("/away.dat"));

  QTemporaryDir other;
  // The store follows the variable at once. Sounds/bold is still in the first folder, so finding
  // it here would mean a value was carried over from there.
  qputenv("TAVEMO_HOME", other.path().toUtf8());
  EXPECT_FALSE(SettingsStore::contains(QStringLiteral("Sounds"), QStringLiteral("bold")));
  qunsetenv("TAVEMO_HOME");
}

TEST(SettingsStore, FolderKeysDifferByFolderAndHoldNoSlash) {
  // The two folders differ only in their last part, and both hold slashes and a space that the key
  // has to cope with.
  qputenv("TAVEMO_HOME", "/tmp/a b/one");
  const QString one = SettingsStore::folderKey(QStringLiteral("nick"));
  qputenv("TAVEMO_HOME", "/tmp/a b/two");
  const QString two = SettingsStore::folderKey(QStringLiteral("nick"));
  qunsetenv("TAVEMO_HOME");
  EXPECT_NE(one, two);
  EXPECT_TRUE(one.startsWith(QStringLiteral("nick")));
  // QSettings takes a slash in a key as the border of a group, so one here would move the value
  // into another section.
  EXPECT_FALSE(one.contains(QLatin1Char('/')));
}

// A store QSettings wrote itself reads the same after a change: every other
// value, whatever its characters, is kept as it was.
TEST(SettingsStore, AChangeKeepsEveryValueOfAStoreQSettingsWrote) {
  TempHome home;
  // Most of these values hold something the INI format treats specially, such as a comma, outer
  // spaces, quotes, a semicolon or a leading @. "\x03" and "Bob" are separate literals because B
  // is a hex digit and would join the escape.
  const QList<std::pair<QString, QString>> values = {
      {QStringLiteral("General/serverhost"), QStringLiteral("127.0.0.1")},
      {QStringLiteral("General/") + SettingsStore::folderKey(QStringLiteral("nick")),
       QStringLiteral("Alice")},
      {QStringLiteral("Users/UserString"), QStringLiteral("Alice\x02\x03"
                                                          "Bob\x02\x03")},
      {QStringLiteral("Sounds/sound_0"), QStringLiteral("/home/a b/sounds/buddy, online.wav")},
      {QStringLiteral("General/away"), QStringLiteral("  leading and trailing  ")},
      {QStringLiteral("General/quoted"), QStringLiteral("say \"hi\"; = [x]")},
      {QStringLiteral("General/at"), QStringLiteral("@not a variant")},
      {QStringLiteral("General/text"), QStringLiteral("Gr\u00FC\u00DFe \u20AC \u4E2D")},
      {QStringLiteral("General/empty"), QString()},
      {QStringLiteral("Sizes/ChatLogin.width"), QStringLiteral("7005")},
  };
  {
    // QSettings writes its pending changes when it is destroyed, so the block must end before the
    // store opens the file.
    QSettings old(home.path(QStringLiteral("settings.ini")), QSettings::IniFormat);
    for (const auto &[key, value] : values) old.setValue(key, value);
  }
  ASSERT_TRUE(SettingsStore::write(QStringLiteral("General"), QStringLiteral("bold"), QStringLiteral("1")));
  for (const auto &[key, value] : values) {
    // Splits at the first slash: in "General/serverhost" it is at 7, which gives "General" and
    // "serverhost".
    const qsizetype slash = key.indexOf(u'/');
    // The default "<missing>" tells a lost key from General/empty, whose value really is empty.
    EXPECT_EQ(SettingsStore::read(key.left(slash), key.mid(slash + 1), QStringLiteral("<missing>")), value)
        << key.toStdString();
  }
  EXPECT_EQ(SettingsStore::read(QStringLiteral("General"), QStringLiteral("bold")), QStringLiteral("1"));
}

// Changes follow each other faster than the file clock ticks, each the
// size of the one before; every read sees the last. On a tmpfs a change
// takes well under a tick.
TEST(SettingsStore, EveryChangeReadsBackAtOnce) {
  TempHome home;
  const QString shm = QStringLiteral("/dev/shm");
  QTemporaryDir folder((QFileInfo(shm).isWritable() ? shm : QDir::tempPath()) +
                       QStringLiteral("/tavemo-XXXXXX"));
  qputenv("TAVEMO_HOME", folder.path().toUtf8());
  // From 10 to 59 every number has two digits, so the file keeps its size and neither size nor
  // time need show that it changed.
  for (int i = 10; i < 60; ++i) {
    ASSERT_TRUE(SettingsStore::write(QStringLiteral("General"), QStringLiteral("n"), QString::number(i)));
    ASSERT_EQ(SettingsStore::read(QStringLiteral("General"), QStringLiteral("n")), QString::number(i));
  }
}

// A store that cannot be written says why in words the member can act on:
// the disk is full, or the folder is on a read-only disk; not that a lock
// file could not be made. The old values stay.
TEST(SettingsStore, AFullOrReadOnlyDiskIsNamedInTheFailure) {
  const struct {
    const char *name;
    // A shared_ptr<void> can hold either kind of disk and still runs the right destructor when it
    // is let go.
    std::function<std::shared_ptr<void>(const QString &folder)> arm;
    const char *said;
  } cases[] = {
      {"full", [](const QString &f) { return std::make_shared<FullDisk>(f); }, "no space is left on the disk"},
      {"read-only", [](const QString &f) { return std::make_shared<ReadOnlyDisk>(f); }, "on a read-only disk"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    ASSERT_TRUE(SettingsStore::write(QStringLiteral("General"), QStringLiteral("key"), QStringLiteral("old")));
    QStringList told;
    SettingsStore::setFailureReport([&](const QString &message) { told << message; });
    {
      // Refuses writes only until the end of this block; the checks below run on a working disk
      // again.
      const auto refused = c.arm(home.path());
      EXPECT_FALSE(SettingsStore::write(QStringLiteral("General"), QStringLiteral("key"), QStringLiteral("new")));
    }
    SettingsStore::setFailureReport({});
    // Must stop the test if it fails, as the lines below read told[0].
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QLatin1String(c.said))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(home.path())) << told[0].toStdString();
    EXPECT_EQ(SettingsStore::read(QStringLiteral("General"), QStringLiteral("key")), QStringLiteral("old"));
    // Hidden files are listed too, so a lock or temporary file left by the failed write would show
    // up.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.ini"});
  }
}
