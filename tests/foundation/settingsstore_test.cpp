#include "foundation/settingsstore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SettingsStore, ValuesSurviveByHomeFolderAndSection) {
  QTemporaryDir home;
  qputenv("TAVEMO_HOME", home.path().toUtf8());
  EXPECT_EQ(SettingsStore::read(QStringLiteral("General"), QStringLiteral("bold"), QStringLiteral("1")),
            QStringLiteral("1"));
  ASSERT_TRUE(SettingsStore::write(QStringLiteral("General"), QStringLiteral("bold"), QStringLiteral("0")));
  ASSERT_TRUE(SettingsStore::write(QStringLiteral("Sounds"), QStringLiteral("bold"), QStringLiteral("x")));
  EXPECT_EQ(SettingsStore::read(QStringLiteral("General"), QStringLiteral("bold")), QStringLiteral("0"));
  EXPECT_EQ(SettingsStore::read(QStringLiteral("Sounds"), QStringLiteral("bold")), QStringLiteral("x"));
  SettingsStore::remove(QStringLiteral("General"), QStringLiteral("bold"));
  EXPECT_FALSE(SettingsStore::contains(QStringLiteral("General"), QStringLiteral("bold")));
  EXPECT_EQ(AppPath(QStringLiteral("away.dat")), home.path() + QStringLiteral("/away.dat"));

  QTemporaryDir other;
  qputenv("TAVEMO_HOME", other.path().toUtf8());
  EXPECT_FALSE(SettingsStore::contains(QStringLiteral("Sounds"), QStringLiteral("bold")));
  qunsetenv("TAVEMO_HOME");
}

TEST(SettingsStore, FolderKeysDifferByFolderAndHoldNoSlash) {
  qputenv("TAVEMO_HOME", "/tmp/a b/one");
  const QString one = SettingsStore::folderKey(QStringLiteral("nick"));
  qputenv("TAVEMO_HOME", "/tmp/a b/two");
  const QString two = SettingsStore::folderKey(QStringLiteral("nick"));
  qunsetenv("TAVEMO_HOME");
  EXPECT_NE(one, two);
  EXPECT_TRUE(one.startsWith(QStringLiteral("nick")));
  EXPECT_FALSE(one.contains(QLatin1Char('/')));
}
