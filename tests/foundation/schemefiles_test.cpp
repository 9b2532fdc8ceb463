/*
 * Checks saving, listing, loading and removing colour schemes as .tvq files in the schemes folder
 * of a temporary home. Saving takes a bare name and adds the extension, while loading, listing and
 * removing use the full file name. Names that would lead out of the folder or hide the file must
 * be refused with an error text.
 */
#include "foundation/schemefiles.h"

#include "support/temphome.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(SchemeFiles, TheFirstSaveMakesTheFolderAndIsListedAtOnce) {
  TempHome home;
  // Listing must cope with a schemes folder that does not exist yet.
  EXPECT_TRUE(SchemeFiles::list().isEmpty());
  ColorScheme night;
  night.FrameColor = 0x202020;
  QString error;
  ASSERT_TRUE(SchemeFiles::save(QStringLiteral("Night"), night, &error)) << error.toStdString();
  EXPECT_EQ(SchemeFiles::list(), QStringList{QStringLiteral("Night.tvq")});
  EXPECT_EQ(home.readFile(QStringLiteral("schemes/Night.tvq")), night.toBytes());

  ColorScheme loaded;
  EXPECT_EQ(SchemeFiles::load(QStringLiteral("Night.tvq"), &loaded), SchemeFiles::LoadResult::Loaded);
  EXPECT_EQ(loaded, night);
}

TEST(SchemeFiles, SavingOverASchemeReplacesItWithoutASecondEntry) {
  TempHome home;
  ColorScheme first;
  ColorScheme second;
  // The two schemes must differ, or the bytes read back could not tell which save won.
  second.PanelColor = 0x00FF00;
  ASSERT_TRUE(SchemeFiles::save(QStringLiteral("Mine"), first, nullptr));
  ASSERT_TRUE(SchemeFiles::save(QStringLiteral("Mine"), second, nullptr));
  EXPECT_EQ(SchemeFiles::list(), QStringList{QStringLiteral("Mine.tvq")});
  EXPECT_EQ(home.readFile(QStringLiteral("schemes/Mine.tvq")), second.toBytes());
  // No temporary file is left beside it.
  EXPECT_EQ(QDir(home.path(QStringLiteral("schemes"))).entryList(QDir::Files).size(), 1);
}

TEST(SchemeFiles, LoadingTellsMissingFromImproperAndLeavesTheSchemeAlone) {
  TempHome home;
  // The text is split after each \x02 because a hex escape takes in every hex digit that follows:
  // "\x022" would be one character, not two.
  home.writeFile(QStringLiteral("schemes/Broken.tvq"),
                 "1\x02"
                 "2\x02"
                 "3\r\n");
  ColorScheme scheme;
  // A marker value: it must still be 42 after three failed loads, which shows that none of them
  // wrote into the scheme.
  scheme.TitleBarColor = 42;
  EXPECT_EQ(SchemeFiles::load(QStringLiteral("Broken.tvq"), &scheme), SchemeFiles::LoadResult::Improper);
  EXPECT_EQ(SchemeFiles::load(QStringLiteral("Gone.tvq"), &scheme), SchemeFiles::LoadResult::Missing);
  EXPECT_EQ(SchemeFiles::load(QStringLiteral("../settings.ini"), &scheme), SchemeFiles::LoadResult::Missing);
  EXPECT_EQ(scheme.TitleBarColor, 42);
}

TEST(SchemeFiles, NamesThatLeaveTheFolderAreRefused) {
  TempHome home;
  for (const char *name : {"", "..", "../evil", "sub/dir", "a\\b"}) {
    QString error;
    EXPECT_FALSE(SchemeFiles::save(QLatin1String(name), ColorScheme(), &error)) << name;
    EXPECT_FALSE(error.isEmpty()) << name;
  }
  // Taken from the schemes folder, "../evil" would have landed here, one level up.
  EXPECT_FALSE(QFileInfo::exists(home.path(QStringLiteral("evil.tvq"))));
}

TEST(SchemeFiles, RemoveDeletesOnlyTheNamedFileAndNamesDropTheirExtension) {
  TempHome home;
  ASSERT_TRUE(SchemeFiles::save(QStringLiteral("A"), ColorScheme(), nullptr));
  ASSERT_TRUE(SchemeFiles::save(QStringLiteral("B"), ColorScheme(), nullptr));
  EXPECT_TRUE(SchemeFiles::remove(QStringLiteral("A.tvq"), nullptr));
  EXPECT_EQ(SchemeFiles::list(), QStringList{QStringLiteral("B.tvq")});
  // Neither Ocean nor Plain was saved, so the name is worked out from the text alone.
  EXPECT_EQ(SchemeFiles::nameOfFile(QStringLiteral("Ocean.tvq")), QStringLiteral("Ocean"));
  EXPECT_EQ(SchemeFiles::nameOfFile(QStringLiteral("Plain")), QStringLiteral("Plain"));
}

// A name starting with "." made a hidden file: saved, yet never listed nor
// loaded again.
TEST(SchemeFiles, NamesOfHiddenFilesAreRefused) {
  TempHome home;
  for (const char *name : {".Night", "..Night", ".()("}) {
    QString error;
    EXPECT_FALSE(SchemeFiles::save(QLatin1String(name), ColorScheme(), &error)) << name;
    EXPECT_FALSE(error.isEmpty()) << name;
  }
  // Without QDir::Hidden the listing would skip names that start with a dot, the very files looked
  // for here.
  EXPECT_TRUE(QDir(home.path(QStringLiteral("schemes"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
  // A dot inside the name is fine.
  ASSERT_TRUE(SchemeFiles::save(QStringLiteral("Night.2"), ColorScheme(), nullptr));
  ColorScheme loaded;
  EXPECT_EQ(SchemeFiles::load(QStringLiteral("Night.2.tvq"), &loaded), SchemeFiles::LoadResult::Loaded);
}
