#include "directconnect/receivednames.h"
#include "foundation/cp1252.h"

#include <gtest/gtest.h>

TEST(ReceivedNames, OnlyPlainNamesInsideTheFolderPass) {
  const QString base50(50, u'a');
  const struct {
    QString name;
    bool good;
  } rows[] = {
      {"photo.jpg", true},
      {"photo.2005.jpg", true},  // the extension is everything after the first dot
      {base50 + ".jpg", true},
      {base50 + "a.jpg", false},
      {"a.0123456789", true},
      {"a.0123456789x", false},
      {".txt", false},  // no base; also keeps our ".spool-" files apart
      {".spool-abc123", false},
      {"name.", false},
      {"noextension", false},
      {"", false},
      {"a b.txt", true},  // blanks are fine
      {"bild\u00e4.png", true},
      // Everything that could leave "downloaded".
      {"../x.txt", false},
      {"..\\x.txt", false},
      {"a/b.txt", false},
      {"a\\b.txt", false},
      {"/etc/passwd.x", false},
      {"\\\\server\\share.txt", false},
      {"C:evil.txt", false},
      {".", false},
      {"..", false},
      // Dots that are no path step are plain characters.
      {"a..b", true},
      {"v1..2.zip", true},
      {"a...b", true},
      {"x.t..", true},
      {"../..", false},
      {"a/../b.txt", false},
      {QString("a\x01.txt"), false},
      {QString("a.tx\nt"), false},
      {QString("a") + QChar(0) + ".txt", false},
      {QString("a\u202e.txt"), false},  // a direction override hides the real extension
      {QString("a\u0085.txt"), false},
  };
  for (const auto &r : rows) {
    const auto got = checkReceivedName(r.name);
    EXPECT_EQ(got.has_value(), r.good) << r.name.toStdString();
    // The sender holds a name to the same rule, as the name crosses the link.
    if (cp1252::toText(cp1252::toWire(r.name)) == r.name) {
      EXPECT_EQ(sentNameRefusal(r.name).isEmpty(), r.good) << r.name.toStdString();
    }
    if (got) {
      EXPECT_EQ(*got, r.name);
    }
  }
}

TEST(ReceivedNames, ThePictureRuleReadsEverythingAfterTheFirstDot) {
  const struct {
    const char *name;
    const char *extension;
    bool picture;
  } rows[] = {
      {"photo.jpg", "jpg", true},      {"PHOTO.JPEG", "jpeg", true}, {"a.png", "png", true},
      {"a.Gif", "gif", true},          {"a.bmp", "bmp", true},       {"photo.2005.jpg", "2005.jpg", false},
      {"a.jpg.txt", "jpg.txt", false}, {"noext", "", false},         {"a.tiff", "tiff", false},
  };
  for (const auto &r : rows) {
    EXPECT_EQ(extensionOf(r.name), r.extension) << r.name;
    EXPECT_EQ(isPictureExtension(extensionOf(r.name)), r.picture) << r.name;
  }
}

// A name the link cannot carry as spelt (a character outside Windows-1252)
// is refused by the sender with the character named, however good the
// rest; the Western European letters cross as they are.
TEST(ReceivedNames, TheSenderRefusesANameTheLinkCannotCarry) {
  const struct {
    QString name;
    const char *character;  // none: taken
  } rows[] = {
      {"\u65e5\u672c.txt", "\u65e5"},
      {"photo\U0001F600.png", "\U0001F600"},
      {"caf\u0113.txt", "\u0113"},
      {"a.t\u0445t", "\u0445"},  // in the extension too
      {"caf\u00e9.txt", nullptr},
      {"price \u20ac\u2122.txt", nullptr},
      {"a?.txt", nullptr},  // a "?" typed is a "?"
  };
  for (const auto &r : rows) {
    const QString why = sentNameRefusal(r.name);
    if (!r.character) {
      EXPECT_TRUE(why.isEmpty()) << r.name.toStdString() << ": " << why.toStdString();
      continue;
    }
    EXPECT_TRUE(
        why.contains(QStringLiteral("\u201C") + QString::fromUtf8(r.character) + QStringLiteral("\u201D")))
        << r.name.toStdString() << ": " << why.toStdString();
    EXPECT_TRUE(why.contains(QLatin1String("cannot cross the link"))) << why.toStdString();
  }
}
