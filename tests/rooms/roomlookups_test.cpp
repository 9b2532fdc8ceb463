/*
 * Runs weather and radio lookups against a local HTTP server and compares the lines they print
 * into a fake set of rooms. The fixture points the settings at that server; a test then stores a
 * page with a way of delivering it, starts a lookup, waits until it has ended and reads the room.
 * A finished lookup prints a rule, a line about the request, its result and a closing rule, so the
 * result starts at index 2. Clear the printed lines before a room is used again, as the waiting
 * counts rules.
 */
#include "rooms/roomlookups.h"
#include "fakerooms.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/settingsstore.h"
#include "lookupserver.h"
#include "rooms/lookupreplies.h"
#include "rooms/viewlink.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// Two elements are named t: the one directly in cc is the sky, the one inside wind is the
// direction. Mixing them up would swap "Partly Cloudy" and "SSW" in the expected lines.
const QByteArray kReport =
    "<?xml version=\"1.0\"?>\n<weather ver=\"2.0\"><loc id=\"10001\"><dnam>New York, NY</dnam>"
    "<sunr>5:41 AM</sunr><suns>8:26 PM</suns></loc><cc><lsup>7/14/05 11:50 AM EDT</lsup>"
    "<obst>Central Park</obst><tmp>84</tmp><flik>88</flik><t>Partly Cloudy</t>"
    "<wind><s>10</s><gust>N/A</gust><t>SSW</t></wind><hmid>52</hmid><vis>10.0</vis><dewp>64</dewp></cc>"
    "</weather>";
const QByteArray kWeatherPath = "/weather/local/10001?cc=*";

// The six lines that kReport must give. Of the lsup value "7/14/05 11:50 AM EDT" just the time
// "11:50 AM" is printed.
const QStringList kReportLines = {
    QStringLiteral("Weather: \u2022 Weather info for:[New York, NY] @ [11:50 AM]"),
    QStringLiteral("Weather: \u2022 Weather Station:[Central Park]"),
    QStringLiteral("Weather: \u2022 Temperature:[84\u00B0F] - Feels like:[88\u00B0F]"),
    QStringLiteral("Weather: \u2022 Sky:[Partly Cloudy] - Sunrise:[5:41 AM] - Sunset:[8:26 PM]"),
    QStringLiteral("Weather: \u2022 Windspeed:[10] - Gusts:[N/A] - Direction:[SSW]"),
    QStringLiteral("Weather: \u2022 Visibility:[10.0] - DewPoint:[64] - Humidity:[52]"),
};

// Members are destroyed in reverse order, so lookups goes first, while the settings, rooms and
// server it works with still exist. Keep it declared last, and home first, so that home outlives
// the rest.
class Lookups : public ::testing::Test {
 protected:
  Lookups() {
    // The expected texts carry no time in front, so timestamp is set to 0 before a lookup prints.
    settings.timestamp = 0;
    rooms.captions = {QStringLiteral("Lobby"), QStringLiteral("Games")};
    lookups.setRooms([this] { return &rooms; });
    pointAt(server.port());
  }
  // A failed ASSERT leaves the test body at once and would skip a reset written there. The
  // destructor still runs, so a shortened clock can't leak into the next test.
  ~Lookups() override { Clock::setScale(1); }

  // Sends both kinds of lookup to the same local port. It may be called again while lookups
  // exists: the next lookup goes to the new port, which the refused connection test relies on.
  static void pointAt(quint16 port) {
    for (const char *key : {"weatherhost", "radiohost"})
      SettingsStore::write(QStringLiteral("General"), QLatin1String(key), QStringLiteral("127.0.0.1"));
    for (const char *key : {"weatherport", "radioport"})
      SettingsStore::write(QStringLiteral("General"), QLatin1String(key), QString::number(port));
  }

  // Gives the lines of a room as text without markup. A test that is about the markup itself, such
  // as the radio link, must look at rooms.of instead.
  QStringList read(const QString &room) {
    QStringList out;
    for (const QString &line : rooms.of(room)) out << readable(line);
    return out;
  }
  // Waits for the lookup to end: its closing rule.
  bool ended(const QString &room, int rules = 2) {
    // The default of two stands for the opening and the closing rule. The lookups must also have
    // stopped running, so that the next step of a test starts from rest. A lookup that was
    // replaced prints no closing rule, so waiting here for its room would run out.
    return waitUntil([&] { return rooms.of(room).count(lookup::NoticeRule) >= rules && !lookups.running(); });
  }

  TempHome home;
  ChatSettings settings{nullptr, nullptr};
  FakeRooms rooms;
  LookupServer server;
  RoomLookups lookups{&settings};
};

}  // namespace

// The way the bytes are split must not show: all three deliveries have to give the same nine
// lines, which are two rules, the request line and the six report lines.
TEST_F(Lookups, AWeatherReplyIsReadWholeHoweverItArrives) {
  const struct {
    const char *name;
    LookupServer::Delivery delivery;
  } cases[] = {{"whole", LookupServer::Delivery::Whole},
               {"in three pieces", LookupServer::Delivery::Pieces},
               {"chunked", LookupServer::Delivery::Chunked}};
  for (const auto &c : cases) {
    rooms.lines.clear();
    server.setPage(kWeatherPath, kReport, c.delivery);
    // The room is asked for as "lobby" but the lines are looked up under the caption "Lobby", so
    // this also covers matching without regard to case.
    lookups.RequestWeather(QStringLiteral("lobby"), QStringLiteral("10001"));
    ASSERT_TRUE(ended(QStringLiteral("Lobby"))) << c.name;
    QStringList expected = QStringList{QStringLiteral("----"),
                                       QStringLiteral("Weather: \u2022 Sending weather request for: 10001")} +
                           kReportLines;
    expected << QStringLiteral("----");
    EXPECT_EQ(read(QStringLiteral("Lobby")), expected) << c.name;
    EXPECT_TRUE(rooms.of(QStringLiteral("Games")).isEmpty());
  }
  // One request per lookup, as the service expects it.
  ASSERT_EQ(server.requests().size(), 3);
  const QByteArray request = server.requests().last();
  EXPECT_TRUE(request.startsWith("GET /weather/local/10001?cc=* HTTP/1.1\r\n")) << request.constData();
  for (const char *header : {"Accept: */*\r\n", "Accept-Language: en-us\r\n",
                             "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)\r\n"})
    EXPECT_TRUE(request.contains(header)) << header;
}

TEST_F(Lookups, EveryWayALookupCanEndPrintsOneResultAndTheClosingRule) {
  const QString nope = QStringLiteral("/weather/local/99999?cc=*");
  // Each row pairs a reply with the line expected at index 2. An error element in a 200 reply is a
  // location not found, a status such as 503 is reported as it came, and a 200 page with neither
  // error nor report has its own message. The last row has no time, so its brackets stay empty,
  // and its nested tag must vanish while the text "Evil" stays.
  const struct {
    const char *name;
    QByteArray body;
    LookupServer::Delivery delivery;
    QByteArray status;
    const char *result;
  } cases[] = {
      {"unknown location", "<error><err type='0'>Invalid location provided</err></error>",
       LookupServer::Delivery::Whole, "200 OK",
       "Weather: \u2022 Weather info for 99999 Not Found - [Invalid location provided]"},
      {"error page split", "<error><err>Invalid</err></error>", LookupServer::Delivery::Pieces, "200 OK",
       "Weather: \u2022 Weather info for 99999 Not Found - [Invalid]"},
      {"server error page", "<html><body>Service down</body></html>", LookupServer::Delivery::Whole,
       "503 Service Unavailable", "Weather: Weather Error: Server replied 503 Service Unavailable"},
      {"page without a report", "<html>moved</html>", LookupServer::Delivery::Whole, "200 OK",
       "Weather: Weather Error: The reply holds no weather report"},
      {"hostile report", "<weather><dnam><b onclick='x'>Evil</b> &amp; Co</dnam></weather>",
       LookupServer::Delivery::Chunked, "200 OK", "Weather: \u2022 Weather info for:[Evil & Co] @ []"},
  };
  for (const auto &c : cases) {
    rooms.lines.clear();
    server.setPage(nope.toLatin1(), c.body, c.delivery, c.status);
    lookups.RequestWeather(QStringLiteral("Lobby"), QStringLiteral("99999"));
    ASSERT_TRUE(ended(QStringLiteral("Lobby"))) << c.name;
    const QStringList lines = read(QStringLiteral("Lobby"));
    // Guards the access to lines[2], which must not run past the end of the list. It asks for at
    // least four lines because a report may print more than an error does.
    ASSERT_GE(lines.size(), 4) << c.name;
    EXPECT_EQ(lines[2], QString::fromUtf8(c.result)) << c.name;
    EXPECT_EQ(lines.last(), QStringLiteral("----")) << c.name;
    // The wait is content with two rules or more, so a closing rule printed twice shows up just
    // here.
    EXPECT_EQ(lines.count(QStringLiteral("----")), 2) << c.name;
    // Only our own markup reaches the view.
    for (const QString &line : rooms.of(QStringLiteral("Lobby")))
      EXPECT_FALSE(line.contains(QLatin1String("onclick"))) << c.name;
  }
  // A 404, on a path nothing answers.
  rooms.lines.clear();
  lookups.RequestWeather(QStringLiteral("Lobby"), QStringLiteral("12345"));
  ASSERT_TRUE(ended(QStringLiteral("Lobby")));
  // Reading with value gives an empty string when the list is too short, so a missing line fails
  // the comparison instead of reaching past the end.
  EXPECT_EQ(read(QStringLiteral("Lobby")).value(2),
            QStringLiteral("Weather: Weather Error: Server replied 404 Not Found"));
  // An error leaves nothing behind: the next lookup reads its own reply.
  rooms.lines.clear();
  server.setPage(kWeatherPath, kReport);
  lookups.RequestWeather(QStringLiteral("Lobby"), QStringLiteral("10001"));
  ASSERT_TRUE(ended(QStringLiteral("Lobby")));
  EXPECT_EQ(read(QStringLiteral("Lobby")).mid(2, 6), kReportLines);
}

TEST_F(Lookups, TheRadioStatusPrintsItsLinesWithAListenLinkToTheServer) {
  // The fields are, in order, listeners, online flag, peak, limit, unique listeners, bit rate and
  // title. So 12, 40 and 30 are each shown against the limit of 100. The title is the rest of the
  // body, and its own comma must not cut it at "Artist - Song".
  server.setPage("/7.html", "<html><body>12,1,40,100,30,128,Artist - Song, Live</body></html>",
                 LookupServer::Delivery::Pieces);
  lookups.RequestRadioInfo(QStringLiteral("Games"));
  ASSERT_TRUE(ended(QStringLiteral("Games")));
  EXPECT_EQ(read(QStringLiteral("Games")),
            QStringList({QStringLiteral("----"),
                         QStringLiteral("Radio: \u2022 Sending radio info request for: Tavemo Radio"),
                         QStringLiteral("Radio: \u2022 Status:[Online] - [128kbps] - [Listen]"),
                         QStringLiteral("Radio: \u2022 listeners:[12/100] - Unique:[30/100] - Peak:[40/100]"),
                         QStringLiteral("Radio: \u2022 Artist - Song, Live"), QStringLiteral("----")}));
  EXPECT_TRUE(server.requests().last().startsWith("GET /7.html HTTP/1.1\r\n"));
  EXPECT_TRUE(server.requests().last().contains("Host: 127.0.0.1:" + QByteArray::number(server.port())));
  // Taken from the raw lines, since the readable text keeps just the word "Listen" and loses the
  // link target.
  const QString status = rooms.of(QStringLiteral("Games")).at(2);
  const QString href =
      ViewLink::href(ViewLinkId::Radio, QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
  EXPECT_TRUE(status.contains(QStringLiteral("<a href='") + href + QStringLiteral("'>Listen</a>")))
      << status.toStdString();

  // A flag of 0 in the second field gives the offline line alone, without listener numbers or a
  // title. The page without a body tag has all seven fields and still counts as unreadable, just
  // as a body with two fields does.
  const struct {
    const char *name;
    QByteArray page;
    QByteArray status;
    const char *result;
  } cases[] = {
      {"offline", "<html><body>0,0,5,100,9,128,</body></html>", "200 OK", "Radio: \u2022 Status:[Offline]"},
      {"short body", "<html><body>1,1</body></html>", "200 OK",
       "Radio: Radio Error: The status page could not be read"},
      {"no body", "<html>1,1,2,3,4,5,6</html>", "200 OK",
       "Radio: Radio Error: The status page could not be read"},
      {"not there", "gone", "404 Not Found", "Radio: Radio Error: Server replied 404 Not Found"},
  };
  for (const auto &c : cases) {
    rooms.lines.clear();
    server.setPage("/7.html", c.page, LookupServer::Delivery::Whole, c.status);
    lookups.RequestRadioInfo(QStringLiteral("Games"));
    ASSERT_TRUE(ended(QStringLiteral("Games"))) << c.name;
    const QStringList lines = read(QStringLiteral("Games"));
    // Exactly four lines: the rule, the request, one result and the closing rule. Numbers printed
    // for an offline server would make it longer.
    EXPECT_EQ(lines.size(), 4) << c.name;
    EXPECT_EQ(lines.value(2), QString::fromUtf8(c.result)) << c.name;
  }
}

// A new weather lookup replaces a running one even if it is for another room, while a radio lookup
// leaves it alone. The replaced one must stay quiet: no result, no error and no closing rule.
TEST_F(Lookups, ANewLookupEndsTheOneBeforeWithoutAResult) {
  server.setPage("/weather/local/1?cc=*", kReport, LookupServer::Delivery::Silent);
  server.setPage("/weather/local/2?cc=*", kReport);
  lookups.RequestWeather(QStringLiteral("Lobby"), QStringLiteral("1"));
  // Waits until the first request has reached the server. Without this the second lookup might
  // replace one that had not yet sent anything, and the case of a reply still awaited would go
  // untested.
  ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
  lookups.RequestWeather(QStringLiteral("Games"), QStringLiteral("2"));
  ASSERT_TRUE(ended(QStringLiteral("Games")));
  EXPECT_EQ(read(QStringLiteral("Games")).mid(2, 6), kReportLines);
  // Just the opening rule and the request line remain, although the report for the other location
  // has already been printed in Games.
  EXPECT_EQ(read(QStringLiteral("Lobby")),
            QStringList(
                {QStringLiteral("----"), QStringLiteral("Weather: \u2022 Sending weather request for: 1")}));
  // A weather and a radio lookup run side by side, each into its own room.
  rooms.lines.clear();
  server.setPage("/7.html", "<body>1,1,1,1,1,1,Song</body>", LookupServer::Delivery::Pieces);
  lookups.RequestWeather(QStringLiteral("Lobby"), QStringLiteral("2"));
  lookups.RequestRadioInfo(QStringLiteral("Games"));
  ASSERT_TRUE(ended(QStringLiteral("Lobby")));
  ASSERT_TRUE(ended(QStringLiteral("Games")));
  EXPECT_EQ(read(QStringLiteral("Lobby")).size(), 9);
  // Index 4 is the title: the rule, the request, the status and the listener numbers come before
  // it.
  EXPECT_EQ(read(QStringLiteral("Games")).value(4), QStringLiteral("Radio: \u2022 Song"));
}

TEST_F(Lookups, AServerThatNeverAnswersOrAnswersTooMuchEndsInAnError) {
  Clock::setScale(0.001);  // the 20-second limit in 20 ms
  server.setPage(kWeatherPath, kReport, LookupServer::Delivery::Silent);
  lookups.RequestWeather(QStringLiteral("Lobby"), QStringLiteral("10001"));
  ASSERT_TRUE(ended(QStringLiteral("Lobby")));
  EXPECT_EQ(read(QStringLiteral("Lobby")).value(2), QStringLiteral("Weather: Weather Error: Timed out"));
  // The following lookups need the full time limit again; with 20 ms they could time out before
  // their own error is reached.
  Clock::setScale(1);

  rooms.lines.clear();
  // The filler alone is as long as the limit, and the two tags add 13 bytes, so the body is just
  // over it.
  server.setPage("/7.html", "<body>" + QByteArray(RoomLookups::kReplyLimit, 'x') + "</body>",
                 LookupServer::Delivery::Chunked);
  lookups.RequestRadioInfo(QStringLiteral("Lobby"));
  ASSERT_TRUE(ended(QStringLiteral("Lobby")));
  EXPECT_EQ(read(QStringLiteral("Lobby")).value(2),
            QStringLiteral("Radio: Radio Error: The reply is too long"));

  // Too much head counts as much as too much body.
  rooms.lines.clear();
  const QByteArray status = "<body>1,1,1,1,1,1,Song</body>";
  // The head is written by hand and sent as given. Its 200000 header lines of 8 bytes make 1.6
  // million bytes, while the body is a short, valid status page, so the error can come from the
  // head alone.
  server.setPage("/7.html",
                 "HTTP/1.1 200 OK\r\n" + QByteArray("X-A: b\r\n").repeated(200000) + "Content-Length: " +
                     QByteArray::number(status.size()) + "\r\nConnection: close\r\n\r\n" + status,
                 LookupServer::Delivery::AsGiven);
  lookups.RequestRadioInfo(QStringLiteral("Lobby"));
  ASSERT_TRUE(ended(QStringLiteral("Lobby")));
  EXPECT_EQ(read(QStringLiteral("Lobby")).value(2),
            QStringLiteral("Radio: Radio Error: The reply is too long"));

  // Nobody listening on the port.
  QTcpServer closed;
  // Listening without naming a port lets the system pick a free one. Closing the socket again
  // leaves a port number on which a connection is refused.
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  pointAt(port);
  rooms.lines.clear();
  lookups.RequestRadioInfo(QStringLiteral("Lobby"));
  ASSERT_TRUE(ended(QStringLiteral("Lobby")));
  EXPECT_EQ(read(QStringLiteral("Lobby")).value(2), QStringLiteral("Radio: Radio Error: Connection refused"));
}

TEST_F(Lookups, TheRoomCommandsStartALookupOnlyWithAnAcceptableLine) {
  server.setPage("/weather/local/10001?cc=*", kReport);
  server.setPage("/7.html", "<body>1,1,1,1,1,1,Song</body>");
  // Refused means the command was recognised but its argument was not accepted; None means the
  // line is no lookup command at all. So "/weather " with its space is refused, while "/weather"
  // and a line with a leading space are None. The command word may be in either case, spaces
  // around the location are dropped, and text after "/radio" is ignored.
  const struct {
    const char *line;
    LookupCommand result;
    const char *path;  // asked for, when the lookup starts
  } cases[] = {
      {"/weather 10001", LookupCommand::Started, "/weather/local/10001?cc=*"},
      {"/WEATHER   10001  ", LookupCommand::Started, "/weather/local/10001?cc=*"},
      {"/weather 10a01", LookupCommand::Refused, nullptr},
      {"/weather ", LookupCommand::Refused, nullptr},
      {"/weather ../../x", LookupCommand::Refused, nullptr},
      {"/weather", LookupCommand::None, nullptr},
      {" /weather 10001", LookupCommand::None, nullptr},
      {"/radio", LookupCommand::Started, "/7.html"},
      {"/Radio please", LookupCommand::Started, "/7.html"},
      {"/radi", LookupCommand::None, nullptr},
      {"hello", LookupCommand::None, nullptr},
  };
  for (const auto &c : cases) {
    rooms.lines.clear();
    // The server keeps the requests of earlier rows, so a refused line is checked against the
    // count from before it, not against zero.
    const qsizetype asked = server.requests().size();
    EXPECT_EQ(RunLookupCommand(lookups, QLatin1String(c.line), QStringLiteral("Lobby")), c.result) << c.line;
    if (c.path) {
      ASSERT_TRUE(ended(QStringLiteral("Lobby"))) << c.line;
      EXPECT_EQ(server.lastPath(), QByteArray(c.path)) << c.line;
    } else {
      EXPECT_TRUE(rooms.lines.isEmpty()) << c.line;
      EXPECT_FALSE(lookups.running()) << c.line;
      EXPECT_EQ(server.requests().size(), asked) << c.line;
    }
  }
}

// A plain TEST, because the Lookups fixture writes hosts and ports in its constructor and would
// hide the defaults checked here.
TEST(LookupSettings, HostsAndPortsComeFromTheSettingsWithTheirDefaults) {
  TempHome home;
  EXPECT_EQ(ChatSettings::weatherHost(), QStringLiteral("weather.tavemo.net"));
  EXPECT_EQ(ChatSettings::weatherPort(), 80);
  EXPECT_EQ(ChatSettings::radioHost(), QStringLiteral("radio.tavemo.net"));
  EXPECT_EQ(ChatSettings::radioPort(), 5680);
  // A stored port counts from 1 to 65535, with spaces around it dropped: " 81 " gives 81. Anything
  // else falls back to 5680, including 65536, which would wrap to 0 if it were simply cut to 16
  // bits.
  const struct {
    const char *stored;
    quint16 port;
  } cases[] = {{"8080", 8080}, {" 81 ", 81}, {"0", 5680}, {"65536", 5680}, {"x", 5680}, {"-1", 5680}};
  for (const auto &c : cases) {
    SettingsStore::write(QStringLiteral("General"), QStringLiteral("radioport"), QLatin1String(c.stored));
    EXPECT_EQ(ChatSettings::radioPort(), c.port) << c.stored;
  }
}
