/*
 * Checks the reader that splits a built chat line into runs of one style, or returns no value when
 * it meets anything else, leaving the line to the HTML reader. The first test follows one line
 * through markup it knows; the second lists markup that makes it give up.
 */
#include "rooms/chatlineruns.h"
#include "rooms/chatline.h"

#include <gtest/gtest.h>

TEST(ChatLineRuns, ReadsTheBuildersMarkupIntoStyledRuns) {
  const QString line =
      ChatLineParagraph + QStringLiteral(
                              "<font face='Arial' size='1'>[9:05:03pm]</font>&nbsp;"
                              "<font color='8080FF' face='Arial' size='2'><b>Bob:</b></font>&nbsp;&nbsp;"
                              "<font color='0000FF' face='Arial' size='2'>a  b&lt;<a target='_blank' "
                              "href='http://x.example/?a=1&amp;b=2'>www</a><img border='0' "
                              "src='file:///s/110.gif'><br> c </font></p>");
  const std::optional<QList<ChatRun>> runs = ChatLineRuns(line);
  ASSERT_TRUE(runs.has_value());
  QStringList texts;
  for (const ChatRun &run : *runs)
    texts << (run.image.isEmpty() ? run.text : QStringLiteral("[") + run.image + u']');
  // A new run starts where the style changes. Two typed blanks become one, hard blanks stay, and
  // the break turns into a line separator that swallows the blank after it, so the last run is
  // that mark and "c ".
  EXPECT_EQ(texts, (QStringList{"[9:05:03pm]", QString(QChar(0xA0)), "Bob:", QString(2, QChar(0xA0)), "a b<",
                                "www", "[file:///s/110.gif]", QString(QChar(QChar::LineSeparator)) + "c "}));
  const ChatRun &stamp = runs->at(0);
  EXPECT_TRUE(stamp.sizeSet);
  // Counted from HTML's normal size 3: size 1 gives 1 - 3 = -2.
  EXPECT_EQ(stamp.sizeAdjustment, -2);
  EXPECT_EQ(stamp.families, QStringList{"Arial"});
  const ChatRun &nick = runs->at(2);
  EXPECT_EQ(nick.colour, QStringLiteral("#8080FF"));
  EXPECT_TRUE(nick.bold);
  const ChatRun &link = runs->at(5);
  EXPECT_EQ(link.href, QStringLiteral("http://x.example/?a=1&b=2"));
  EXPECT_TRUE(link.linkColour);
  EXPECT_TRUE(link.underline);
  // A link does not take the colour of the font tag around it.
  EXPECT_TRUE(link.colour.isEmpty());
}

TEST(ChatLineRuns, LeavesAnythingElseToTheHtmlReader) {
  const QString p = ChatLineParagraph;
  const QString lines[] = {
      QStringLiteral("<p>other paragraph</p>"),
      p + QStringLiteral("no end"),
      p + QStringLiteral("<table><tr><td>x</td></tr></table></p>"),
      p + QStringLiteral("&eacute;</p>"),
      p + QStringLiteral("<b>open</p>"),
      p + QStringLiteral("</b></p>"),
      p + QStringLiteral("<font color=red>unquoted</font></p>"),
      p + QStringLiteral("<a>no address</a></p>"),
      p + QStringLiteral("<a name='n' href='http://x/'>named</a></p>"),
      p + QStringLiteral("<img border='0'></p>"),
      p + QStringLiteral("&#0;</p>"),
      p + QStringLiteral("x</p><p>y</p>"),
  };
  // The strange part can come after text that was read well; no value is returned even then.
  for (const QString &line : lines) EXPECT_FALSE(ChatLineRuns(line).has_value()) << line.toStdString();
}
