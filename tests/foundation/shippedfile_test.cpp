/*
 * Checks that WriteShippedFile puts whole contents under the given name, replaces an earlier file,
 * and on failure gives an error number and text while leaving no file behind.
 */
#include "foundation/shippedfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path) {
  QFile file(path);
  // A file that cannot be opened reads as empty, so callers compare with contents that are not
  // empty.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(ShippedFile, LandsWholeUnderItsNameAndLeavesNoPartFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("101.gif"));
  const QByteArray bytes = QByteArray("GIF89a") + QByteArray(5000, '\x01');
  ASSERT_TRUE(WriteShippedFile(path, bytes));
  EXPECT_EQ(readAll(path), bytes);
  // Three bytes replace 5006, so any tail left from the longer file would show in the comparison.
  ASSERT_TRUE(WriteShippedFile(path, "new"));
  EXPECT_EQ(readAll(path), QByteArray("new"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"101.gif"});
}

TEST(ShippedFile, AFailureGivesTheErrorAndLeavesNothingBehind) {
  QTemporaryDir dir;
  struct Case {
    const char *what;
    QString path;
  };
  // A folder stands where the file should go; the folder to write in is missing.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("105.gif")));
  const Case cases[] = {{"folder in the way", dir.filePath(QStringLiteral("105.gif"))},
                        {"no such folder", dir.filePath(QStringLiteral("missing/106.gif"))}};
  for (const Case &c : cases) {
    // Set afresh for each case, so a number other than 0 can only come from this call.
    int number = 0;
    QString error;
    EXPECT_FALSE(WriteShippedFile(c.path, "bytes", &number, &error)) << c.what;
    EXPECT_NE(number, 0) << c.what;
    EXPECT_FALSE(error.isEmpty()) << c.what;
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
  EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("105.gif"))).isDir());
}
