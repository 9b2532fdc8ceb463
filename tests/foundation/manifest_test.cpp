/*
 * Pins the manifest text down to its byte count and line layout, and checks when WriteManifest
 * leaves a file alone. The size of an existing file decides that, not its content.
 */
#include "foundation/manifest.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Manifest, IsExactly599BytesInSixteenCrLfLines) {
  const QByteArray bytes = ManifestBytes();
  EXPECT_EQ(bytes.size(), 599);
  ASSERT_TRUE(bytes.endsWith("\r\n"));
  // The final line end comes off first, or split would give a seventeenth, empty line. The first
  // fifteen lines keep their '\r' until the loop. The lengths add up to 567, and sixteen line ends
  // of two bytes make 599.
  const QList<QByteArray> lines = bytes.chopped(2).split('\n');
  const int lengths[] = {55, 73, 88, 46, 12, 22, 23, 23, 69, 23, 36, 42, 8, 23, 13, 11};
  ASSERT_EQ(lines.size(), 16);
  for (int i = 0; i < 16; ++i) {
    QByteArray line = lines[i];
    if (line.endsWith('\r')) line.chop(1);
    EXPECT_EQ(line.size(), lengths[i]) << "line " << i + 1;
  }
  EXPECT_TRUE(lines[11].startsWith("         publicKeyToken"));
}

TEST(Manifest, KeepsAFileOfTheRightSizeAndReplacesAnyOther) {
  struct Case {
    const char *name;
    QByteArray existing;  // null: no file
    ManifestResult result;
    bool keepsContent;
  };
  const Case cases[] = {
      {"missing", QByteArray(), ManifestResult::Written, false},
      {"599 bytes of anything", QByteArray(599, 'x'), ManifestResult::Present, true},
      {"600 bytes", QByteArray(600, 'x'), ManifestResult::Written, false},
      {"empty", QByteArray(""), ManifestResult::Written, false},
  };
  for (const auto &c : cases) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tavemo.exe.MANIFEST"));
    // QByteArray("") is empty but not null, so that case puts a zero-byte file on disk. f closes
    // with this block, before WriteManifest looks.
    if (!c.existing.isNull()) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.existing);
    }
    EXPECT_EQ(WriteManifest(path), c.result) << c.name;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
    EXPECT_EQ(f.readAll(), c.keepsContent ? c.existing : ManifestBytes()) << c.name;
  }
}
