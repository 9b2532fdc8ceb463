/*
 * Checks the functions that turn a weather reply and a radio status page into structs and then
 * into chat lines. Raw text goes through ReadWeatherReply or ReadRadioStatus, the result through
 * WeatherReportLines or RadioStatusLines, and the markup helpers turn the lines into HTML for an
 * exact comparison. Tables of odd input pin what counts as unfound, unreadable or offline. Further
 * cases feed tags and entities in as values and expect plain words back. The inputs are literals,
 * so no server or window is involved.
 */
#include "rooms/lookupreplies.h"
#include "foundation/htmlfragment.h"
#include "rooms/viewlink.h"

#include <gtest/gtest.h>

using namespace lookup;

namespace {

// Compares serialized HTML rather than visible words, so a lost bold tag or a missing escape fails
// a test.
QString markup(const ChatText &text) {
  return html::Serialize(text.fragment());
}

QStringList markup(const QList<ChatText> &lines) {
  QStringList out;
  for (const ChatText &line : lines) out << markup(line);
  return out;
}

// The t tag stands here twice, as the sky and inside wind, and d stands in both bar and wind. The
// report test therefore also shows that the reader keeps such repeats apart.
const char *const kReport =
    "<?xml version=\"1.0\"?>\n<weather ver=\"2.0\"><loc id=\"10001\"><dnam>New York, NY (10001)</dnam>"
    "<sunr>5:41 AM</sunr><suns>8:26 PM</suns></loc><cc><lsup>7/14/05 11:50 AM EDT</lsup>"
    "<obst>Central Park, NY</obst><tmp>84</tmp><flik>88</flik><t>Partly Cloudy</t>"
    "<bar><r>30.01</r><d>steady</d></bar><wind><s>10</s><gust>N/A</gust><d>200</d><t>SSW</t></wind>"
    "<hmid>52</hmid><vis>10.0</vis><dewp>64</dewp></cc></weather>";

}  // namespace

// The tag is matched literally, without parsing: the last row yields "sky" and not "N". To get the
// inner t, a caller must first narrow the text to the wind element.
TEST(LookupReplies, TagValuesAreTheTextBetweenTheFirstOpenAndTheFirstClose) {
  const struct {
    const char *xml;
    const char *tag;
    const char *value;
  } cases[] = {
      {"<a>x</a>", "a", "x"},
      {"<a>x</a><a>y</a>", "a", "x"},
      {"<b>1</b><a>x</a>", "a", "x"},
      {"<a id='1'>x</a>", "a", ""},  // attributes make it unfound
      {"<A>x</A>", "a", ""},         // letter case counts
      {"</a><a>x", "a", ""},         // the close comes first
      {"<a>x", "a", ""},             // no close
      {"", "a", ""},                 // nothing at all
      {"<t>sky</t><wind><t>N</t></wind>", "t", "sky"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(GetXmlTagValue(QLatin1String(c.xml), QLatin1String(c.tag)), QLatin1String(c.value)) << c.xml;
}

// Sixteen digits pass and seventeen fail; outer blanks are ignored, but an inner one refuses the
// code. A check by QChar::isDigit alone would let the Arabic-Indic three through, since it accepts
// decimal digits of any script.
TEST(LookupReplies, ALocationCodeIsDigitsOnly) {
  const struct {
    const char *code;
    bool ok;
  } cases[] = {{"10001", true},
               {" 10001 ", true},
               {"0", true},
               {"", false},
               {"   ", false},
               {"10a01", false},
               {"-5", false},
               {"1.5", false},
               {"+7", false},
               {"1 2", false},
               {"12345678901234567", false},
               {"1234567890123456", true},
               {"../1", false},
               {"1?x=2", false},
               {"\xd9\xa3", false}};  // an Arabic-Indic three
  // Decoding as UTF-8 matters for the last row: its two bytes form one digit character, while
  // Latin-1 would make two non-digits of them and test nothing new.
  for (const auto &c : cases) EXPECT_EQ(IsWeatherCode(QString::fromUtf8(c.code)), c.ok) << c.code;
}

TEST(LookupReplies, AWeatherReportGivesSixLinesWithTheValuesItHolds) {
  const WeatherReply reply = ReadWeatherReply(QLatin1String(kReport));
  ASSERT_EQ(reply.kind, WeatherReply::Kind::Report);
  // Date and zone are dropped: "7/14/05 11:50 AM EDT" leaves "11:50 AM".
  EXPECT_EQ(reply.report.updated, QStringLiteral("11:50 AM"));
  EXPECT_EQ(reply.report.sky, QStringLiteral("Partly Cloudy"));
  EXPECT_EQ(reply.report.windDirection, QStringLiteral("SSW"));
  // The degree sign and F are added by the line builder, so 84 becomes 84°F, while "N/A" passes as
  // it came. The bar reading appears in none of the lines.
  EXPECT_EQ(
      markup(WeatherReportLines(reply.report)),
      QStringList({
          QStringLiteral("\u2022 Weather info for:[<b>New York, NY (10001)</b>] @ [<b>11:50 AM</b>]"),
          QStringLiteral("\u2022 Weather Station:[<b>Central Park, NY</b>]"),
          QStringLiteral("\u2022 Temperature:[<b>84\u00B0F</b>] - Feels like:[<b>88\u00B0F</b>]"),
          QStringLiteral("\u2022 Sky:[<b>Partly Cloudy</b>] - Sunrise:[<b>5:41 AM</b>] - Sunset:[<b>8:26 "
                         "PM</b>]"),
          QStringLiteral("\u2022 Windspeed:[<b>10</b>] - Gusts:[<b>N/A</b>] - Direction:[<b>SSW</b>]"),
          QStringLiteral("\u2022 Visibility:[<b>10.0</b>] - DewPoint:[<b>64</b>] - Humidity:[<b>52</b>]"),
      }));
}

// The closing weather tag decides between the first three rows: with it even a fragment is a
// Report, without it the reply counts as cut short and is Unreadable.
TEST(LookupReplies, ShortOrOddRepliesGiveEmptyValuesAndNeverFail) {
  const struct {
    const char *body;
    WeatherReply::Kind kind;
  } cases[] = {
      {"<weather></weather>", WeatherReply::Kind::Report},
      {"<cc><lsup>x</lsup></cc></weather>", WeatherReply::Kind::Report},
      {"<cc><lsup>7/14/05 11:50</lsup>", WeatherReply::Kind::Unreadable},
      {"<error><err type='0'>Invalid location</err></error>", WeatherReply::Kind::NotFound},
      {"<html>502 Bad Gateway</html>", WeatherReply::Kind::Unreadable},
      {"", WeatherReply::Kind::Unreadable},
  };
  for (const auto &c : cases) {
    const WeatherReply reply = ReadWeatherReply(QLatin1String(c.body));
    EXPECT_EQ(reply.kind, c.kind) << c.body;
    if (reply.kind == WeatherReply::Kind::Report) {
      // An lsup of "x" holds no time to take, so the field stays empty. QString() equals an empty
      // string whether that one is null or not.
      EXPECT_EQ(reply.report.updated, QString()) << c.body;
      EXPECT_EQ(WeatherReportLines(reply.report).size(), 6);
    }
  }
  // This err tag carries an attribute, so a search for the bare tag name would miss it; its text
  // must reach the line all the same.
  const WeatherReply notFound =
      ReadWeatherReply(QStringLiteral("<error><err type='0'>Invalid location</err></error>"));
  EXPECT_EQ(markup(WeatherNotFoundLine(QStringLiteral("99999"), notFound.error)),
            QStringLiteral("\u2022 Weather info for <b>99999</b> Not Found - [<b>Invalid location</b>]"));
}

// Tags are stripped before entities are decoded, and the result is escaped last. With decoding
// first, "&lt;b&gt;bold&lt;/b&gt;" would become a real tag and be stripped to "bold"; here it
// stays visible as typed. An unknown entity is kept as text.
TEST(LookupReplies, ValuesFromAReplyShowAsTextNeverAsMarkup) {
  const struct {
    const char *raw;
    const char *shown;
  } cases[] = {
      {"Rain", "Rain"},
      {"<script>alert(1)</script>Rain", "alert(1)Rain"},
      {"<img src=x onerror=alert(1)>", ""},
      {"AT&amp;T Park", "AT&amp;T Park"},
      {"&lt;b&gt;bold&lt;/b&gt;", "&lt;b&gt;bold&lt;/b&gt;"},
      {"&#60;i&#62;", "&lt;i&gt;"},
      {"Tom's \"diner\"", "Tom&#39;s &quot;diner&quot;"},
      {"a\r\n  b", "a b"},
      {"&bogus; & x", "&amp;bogus; &amp; x"},
  };
  for (const auto &c : cases) EXPECT_EQ(ShownValue(QLatin1String(c.raw)), QLatin1String(c.shown)) << c.raw;
  // An overlong value comes out three characters over kValueLimit, not exactly at it.
  EXPECT_EQ(ShownValue(QString(500, u'x')).size(), kValueLimit + 3);

  // Through a whole line: the markup of a hostile reply never reaches the view.
  WeatherReport hostile;
  hostile.location = QStringLiteral("<a href='javascript:x'>Home</a>");
  hostile.station = QStringLiteral("<font size=7>big</font>");
  const QStringList lines = markup(WeatherReportLines(hostile));
  // The link goes together with its href and its words stay. The time was not set, so its bold
  // pair is empty.
  EXPECT_EQ(lines[0], QStringLiteral("\u2022 Weather info for:[<b>Home</b>] @ [<b></b>]"));
  EXPECT_EQ(lines[1], QStringLiteral("\u2022 Weather Station:[<b>big</b>]"));
  EXPECT_EQ(markup(WeatherErrorLine(QStringLiteral("<b>x</b>"))), QStringLiteral("Weather Error: x"));
}

// Only the first six commas separate fields; the rest belongs to the title. In this page 12 is the
// listeners, 1 the state, 40 the peak, 100 the maximum, 30 the unique listeners and 128 the
// bitrate.
TEST(LookupReplies, TheRadioStatusIsSevenFieldsAndTheTitleKeepsItsCommas) {
  const std::optional<RadioStatus> status =
      ReadRadioStatus(QStringLiteral("<html><body>12,1,40,100,30,128,Artist - Song, Live</body></html>"));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->online());
  EXPECT_EQ(status->title, QStringLiteral("Artist - Song, Live"));
  const QUrl stream(QStringLiteral("http://127.0.0.1:5680"));
  const QStringList lines = markup(RadioStatusLines(*status, stream));
  ASSERT_EQ(lines.size(), 3);
  // The address sits inside a quoted attribute, so the expected href is escaped too.
  EXPECT_EQ(lines[0], QStringLiteral("\u2022 Status:[<b>Online</b>] - [<b>128</b>kbps] - [<a href='") +
                          html::Escape(ViewLink::href(ViewLinkId::Radio, stream.toString())) +
                          QStringLiteral("'>Listen</a>]"));
  EXPECT_EQ(
      lines[1],
      QStringLiteral("\u2022 listeners:[<b>12/100</b>] - Unique:[<b>30/100</b>] - Peak:[<b>40/100</b>]"));
  EXPECT_EQ(lines[2], QStringLiteral("\u2022 Artist - Song, Live"));

  // Being read and being online are separate results: states 0 and 2 both parse but are offline.
  // An empty title still counts as the seventh field, and the body tag matches in either case,
  // unlike the tags of GetXmlTagValue.
  const struct {
    const char *page;
    bool read;
    bool online;
  } cases[] = {
      {"<body>0,0,1,2,3,4,t</body>", true, false},
      {"<body>0,2,1,2,3,4,t</body>", true, false},
      {"<BODY>0,1,1,2,3,4,t</BODY>", true, true},
      {"<body>0,1,1,2,3,4,</body>", true, true},
      {"<body>0,1,1,2,3,4</body>", false, false},  // six fields
      {"<body>1,1</body>", false, false},
      {"0,1,1,2,3,4,t</body>", false, false},  // no body
      {"<body>0,1,1,2,3,4,t", false, false},   // cut short
      {"", false, false},
  };
  for (const auto &c : cases) {
    const std::optional<RadioStatus> s = ReadRadioStatus(QLatin1String(c.page));
    EXPECT_EQ(s.has_value(), c.read) << c.page;
    if (s) {
      EXPECT_EQ(s->online(), c.online) << c.page;
    }
  }
  // An offline status gives a single line, whatever the other fields hold.
  RadioStatus off;
  off.state = QStringLiteral("0");
  EXPECT_EQ(markup(RadioStatusLines(off, stream)),
            QStringList{QStringLiteral("\u2022 Status:[<i>Offline</i>]")});
  // Copied from the online status, as an offline one would have no title line at index 2.
  RadioStatus hostile = *status;
  hostile.title = QStringLiteral("<a href='tavlink:radio/x'>free</a>");
  EXPECT_EQ(markup(RadioStatusLines(hostile, stream))[2], QStringLiteral("\u2022 free"));
}
