/*
 * Checks how the list files are read from raw bytes and written back. The parsing tests run tables
 * of byte strings through the parsers and compare the whole resulting list, so order and
 * duplicates count as well as content. The last test goes through the disk: it turns messages into
 * lines, writes them, compares the exact bytes and parses them again.
 */
#include "foundation/listfiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// The bytes end at the first zero byte, so a case cannot hold one.
QByteArray file(const char *text) {
  return QByteArray(text);
}
}  // namespace

TEST(ListFiles, AwayLinesNeedAFieldMarkAfterTheLineMark) {
  struct Case {
    const char *name;
    QByteArray bytes;
    QList<AwayMessage> expected;
  };
  // Some literals are split after \x01 because a hex escape takes in every hex digit that follows:
  // unsplit, the B of "Back" would become part of the number. The first character counts as the
  // line mark even when it is \x01, which leaves "\x01Lunch only" without a field mark.
  const Case cases[] = {
      {"two lines",
       file("'Lunch\x01Out for lunch\r\n'Gone\x01"
            "Back soon\r\n"),
       {{"Lunch", "Out for lunch"}, {"Gone", "Back soon"}}},
      {"only blank lines", file("\r\n   \r\n\r\n"), {}},
      {"no field mark", file("'Lunch only\r\n"), {}},
      {"mark is the only field mark", file("\x01Lunch only\r\n"), {}},
      {"further fields dropped", file("'T\x01text\x01more\r\n"), {{"T", "text"}}},
      {"duplicates stay", file("'T\x01x\r\n'T\x01x\r\n"), {{"T", "x"}, {"T", "x"}}},
      {"last line without end, bare LF",
       file("'A\x01"
            "a\n'B\x01"
            "b"),
       {{"A", "a"}, {"B", "b"}}},
      {"code page text",
       file("'Caf\xE9\x01\x80 5\r\n"),
       {{QStringLiteral("Caf\u00E9"), QStringLiteral("\u20AC 5")}}},
  };
  for (const auto &c : cases) EXPECT_EQ(ListFiles::parseAway(c.bytes), c.expected) << c.name;
}

TEST(ListFiles, PerformLinesNeedASlashInSecondPlaceAndAreNotAddedTwice) {
  struct Case {
    const char *name;
    QByteArray bytes;
    QStringList expected;
  };
  const Case cases[] = {
      {"same command in other case and with a trailing blank",
       file("'/join Room\r\n'/JOIN room \r\n"),
       {"/join Room"}},
      {"first one read wins and keeps its blanks", file("'/Join  \r\n'/join\r\n"), {"/Join  "}},
      {"only the mark and a slash", file("'/\r\n"), {"/"}},
      {"no slash in second place", file("'join Room\r\n' /join Room\r\n/join\r\n"), {}},
      {"too short", file("/\r\n'\r\n"), {}},
      {"order kept", file("'/b\r\n'/a\r\n"), {"/b", "/a"}},
  };
  for (const auto &c : cases) {
    // Merging adds to the list it is given, so each row needs a fresh one.
    QStringList list;
    ListFiles::mergePerform(c.bytes, list);
    EXPECT_EQ(list, c.expected) << c.name;
  }
  // An entry already in the list wins over the file's spelling of it, and only /away is appended.
  QStringList existing{"/join tavemo general chat"};
  ListFiles::mergePerform(file("'/JOIN Tavemo General Chat\r\n'/away\r\n"), existing);
  EXPECT_EQ(existing, (QStringList{"/join tavemo general chat", "/away"}));
}

TEST(ListFiles, IgnoreLinesKeepDuplicatesAndSkipBlankOrShortLines) {
  struct Case {
    const char *name;
    QByteArray bytes;
    QStringList expected;
  };
  const Case cases[] = {
      {"duplicates stay", file("'bob\r\n'bob\r\n"), {"bob", "bob"}},
      {"blank and short lines", file("\r\n'\r\n   \r\n'al\r\n"), {"al"}},
      {"any first character is the mark", file("xbob\r\n"), {"bob"}},
  };
  for (const auto &c : cases) EXPECT_EQ(ListFiles::parseIgnore(c.bytes), c.expected) << c.name;
}

TEST(ListFiles, WritesWholeFilesThatReadBackTheSame) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("away.dat"));
  // A line break inside a field would end the record early, so "\r\n" and "\n" each come back as
  // one space.
  const QList<AwayMessage> away{{"Lunch", "Out \u20AC"}, {"Two\r\nlines", "a\nb"}};
  QString error;
  ASSERT_TRUE(ListFiles::writeFile(path, ListFiles::awayItems(away), &error));
  QByteArray bytes;
  ASSERT_TRUE(ListFiles::readFile(path, &bytes));
  EXPECT_EQ(bytes, QByteArray("'Lunch\x01Out \x80\r\n'Two lines\x01"
                              "a b\r\n"));
  EXPECT_EQ(ListFiles::parseAway(bytes), (QList<AwayMessage>{{"Lunch", "Out \u20AC"}, {"Two lines", "a b"}}));

  // An empty list must leave zero bytes, with nothing of the earlier messages behind.
  ASSERT_TRUE(ListFiles::writeFile(path, {}, &error));
  ASSERT_TRUE(ListFiles::readFile(path, &bytes));
  EXPECT_TRUE(bytes.isEmpty());

  // A target that cannot be replaced is left as it was and the reason is given.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ignore.dat")));
  EXPECT_FALSE(ListFiles::writeFile(dir.filePath(QStringLiteral("ignore.dat")), {"bob"}, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("ignore.dat"))).isDir());
}
