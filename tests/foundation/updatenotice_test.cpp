/*
 * Checks the per-version setting that silences an update notice, and the path the installer is
 * saved to. WriteNag stores 1 or 0 under a key made from the version text, and NoticeWanted reads
 * it back through the settings store. Each test points TAVEMO_HOME at a new folder first, so no
 * earlier answer counts.
 */
#include "foundation/updatenotice.h"

#include "foundation/settingsstore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
const QString kGeneral = QStringLiteral("General");
}

TEST(UpdateNotice, LeaveMeAloneSilencesOnlyThatVersion) {
  QTemporaryDir home;
  qputenv("TAVEMO_HOME", home.path().toUtf8());
  const QString v511 = QStringLiteral("5.1.1");
  const QString v512 = QStringLiteral("5.1.2");

  EXPECT_EQ(UpdateNotice::NagKey(v511), QStringLiteral("nag-5.1.1"));
  EXPECT_TRUE(UpdateNotice::NoticeWanted(v511));  // no key reads as 0

  ASSERT_TRUE(UpdateNotice::WriteNag(v511, true));
  EXPECT_EQ(SettingsStore::read(kGeneral, QStringLiteral("nag-5.1.1")), QStringLiteral("1"));
  EXPECT_FALSE(UpdateNotice::NoticeWanted(v511));
  EXPECT_TRUE(UpdateNotice::NoticeWanted(v512));

  ASSERT_TRUE(UpdateNotice::WriteNag(v511, false));
  // Turning the silence off stores "0" and does not remove the key.
  EXPECT_EQ(SettingsStore::read(kGeneral, QStringLiteral("nag-5.1.1")), QStringLiteral("0"));
  EXPECT_TRUE(UpdateNotice::NoticeWanted(v511));

  // Values written by hand: any number but 0 silences.
  const struct {
    const char *stored;
    // "00" shows that the text is compared as a number, and an empty value counts as 0, so both
    // still want the notice.
    bool wanted;
  } stored[] = {{"0", true}, {"00", true}, {"", true}, {"1", false}, {"2", false}, {"-1", false}};
  for (const auto &s : stored) {
    SCOPED_TRACE(s.stored);
    SettingsStore::write(kGeneral, QStringLiteral("nag-6.0"), QString::fromLatin1(s.stored));
    EXPECT_EQ(UpdateNotice::NoticeWanted(QStringLiteral("6.0")), s.wanted);
  }
  qunsetenv("TAVEMO_HOME");
}

TEST(UpdateNotice, VersionTextsWithSlashesStayOneFlatKey) {
  QTemporaryDir home;
  qputenv("TAVEMO_HOME", home.path().toUtf8());
  // Left as it is, this text could lead from the General section into Sounds; the checks below
  // look for a value there.
  const QString odd = QStringLiteral("5/../Sounds\\x");
  EXPECT_FALSE(UpdateNotice::NagKey(odd).contains(QLatin1Char('/')));
  EXPECT_FALSE(UpdateNotice::NagKey(odd).contains(QLatin1Char('\\')));
  ASSERT_TRUE(UpdateNotice::WriteNag(odd, true));
  EXPECT_FALSE(UpdateNotice::NoticeWanted(odd));
  EXPECT_TRUE(UpdateNotice::NoticeWanted(QStringLiteral("5")));
  EXPECT_FALSE(SettingsStore::contains(QStringLiteral("Sounds"), QStringLiteral("x")));
  // If only the slash were turned into %2F, both texts would give the same key and silencing one
  // version would silence the other.
  EXPECT_NE(UpdateNotice::NagKey(QStringLiteral("a/b")), UpdateNotice::NagKey(QStringLiteral("a%2Fb")));
  qunsetenv("TAVEMO_HOME");
}

TEST(UpdateNotice, InstallerGoesToTheDataFolder) {
  QTemporaryDir home;
  qputenv("TAVEMO_HOME", home.path().toUtf8());
  EXPECT_EQ(UpdateNotice::InstallerPath(), home.path() + QStringLiteral("/tavemo_install.exe"));
  qunsetenv("TAVEMO_HOME");
}
