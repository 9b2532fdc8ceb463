#include "foundation/htmlsanitizer.h"
#include "support/costlypages.h"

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
      {"attribute breaking out of quotes", "<a href=\"http://e/'onclick='x\">l</a>", "l"},
      {"smiley code inside an address", "<a href='http://e.example/;12'>y</a>",
       "<a href='http://e.example/;12'>y</a>"},
      {"plaintext swallows the rest", "a<plaintext><b>x</b>", "a"},
  };
  for (const Case &c : cases) EXPECT_EQ(chat(c.in), c.out) << c.name;
}

// A tool tip reads "<img src=...>" in an address as a picture to load, and a
// blank or a direction mark hides where an address leads: an address holding
// any of them, as itself or as a reference, is no link and no picture.
TEST(HtmlSanitizer, AddressesThatCouldEndOrHideThemselvesAreDropped) {
  const Case dropped[] = {
      {"a tag", "<a href='http://x/<img&#160;src=/dev/zero>'>hover me</a>", "hover me"},
      {"a tag as references", "<a href='http://x/&lt;img&#160;src=/dev/zero&gt;'>h</a>", "h"},
      {"a quote", "<a href=\"http://x/'a\">q</a>", "q"},
      {"a quote as a reference", "<a href='http://x/&quot;a'>q</a>", "q"},
      {"a back quote", "<a href='http://x/`a'>q</a>", "q"},
      {"a blank", "<a href='http://x/a b'>b</a>", "b"},
      {"a tab", "<a href='http://x/a\tb'>b</a>", "b"},
      {"a line feed as a reference", "<a href='http://x/a&#10;b'>b</a>", "b"},
      {"a no-break space", "<a href='http://x/a&nbsp;b'>b</a>", "b"},
      {"an em space", "<a href='http://x/a&#x2003;b'>b</a>", "b"},
      {"an ideographic space", "<a href='http://x/a\u3000b'>b</a>", "b"},
      {"a zero-width space", "<a href='http://x/a&#x200B;b'>b</a>", "b"},
      {"a right-to-left override", "<a href='http://x/a&#x202E;b'>b</a>", "b"},
      {"a delete",
       "<a href='http://x/a\x7f"
       "b'>b</a>",
       "b"},
      {"a control of the upper range", "<a href='http://x/a&#x85;b'>b</a>", "b"},
      {"a broken pair", QStringLiteral("<a href='http://x/a") + QChar(0xD800) + QStringLiteral("b'>b</a>"),
       "b"},
  };
  for (const Case &c : dropped) EXPECT_EQ(chat(c.in), c.out) << c.name;
  EXPECT_EQ(page(QStringLiteral("<img src='http://e.example/a b.png'><img src='a&#160;b.png'>x")),
            QStringLiteral("x"));

  const Case kept[] = {
      {"blanks and controls around it", "<a href=' \t\x01http://e.example/a\n '>k</a>",
       "<a href='http://e.example/a'>k</a>"},
      {"letters beyond ASCII", "<a href='http://b\u00FCcher.example/\u00E9t\u00E9'>k</a>",
       "<a href='http://b\u00FCcher.example/\u00E9t\u00E9'>k</a>"},
      {"encoded blanks and fields", "<a href='http://e.example/a%20b?x=1&amp;y=~2#f'>k</a>",
       "<a href='http://e.example/a%20b?x=1&amp;y=~2#f'>k</a>"},
  };
  for (const Case &c : kept) EXPECT_EQ(chat(c.in), c.out) << c.name;
}

// What the sanitiser keeps, sanitised again, stays as it is: an address
// once lost control characters in front of a no-break space on the first
// pass and the space on the second.
TEST(HtmlSanitizer, ASecondPassChangesNothing) {
  const QString inputs[] = {
      QStringLiteral("<a href='\x7f\x7f\x7f\x7f\x7f&nbsp;f'>x</a>"),
      QStringLiteral("<a href='\x7f&nbsp;http://e.example/'>x</a><img src='\x01&#160;a.png'>"),
      QStringLiteral("<a href='&#160;http://e.example/&#160;'>x</a>"),
      // Styles written into the elements, tables flattened, marks cut.
      QStringLiteral("<style>p { color: red } .a { color: #00F !important; font-size: 12pt }</style>"
                     "<p class='a' style='font-weight: bold; color: green'>x</p><div class=a>y</div>"),
      QStringLiteral("<table><tr><td colspan=16 rowspan=16>x").repeated(40) + QStringLiteral("<table><tr>") +
          QStringLiteral("<td>y</td>").repeated(1200),
      QStringLiteral("<table><tr><td><table><tr>") +
          QStringLiteral("<td><p>x</p><ul><li>y</ul></td>").repeated(300),
      QStringLiteral("a") + QStringLiteral("&#769;").repeated(40) + QString(40, QChar(0x0301)),
  };
  for (const Policy *policy : {&Policy::chat(), &Policy::page()}) {
    for (const QString &in : inputs) {
      const QString once = html::Serialize(html::Sanitize(in, *policy));
      EXPECT_EQ(html::Serialize(html::Sanitize(once, *policy)), once) << in.toStdString();
    }
  }
  for (const costlypages::Shape &shape : costlypages::Shapes()) {
    const QString once = html::Serialize(html::Sanitize(shape.page, Policy::page()));
    EXPECT_EQ(html::Serialize(html::Sanitize(once, Policy::page())), once) << shape.name;
  }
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

// A break opportunity once went between the two halves of a character
// beyond the first 65536 (an emoji), leaving two broken halves on screen.
TEST(HtmlSanitizer, BreaksLongWordsOnlyBetweenWholeCharacters) {
  const int n = Policy::chat().breakAfter;
  const QString smile = QString::fromUcs4(U"\U0001F600");
  for (const QString &word : {smile.repeated(2 * n + 1), QStringLiteral("a") + smile.repeated(2 * n),
                              QString(n - 1, u'w') + smile + QStringLiteral("w")}) {
    const QString kept = chat(word);
    EXPECT_TRUE(QStringView(kept).isValidUtf16()) << kept.toStdString();
    QString joined = kept;
    EXPECT_EQ(joined.remove(kZwsp), word);
  }
  EXPECT_EQ(chat(smile.repeated(n + 1)), smile.repeated(n) + kZwsp + smile);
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

// A table of needles, earlier ones first: whatever characters a needle and
// the text hold, each occurrence is found, and only where no earlier needle
// took it.
TEST(HtmlSanitizer, ReplacementsOfATableFindEveryNeedle) {
  const auto mark = [](const char *m) {
    return html::Fragment{html::Token::element(QStringLiteral("img"), QString::fromLatin1(m))};
  };
  const QList<html::Replacement> table = {
      {QStringLiteral(";12"), mark("[12]")},    {QStringLiteral(";1"), mark("[1]")},
      {QStringLiteral("\u00e9:"), mark("[e]")}, {QStringLiteral("\u263a"), mark("[smile]")},
      {QStringLiteral(":-)"), mark("[:)]")},
  };
  const struct {
    const char *text;
    const char *out;
  } cases[] = {
      {"nothing here", "nothing here"},
      {";12;1;2", "[12][1];2"},
      {"caf\xc3\xa9: \xe2\x98\xba ok :-)", "caf[e] [smile] ok [:)]"},
      {"\xc3\xa9 : \xe2\x98\xbb", "\xc3\xa9 : \xe2\x98\xbb"},
      {":-", ":-"},
  };
  for (const auto &c : cases) {
    html::Fragment f{html::Token::text(QString::fromUtf8(c.text))};
    html::ReplaceInText(f, table);
    EXPECT_EQ(html::Serialize(f), QString::fromUtf8(c.out)) << c.text;
  }
}

TEST(HtmlSanitizer, AttributeReferencesResolveAsABrowserWould) {
  EXPECT_EQ(html::DecodeAttribute(QStringLiteral("a&amp;b&#39;&#x41;&quot;&colon;&bogus;&")),
            QStringLiteral("a&b'A\":&bogus;&"));
}

// A member's colours set in styles stay: each declaration is read against
// the shape its property allows and written anew; whatever loads, places,
// sizes a box, makes text huge or is not read whole goes.
TEST(HtmlSanitizer, StylesKeepColoursTextStylesAlignmentAndSizesOnly) {
  const auto styled = [](const char *css) {
    return page(QStringLiteral("<span style=\"%1\">t</span>").arg(QLatin1String(css)));
  };
  const struct {
    const char *name;
    const char *css;
    const char *kept;  // the style written, or none
  } cases[] = {
      {"colours", "color:#f00;background-color: rgb(0, 128, 255)",
       "color: #FF0000; background-color: #0080FF"},
      {"named colours", "color: Navy", "color: navy"},
      {"a background of a colour alone", "background: black", "background-color: black"},
      {"text styles", "font-weight:bold; font-style: italic; text-decoration: underline  line-through",
       "font-weight: bold; font-style: italic; text-decoration: underline line-through"},
      {"alignment", "text-align: CENTER", "text-align: center"},
      {"sizes within the bounds", "font-size: 14px", "font-size: 14px"},
      {"sizes in points", "font-size: 10.5pt", "font-size: 10.5pt"},
      {"sizes by name", "font-size: x-large", "font-size: x-large"},
      {"faces kept as the face attribute keeps them",
       "font-family: 'Madeup', &quot;Times New Roman&quot;, serif", "font-family: Times New Roman"},
      {"important and comments", "color: /* warm */ red !important", "color: red"},
      {"later ones kept in order", "color: red; font-weight: bold; color: blue",
       "color: red; font-weight: bold; color: blue"},
      {"huge sizes", "font-size: 93px; font-size: 2000pt; font-size: 1px", nullptr},
      {"addresses", "background: url(/etc/passwd); background-image: url(x.png); list-style-image: url(x)",
       nullptr},
      {"a colour with a picture", "background: #FFFFFF url(x.png)", nullptr},
      {"expressions", "color: expression(alert(1)); width: expression(1)", nullptr},
      {"positions and boxes",
       "position: absolute; top: 0; width: 100000px; height: 9999px; margin: 9999px; padding: 9999px; "
       "line-height: 500px; white-space: pre; text-indent: 9999px; -qt-list-indent: 9999; display: none",
       nullptr},
      {"escapes", "color: \\72 ed; col\\or: red", nullptr},
      {"what is not a declaration", "@import url(x.css); color: red; }", "color: red"},
      {"quotes breaking out", "color: red' onclick='x", nullptr},
  };
  for (const auto &c : cases)
    EXPECT_EQ(styled(c.css), c.kept ? QStringLiteral("<span style='%1'>t</span>").arg(QLatin1String(c.kept))
                                    : QStringLiteral("<span>t</span>"))
        << c.name;
  // Chat lines keep no style at all.
  EXPECT_EQ(chat(QStringLiteral("<b style='color: red'>t</b>")), QStringLiteral("<b>t</b>"));
}

// Qt matches every rule of a style sheet against every element: the rules
// are written into the elements they select instead (by kind, class, id or
// link), the more specific ones later and the element's own style last, and
// no style sheet reaches Qt. Rules Qt would have to follow up the page
// (descendants, children) or states it does not show go.
TEST(HtmlSanitizer, StyleSheetRulesAreWrittenIntoTheElementsTheySelect) {
  const Case cases[] = {
      {"kinds, classes and ids",
       "<style>p { color: green } .hot { color: red } #top { font-weight: bold }</style>"
       "<p>a</p><span class='x hot'>b</span><b id='top'>c</b>",
       "<p style='color: green'>a</p><span class='x hot' style='color: red'>b</span>"
       "<b id='top' style='font-weight: bold'>c</b>"},
      {"the more specific and the element's own win",
       "<style>.x { color: red } p { color: blue; font-style: italic } p.x#i { font-size: 12px }</style>"
       "<p class='x' id='i' style='font-weight: bold; font-style: normal'>t</p>",
       "<p class='x' id='i' style='color: red; font-style: normal; font-size: 12px; font-weight: "
       "bold'>t</p>"},
      {"a sheet after what it styles, in the head or the body",
       "<html><head><title>T</title><style>b { color: red }</style></head><body><b>t</b>"
       "<style>i { color: blue }</style><i>u</i></body></html>",
       "<body><b style='color: red'>t</b><i style='color: blue'>u</i></body>"},
      {"several selectors", "<style>b, i { color: red }</style><b>t</b><i>u</i>",
       "<b style='color: red'>t</b><i style='color: red'>u</i>"},
      {"links", "<style>a:link { color: green }</style><a href='http://e.example/'>l</a>",
       "<a href='http://e.example/' style='color: green'>l</a>"},
      {"the page's background", "<style>body { background: #000; color: white }</style><body>t</body>",
       "<body style='background-color: #000000; color: white'>t</body>"},
      {"only what a declaration may hold",
       "<style>p { background: url(x.png); position: absolute; color: red }</style><p>t</p>",
       "<p style='color: red'>t</p>"},
      {"rules Qt would follow up the page",
       "<style>div p, div > p, p + p, p ~ p, * { color: red }</style><div><p>t</p></div>",
       "<div><p>t</p></div>"},
      {"states and other pseudo-classes",
       "<style>a:hover, a:visited, p:first-child, p::before, [href] { color: red }</style><p>t</p>",
       "<p>t</p>"},
      {"at-rules and their blocks",
       "<style>@import url(x.css); @media screen { p { color: red } } @font-face { src: url(x) "
       "}</style><p>t</p>",
       "<p>t</p>"},
      {"escapes, comments and broken rules",
       "<style>p { color: \\72 ed } /* b { color: red } */ i { color: blue } u { color: {red} }</style>"
       "<p>t</p><b>t</b><i>t</i><u>t</u>",
       "<p>t</p><b>t</b><i style='color: blue'>t</i><u>t</u>"},
      {"a sheet the page ends inside", "<s>t</s><style>s { color: red", "<s style='color: red'>t</s>"},
  };
  for (const Case &c : cases) EXPECT_EQ(page(c.in), c.out) << c.name;

  QString many = QStringLiteral("<style>");
  for (int i = 0; i < 100; ++i) many += QStringLiteral(".c%1 { color: red }").arg(i);
  many += QStringLiteral("</style>");
  for (int i = 0; i < 100; ++i) many += QStringLiteral("<b class='c%1'>t</b>").arg(i);
  EXPECT_EQ(count(page(many), QStringLiteral("style=")), 32) << "rules a page keeps";
}

// Qt shapes a letter under thousands of marks for a fifth of a second at
// every layout: a letter keeps 30 (as Unicode's stream-safe text does),
// written as characters or as references, the rest go.
TEST(HtmlSanitizer, ALetterKeepsThirtyMarks) {
  const QString acute(QChar(0x0301));
  const QString astral = QString::fromUcs4(U"\U0001D167");
  EXPECT_EQ(page(QStringLiteral("a") + acute.repeated(100)), QStringLiteral("a") + acute.repeated(30));
  EXPECT_EQ(page(QStringLiteral("a") + QStringLiteral("&#769;").repeated(100) + QStringLiteral("b")),
            QStringLiteral("a") + QStringLiteral("&#769;").repeated(30) + QStringLiteral("b"));
  EXPECT_EQ(page(QStringLiteral("a") + QStringLiteral("&#x301;") + acute.repeated(40)),
            QStringLiteral("a&#x301;") + acute.repeated(29));
  EXPECT_EQ(chat(QStringLiteral("a") + astral.repeated(50)), QStringLiteral("a") + astral.repeated(30));
  // Tags between them do not make them another letter's.
  EXPECT_EQ(page(QStringLiteral("a") + QStringLiteral("<b>%1</b>").arg(acute.repeated(20)).repeated(2)),
            QStringLiteral("a<b>") + acute.repeated(20) + QStringLiteral("</b><b>") + acute.repeated(10) +
                QStringLiteral("</b>"));
  // Each letter has its own.
  EXPECT_EQ(page((QStringLiteral("a") + acute.repeated(30) + QStringLiteral(" ")).repeated(3)),
            (QStringLiteral("a") + acute.repeated(30) + QStringLiteral(" ")).repeated(3));
}

// A page's tables are laid out while the work Qt does for them stays within
// the page's bound (their cells' places, spans included, the blocks and text
// in them, all again for each table around them); tables past it are shown
// flattened, each part a block of its own, with all their text.
TEST(HtmlSanitizer, TablesPastThePagesTableWorkAreShownFlattened) {
  const auto tables = [](const QString &kept) { return count(kept, QStringLiteral("<table")); };
  const auto cells = [](const QString &kept) { return count(kept, QStringLiteral("<td")); };

  const QString small =
      QStringLiteral("<table border=1><tr><td colspan=2>a</td></tr><tr><td>b</td><td>c</td></tr></table>");
  EXPECT_EQ(page(small),
            QStringLiteral("<table border='1'><tr><td colspan='2'>a</td></tr><tr><td>b</td><td>c</td>"
                           "</tr></table>"));

  // Cells spanning 16 rows and columns push each row's cells past the ones
  // above: 100 of them make a grid of 25,600 places.
  QString spanning = QStringLiteral("<table>");
  for (int row = 0; row < 10; ++row)
    spanning += QStringLiteral("<tr>") + QStringLiteral("<td colspan=16 rowspan=16>x</td>").repeated(10);
  spanning += QStringLiteral("</table>") + small;
  QString kept = page(spanning);
  EXPECT_EQ(tables(kept), 1) << "the small table after it stays";
  EXPECT_EQ(cells(kept), 3);
  EXPECT_EQ(count(kept, QStringLiteral("x")), 100);
  EXPECT_TRUE(kept.startsWith(QStringLiteral("<div><div><div>x</div>"))) << kept.left(80).toStdString();

  // Plain cells: the first tables stay, those past the bound go.
  const QString grid = QStringLiteral("<table>") +
                       (QStringLiteral("<tr>") + QStringLiteral("<td>x</td>").repeated(10)).repeated(10) +
                       QStringLiteral("</table>");
  kept = page(grid.repeated(10));
  EXPECT_GE(tables(kept), 2);
  EXPECT_LE(tables(kept), 5);
  EXPECT_EQ(count(kept, QStringLiteral("x")), 1000);
  EXPECT_TRUE(kept.startsWith(QStringLiteral("<table><tr><td>x</td>")));

  // Nested: a table's cells count again for each table around them, so the
  // outer table keeps its shape and the inner ones past the bound go.
  const QString little = QStringLiteral("<table>") +
                         (QStringLiteral("<tr>") + QStringLiteral("<td>x</td>").repeated(5)).repeated(4) +
                         QStringLiteral("</table>");
  kept = page(QStringLiteral("<table><tr><td>") + little.repeated(10) + QStringLiteral("</td></tr></table>"));
  EXPECT_TRUE(kept.startsWith(QStringLiteral("<table><tr><td><table>")));
  EXPECT_GE(tables(kept), 3);
  EXPECT_LT(tables(kept), 11);
  EXPECT_EQ(count(kept, QStringLiteral("x")), 200);

  // Text and blocks inside tables count too: a long page in four tables
  // keeps the outermost only.
  const QString words = QStringLiteral("<p>many words in a paragraph</p>").repeated(250);
  kept = page(QStringLiteral("<table><tr><td>").repeated(4) + words);
  EXPECT_EQ(tables(kept), 1);
  EXPECT_EQ(count(kept, QStringLiteral("<p>")), 250);
}
