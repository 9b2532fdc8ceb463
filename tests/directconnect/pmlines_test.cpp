/*
 * Checks the text that file transfers and link events put into a conversation, and the progress
 * text with its shortened file name. Each test feeds plain values to a function and compares the
 * whole result, mostly from a table of rows, so a changed blank or quote in the HTML fails. The
 * pmline builders return a PmLine that carries the HTML together with label, colours and file
 * path. Picture sizes, paths and the width of text are passed in as values, so the tests open no
 * window and read no file themselves.
 */
#include "directconnect/pmlines.h"
#include "directconnect/transferprogress.h"

#include <QLocale>

#include <gtest/gtest.h>

// Width is judged before height and 400 itself still fits. 500 x 900 is over on both sides yet
// gives Width400, 401 x 1 is too wide by one, and 400 x 400 keeps its own size, as does 0 x 0.
TEST(InlinePicture, WidthFirstThenHeightThenOwnSize) {
  const struct {
    qint64 w, h;
    InlineSize size;
  } rows[] = {
      {500, 300, InlineSize::Width400}, {300, 500, InlineSize::Height400}, {500, 900, InlineSize::Width400},
      {400, 400, InlineSize::Own},      {401, 1, InlineSize::Width400},    {1, 401, InlineSize::Height400},
      {0, 0, InlineSize::Own},          {70000, 3, InlineSize::Width400},
  };
  for (const auto &r : rows) EXPECT_EQ(inlineSize({r.w, r.h}), r.size) << r.w << " x " << r.h;
}

// A path is encoded twice for href and src: first as a URL, then for HTML. So a blank is %20 there
// but stays a blank in the title, and ">" is %3E there but &gt; in the text. The attributes stand
// in single quotes, so a raw quote in a name would end them; it becomes &#39; in every place. "&"
// is legal in a URL path and gets only the HTML step, giving &amp;.
TEST(FileLines, PicturesInlineOtherFilesAsLinksWithEveryOutsidePartEscaped) {
  const struct {
    const char *what;
    PmLine line;
    const char *html;
  } rows[] = {
      {"received picture scaled to width",
       pmline::receivedFile("bob", "/home/u/downloaded/photo.jpg", "photo.jpg", {500, 300}),
       "  <a id='image' title='photo.jpg' href='file:///home/u/downloaded/photo.jpg'><img border='1' "
       "width='400' src='file:///home/u/downloaded/photo.jpg'></a>"},
      {"received picture scaled to height", pmline::receivedFile("bob", "/d/p.png", "p.png", {300, 500}),
       "  <a id='image' title='p.png' href='file:///d/p.png'><img border='1' height='400' "
       "src='file:///d/p.png'></a>"},
      {"received picture at its own size", pmline::receivedFile("bob", "/d/p.gif", "p.gif", {400, 400}),
       "  <a id='image' title='p.gif' href='file:///d/p.gif'><img border='0' src='file:///d/p.gif'></a>"},
      {"received file with blanks", pmline::receivedFile("bob", "/d/my notes.txt", "my notes.txt", {}),
       "  <a  id='file' title='my notes.txt' href='file:///d/my%20notes.txt'>my notes.txt</a>"},
      {"received name that tries markup", pmline::receivedFile("bob", "/d/x'><b>.txt", "x'><b>.txt", {}),
       "  <a  id='file' title='x&#39;&gt;&lt;b&gt;.txt' href='file:///d/x&#39;%3E%3Cb%3E.txt'>"
       "x&#39;&gt;&lt;b&gt;.txt</a>"},
      {"dated picture name is a file", pmline::receivedFile("bob", "/d/photo.2005.jpg", "photo.2005.jpg", {}),
       "  <a  id='file' title='photo.2005.jpg' href='file:///d/photo.2005.jpg'>photo.2005.jpg</a>"},
      {"sent picture titled by its path", pmline::sentFile("me", "/home/u/a b.png", "a b.png", {10, 10}),
       "  <a id='image' title='/home/u/a b.png' href='file:///home/u/a%20b.png'><img border='0' "
       "src='file:///home/u/a%20b.png'></a>"},
      {"sent file", pmline::sentFile("me", "/tmp/r&d.zip", "r&d.zip", {}),
       "  <a id='file' title='/tmp/r&amp;d.zip' href='file:///tmp/r&amp;d.zip'>r&amp;d.zip</a>"},
      {"sent name with a picture word inside", pmline::sentFile("me", "/tmp/a.jpg.txt", "a.jpg.txt", {}),
       "  <a id='file' title='/tmp/a.jpg.txt' href='file:///tmp/a.jpg.txt'>a.jpg.txt</a>"},
  };
  // The match is exact down to blanks: a received file's link has two blanks after "<a", a sent
  // one's has one.
  for (const auto &r : rows) EXPECT_EQ(r.line.html, r.html) << r.what;

  const PmLine received = pmline::receivedFile("bob", "/d/p.gif", "p.gif", {});
  EXPECT_EQ(received.label, "bob:");
  EXPECT_EQ(received.labelColor, LabelColor::OtherNick);
  EXPECT_EQ(received.textColor, 0xFF);
  EXPECT_EQ(received.filePath, "/d/p.gif");
  const PmLine sent = pmline::sentFile("me", "/d/p.gif", "p.gif", {});
  EXPECT_EQ(sent.label, "me:");
  EXPECT_EQ(sent.labelColor, LabelColor::OwnNick);
  EXPECT_EQ(sent.filePath, "/d/p.gif");
}

TEST(LinkLines, QuoteThePartnersTextEscaped) {
  // This one returns the text itself, while the others return a PmLine, whose html starts with two
  // blanks except in failure.
  EXPECT_EQ(pmline::buddyErrorNotice("a:b <script>"),
            "** Error: Your Buddy Could NOT Connect Because: (a:b &lt;script&gt;) **");
  EXPECT_EQ(pmline::linkError("Connection refused").html,
            "  ** Error: You Could NOT Connect Because: (Connection refused) **");
  // The port is text here, so it is escaped like any other outside text, while the bold tags
  // around it stay markup. requesting takes a number instead.
  EXPECT_EQ(pmline::establishing("me", "20<b>00").html,
            "  ** Establishing Connection.. Port: [<b>20&lt;b&gt;00</b>] **");
  EXPECT_EQ(pmline::failure("disk <full>").html, "<b>PMT Failure: </b> disk &lt;full&gt;");
  EXPECT_EQ(pmline::requesting("me", 2001).html,
            "  ** Requesting Direct Connection.. Port: [<b>2001</b>] **");
}

// Two digits before the mark are a minimum, not a limit: 5.5 is padded to 05.50 while 1234.5 keeps
// all four. The part after the mark is rounded, so 12.345 becomes 12.35.
TEST(TransferProgress, TwoDigitsBeforeAndTwoAfterTheMark) {
  const struct {
    double value;
    const char *text;
  } rows[] = {{5.5, "05.50"}, {0, "00.00"}, {100, "100.00"}, {12.345, "12.35"}, {1234.5, "1234.50"}};
  // Makes the decimal mark a dot whatever the machine's language. The default locale belongs to
  // the whole process and stays set after the test.
  QLocale::setDefault(QLocale::c());
  for (const auto &r : rows) EXPECT_EQ(formatTwoTwo(r.value), r.text) << r.value;
}

// The percentage comes from the first value over the second, and the amount shown from the fourth:
// {0, 100, 0, 10} reads 00.00% yet "10 bytes of 100 bytes". The third is bytes per second, 2048
// giving 02.00 KB/s. With all values zero the text is empty, the name included.
TEST(TransferProgress, TextOfATick) {
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(progressText({0, 0, 0, 0}, " (a.txt)").whole(), "");
  EXPECT_EQ(progressText({1024, 4096, 2048, 1024}, " (a.txt)").whole(),
            "25.00% ~ 02.00 KB/s ~ 1 KB of 4 KB (a.txt)");
  EXPECT_EQ(progressText({0, 100, 0, 10}, " (b)").whole(), "00.00% ~ 00.00 KB/s ~ 10 bytes of 100 bytes (b)");
}

// A name with no room for it whole keeps as much of its start as fits and
// its extension; a last part too long for an extension, or a name that
// starts with its only dot, has none. Measured a character at a time.
TEST(TransferProgress, ANameShortenedKeepsItsStartAndItsExtension) {
  // Room and text are measured by the same function, here one unit for each character, so the
  // expected lengths can be counted by hand.
  const auto characters = [](const QString &text) { return static_cast<int>(text.size()); };
  // Brackets, blank, ellipsis and extension all count against the room. For 14, " (" takes 2, the
  // ellipsis 1, ".zip" 4 and ")" 1, which leaves 6 letters: "holida". For 9 one letter is left,
  // and for 8 none, so the label is dropped whole.
  const struct {
    const char *label;
    int room;
    const char *shown;
  } rows[] = {
      {" (a.txt)", 8, " (a.txt)"},
      {" (holiday.pictures.zip)", 14, " (holida\u2026.zip)"},
      {" (holiday.pictures.zip)", 9, " (h\u2026.zip)"},
      {" (holiday.pictures.zip)", 8, ""},
      {" (README_FIRST_PLEASE)", 10, " (README\u2026)"},
      {" (archive.backupcopy)", 10, " (archiv\u2026)"},
      {" (.bashrc_long_name)", 10, " (.bashr\u2026)"},
      {" (film.2023.mkv)", 12, " (film\u2026.mkv)"},
      {"holiday.pictures.zip", 10, "holid\u2026.zip"},
  };
  for (const auto &r : rows)
    EXPECT_EQ(fitNameLabel(QString::fromUtf8(r.label), r.room, characters).toStdString(), r.shown)
        << r.label << " in " << r.room;
}
