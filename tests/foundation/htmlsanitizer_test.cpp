#include "foundation/htmlsanitizer.h"

#include <gtest/gtest.h>

namespace {

using html::Policy;

const QString kZwsp = QString(QChar(0x200B));

struct Case {
  const char *name;
  QString in;
  QString out;
};

QString chat(const QString &in) {
  return html::SanitizeHtml(in, Policy::chat());
}

QString page(const QString &in) {
  return html::SanitizeHtml(in, Policy::page());
}

int count(const QString &haystack, const QString &needle) {
  return static_cast<int>(haystack.count(needle));
}

}  // namespace

TEST(HtmlSanitizer, MemberTextKeepsTheChatWhitelistAndNothingElse) {
  const Case cases[] = {
      {"plain", "hello", "hello"},
      {"styles", "<b>bold</b> <i>it</i> <u>u</u><br/>", "<b>bold</b> <i>it</i> <u>u</u><br>"},
      {"font", "<font color=red size=3 face='Arial' style='x'>t</font>",
       "<font color='red' size='3' face='Arial'>t</font>"},
      {"bare hex colour", "<font color='8080FF'>t</font>", "<font color='#8080FF'>t</font>"},
      {"short hex colour", "<font color='#f0a'>t</font>", "<font color='#FF00AA'>t</font>"},
      {"bad attribute values", "<font color='expression(x)' size='99' face='a;b'>t</font>", "<font>t</font>"},
      {"links", "<a href='http://a.example/x?y=1&amp;z=2'>a</a> <a href='mailto:a@b.example'>m</a>",
       "<a href='http://a.example/x?y=1&amp;z=2'>a</a> <a href='mailto:a@b.example'>m</a>"},
      {"room link", "<a href='tav://Lobby'>go</a>", "<a href='tav://Lobby'>go</a>"},
      {"other elements keep their text", "<div>block</div><p>para</p><span>s</span>", "blockparas"},
      {"unclosed closed", "<b>unclosed", "<b>unclosed</b>"},
      {"stray end tag", "</b>stray</i>", "stray"},
      {"misnested", "<b><i>x</b>y</i>", "<b><i>x</i></b>y"},
      {"comment", "a<!-- <b>hidden</b> -->b", "ab"},
      {"declaration", "<!DOCTYPE html><?xml x?>t", "t"},
      {"lone angle brackets", "a < b > c <3", "a &lt; b &gt; c &lt;3"},
      {"quotes in text", "it's \"q\"", "it&#39;s &quot;q&quot;"},
      {"bare ampersand", "fish & chips &co", "fish &amp; chips &amp;co"},
      {"entities stay entities", "&lt;3 &amp; &nbsp;&#65;&#x42;", "&lt;3 &amp; &nbsp;&#65;&#x42;"},
      {"bad numeric references", "&#0;&#x110000;&#55296;", "&#65533;&#65533;&#65533;"},
      {"control characters", QStringLiteral("a\x01\x1B") + QChar(0xFFFF) + QStringLiteral("b\r\nc"),
       "ab\r\nc"},
      {"tag cut by the end", "x<b", "x"},
      {"quote cut by the end", "x<b title='open>y", "x"},
      {"nested links end the outer one", "<a href='http://a/'>1<a href='http://b/'>2</a>3</a>",
       "<a href='http://a/'>1</a><a href='http://b/'>2</a>3"},
  };
  for (const Case &c : cases) EXPECT_EQ(chat(c.in), c.out) << c.name;
}

TEST(HtmlSanitizer, HostileMemberTextLosesWhatWouldActOrReadFiles) {
  const Case cases[] = {
      {"script", "<script>alert(1)</script>hi", "hi"},
      {"script in capitals with attributes", "<SCRIPT src=x>bad()</SCRIPT >ok", "ok"},
      {"script never closed", "ok<script>bad()", "ok"},
      {"style", "<style>b{color:red}</style>x", "x"},
      {"frames and objects", "<iframe src='http://e/'></iframe><object data=x>o</object><embed src=x>y", "y"},
      {"textarea and title", "<title>t</title><textarea><b>x</b></textarea>z", "z"},
      {"event attributes", "<b onclick='x()' onmouseover=y>t</b><font onload=z color=red>u</font>",
       "<b>t</b><font color='red'>u</font>"},
      {"script address", "<a href='javascript:alert(1)'>x</a>", "x"},
      {"script address in capitals", "<a href=\"JaVaScRiPt:alert(1)\">x</a>", "x"},
      {"script address behind references", "<a href='java&#115;cript&colon;alert(1)'>x</a>", "x"},
      {"script address split by a tab", "<a href='java\tscript:alert(1)'>x</a>", "x"},
      {"data address", "<a href='data:text/html,<b>x</b>'>x</a>", "x"},
      {"forged file link", "<a id='file' href='file:///etc/passwd'>f</a>", "f"},
      {"forged image link", "<a id='image' href='file:///home/x.png'><img src='file:///home/x.png'></a>", ""},
      {"forged room link keeps no id", "<a id='join' href='tav://Lobby'>j</a>",
       "<a href='tav://Lobby'>j</a>"},
      {"forged radio link keeps no id", "<a id=\"radio\" href='http://e.example/s'>r</a>",
       "<a href='http://e.example/s'>r</a>"},
      {"forged view link scheme", "<a href='tavlink:file/%2Fetc%2Fpasswd'>x</a>", "x"},
      {"id on a parent", "<font id='join'><a href='http://e.example/'>p</a></font>",
       "<font><a href='http://e.example/'>p</a></font>"},
      {"remote picture", "<img src='http://e.example/track.png'>", ""},
      {"device picture", "<img src='/dev/zero'>x", "x"},
      {"relative link", "<a href='page.html'>x</a>", "x"},
      {"attribute breaking out of quotes", "<a href=\"http://e/'onclick='x\">l</a>",
       "<a href='http://e/&#39;onclick=&#39;x'>l</a>"},
      {"smiley code inside an address", "<a href='http://e.example/;12'>y</a>",
       "<a href='http://e.example/;12'>y</a>"},
      {"plaintext swallows the rest", "a<plaintext><b>x</b>", "a"},
  };
  for (const Case &c : cases) EXPECT_EQ(chat(c.in), c.out) << c.name;
}

TEST(HtmlSanitizer, BoundsNestingElementsAndLength) {
  QString deep;
  for (int i = 0; i < 3000; ++i) deep += QStringLiteral("<b>");
  const QString kept = chat(deep + QStringLiteral("x"));
  EXPECT_EQ(count(kept, QStringLiteral("<b>")), Policy::chat().maxDepth);
  EXPECT_EQ(count(kept, QStringLiteral("</b>")), Policy::chat().maxDepth);
  EXPECT_TRUE(kept.contains(u'x'));

  const QString many = chat(QStringLiteral("<b>x</b>").repeated(1000));
  EXPECT_EQ(count(many, QStringLiteral("<b>")), Policy::chat().maxElements);
  EXPECT_EQ(count(many, QStringLiteral("x")), 1000);  // the text of dropped tags stays

  // A tag with endless attributes or an endless address keeps none of them.
  const QString crowded = chat(QStringLiteral("<font") + QStringLiteral(" x=1").repeated(100000) +
                               QStringLiteral(" color=red>t</font>"));
  EXPECT_EQ(crowded, QStringLiteral("<font>t</font>"));
  EXPECT_EQ(
      chat(QStringLiteral("<a href='http://e.example/") + QString(100000, u'a') + QStringLiteral("'>x</a>")),
      QStringLiteral("x"));

  const QString longText = chat(QStringLiteral("ab ").repeated(10000));
  EXPECT_EQ(longText.size() - count(longText, kZwsp), Policy::chat().maxText);

  // A word longer than the break length gets a break opportunity after
  // every break length; blanks start a new word, entities count as one.
  const int n = Policy::chat().breakAfter;
  EXPECT_EQ(chat(QString(2 * n + 1, u'w')),
            QString(n, u'w') + kZwsp + QString(n, u'w') + kZwsp + QStringLiteral("w"));
  EXPECT_EQ(chat(QString(n, u'w') + QStringLiteral(" ") + QString(n, u'w')),
            QString(n, u'w') + QStringLiteral(" ") + QString(n, u'w'));
  EXPECT_EQ(chat(QString(n - 1, u'w') + QStringLiteral("&amp;w")),
            QString(n - 1, u'w') + QStringLiteral("&amp;") + kZwsp + QStringLiteral("w"));
}

TEST(HtmlSanitizer, PagesKeepLayoutWithTablesNestedAtMostFourDeep) {
  const Case cases[] = {
      {"layout", "<body bgcolor='#DDEAFF'><center><h1 align=center id=top>T</h1><p>p</p></center></body>",
       "<body bgcolor='#DDEAFF'><center><h1 align='center' id='top'>T</h1><p>p</p></center></body>"},
      {"relative and marked links", "<a id='new' href='/news/1.html'>n</a>",
       "<a id='new' href='/news/1.html'>n</a>"},
      {"pictures only with a web or resource source",
       "<img src='http://e.example/a.png' width=20 height=99999><img src='file:///etc/x.png'>"
       "<img src='/dev/zero'><img src='qrc:/smiles/101.gif'>",
       "<img src='http://e.example/a.png' width='20'><img src='/dev/zero'><img src='qrc:/smiles/101.gif'>"},
      {"table", "<table border=1 width=100%><tr><td colspan=2 nowrap>a</td></tr></table>",
       "<table border='1' width='100%'><tr><td colspan='2'>a</td></tr></table>"},
      {"cells only inside rows, text only inside cells",
       "<table>stray<td>x</td><tr>y<td>z</td></tr></table><td>w</td>", "<table><tr><td>z</td></tr></table>w"},
      {"a cell closes the one before", "<table><tr><td>1<td>2</table>",
       "<table><tr><td>1</td><td>2</td></tr></table>"},
      {"a second body is dropped", "<body>a</body><body bgcolor=red>b</body>", "<body>a</body>b"},
      {"list items only in lists", "<li>x</li><ul><li>a<li>b</ul>", "x<ul><li>a</li><li>b</li></ul>"},
      {"styles and scripts", "<p style='font-size:900px' onclick=x>p</p><script>x</script>", "<p>p</p>"},
  };
  for (const Case &c : cases) EXPECT_EQ(page(c.in), c.out) << c.name;

  QString nested;
  for (int i = 0; i < 3000; ++i) nested += QStringLiteral("<table><tr><td>");
  nested += QStringLiteral("core");
  const QString kept = page(nested);
  EXPECT_EQ(count(kept, QStringLiteral("<table>")), Policy::page().maxTableDepth);
  EXPECT_EQ(count(kept, QStringLiteral("</table>")), Policy::page().maxTableDepth);
  EXPECT_TRUE(kept.contains(QStringLiteral("core")));
}

TEST(HtmlSanitizer, TextPassesSeeTextNodesOnly) {
  html::Fragment f = html::Sanitize(
      QStringLiteral("&lt;3 ;3<a href='http://e.example/;3'>;3</a><b title=';3'>x;3</b>"), Policy::chat());
  const html::Fragment picture = {html::Token::element(QStringLiteral("img"), QStringLiteral("<img>"))};
  html::ReplaceInText(f, QStringLiteral(";3"), picture);
  EXPECT_EQ(html::Serialize(f),
            QStringLiteral("&lt;3 <img><a href='http://e.example/;3'><img></a><b>x<img></b>"));

  // Runs of text and entities, skipping what lies inside a link.
  QStringList runs;
  html::MapTextRuns(f,
                    [&runs](const html::Fragment &run) {
                      runs << html::PlainText(run);
                      return run;
                    },
                    {QStringLiteral("a")});
  EXPECT_EQ(runs, (QStringList{"&lt;3 ", "x"}));
}

TEST(HtmlSanitizer, AttributeReferencesResolveAsABrowserWould) {
  EXPECT_EQ(html::DecodeAttribute(QStringLiteral("a&amp;b&#39;&#x41;&quot;&colon;&bogus;&")),
            QStringLiteral("a&b'A\":&bogus;&"));
}
