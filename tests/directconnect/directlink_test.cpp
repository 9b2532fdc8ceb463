/*
 * Drives pairs of direct-connection links through their whole life over real loopback sockets:
 * request, acceptance, transfer look, close, cancel, refusal, time-out and port search. Clicks and
 * notices go in, and what comes out is read back as link state, transfer state, chat lines,
 * toolbar, message boxes and the notices sent. Notices between the two endpoints of the fixture
 * pass through a relay that can be held back to force awkward orders, while file bytes and the end
 * of a link travel on the socket itself. Nearly all progress needs the event loop, so a step is
 * followed by a wait on a condition before its results are checked. The last table checks the
 * routing of raw notices alone, without any link.
 */
#include "linkpair.h"

#include "directconnect/toolbarlook.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "support/scaledclock.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Each test gets a fresh pair. The relay stands last because members are built in order and
// destroyed in reverse: both endpoints exist before it receives them, and it goes away before they
// do.
struct Pair : ::testing::Test {
  Endpoint alice{"Alice", "Bob"};
  Endpoint bob{"Bob", "Alice"};
  Relay relay{alice, bob};
};

// A port that is free now, with the next few free too, below the ports the
// system hands out by itself: a connection of a test running beside this
// one cannot take one of them meanwhile.
qint64 freeRun(int length) {
  // Fallback when the range file cannot be opened. If it opens but holds no number, toInt gives 0
  // and the clamp turns that into 2048.
  int ownFirst = 32768;
  if (QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range")); range.open(QIODevice::ReadOnly))
    ownFirst = std::clamp(range.readAll().simplified().split(' ').value(0).toInt(), 2048, 65536);
  // With ownFirst 32768 and length 3, high is 32765. The draw below excludes high, so the first
  // port is at most 32764 and the last of the run 32766, still below the system's own range.
  const int low = 1024, high = ownFirst - length;
  // bounded needs a positive span, so an empty one is answered with -1, as are fifty failed draws.
  // Callers must check for a result above 0 before they cast it to a port.
  if (high <= low) return -1;
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int first = low + int(QRandomGenerator::global()->bounded(high - low));
    bool all = true;
    for (int i = 0; i < length && all; ++i) {
      // The probe server lives for one turn of the loop, so each port is released again before the
      // run is returned. Nothing reserves the run; the caller has to take its ports itself.
      QTcpServer s;
      all = s.listen(QHostAddress::AnyIPv4, quint16(first + i));
    }
    if (all) return first;
  }
  return -1;
}

}  // namespace

// Follows one link from request to close and checks both sides at each stage. Alice listens and
// announces her port, Bob connects to it, and Alice's second kind of click, on an open link,
// closes it. Order matters: Bob can only accept after the notice has arrived, hence the wait for
// his Accept state.
TEST_F(Pair, RequestAcceptAndCloseAsBothSidesSeeThem) {
  alice.link->LinkClick();
  EXPECT_EQ(alice.state(), LinkState::Connect);  // the port search runs from the event loop
  ASSERT_TRUE(waitUntil([&] { return bob.state() == LinkState::Accept; }));

  const int port = alice.link->localPort();
  ASSERT_GT(port, 0);
  // Notices are compared as code and detail joined by a colon. Code 1 carries the listening port,
  // so for port 5000 the text is "1:5000".
  EXPECT_EQ(alice.signalsSent(), QStringList({"1:" + QString::number(port)}));
  EXPECT_EQ(alice.state(), LinkState::Cancel);
  EXPECT_EQ(alice.transfer(), TransferState::Requesting);
  EXPECT_EQ(alice.link->toolbar().linkText, "- Cancel Direct Connection..");
  EXPECT_EQ(alice.link->statusText(), QString("Status: Listening: (%1)").arg(port));
  EXPECT_TRUE(alice.hasLine(QString("  ** Requesting Direct Connection.. Port: [<b>%1</b>] **").arg(port)));
  // The offer joins the sender's address from the notice with the announced port, which gives Bob
  // a complete target to connect to.
  EXPECT_EQ(bob.link->offerAddress(), QString("127.0.0.1:%1").arg(port));
  EXPECT_TRUE(bob.hasLine("  ** Would like to Directly Connect.. **"));
  EXPECT_EQ(bob.link->toolbar().linkText, "- Accept Direct Connection..");
  EXPECT_EQ(bob.lines.last().label, "Alice:");
  EXPECT_EQ(bob.lines.last().labelColor, LabelColor::OtherNick);

  bob.link->LinkClick();
  EXPECT_EQ(bob.state(), LinkState::Accepting);
  EXPECT_EQ(bob.link->toolbar().linkText, "- Abort Direct Connection..");
  // The acceptance is sent at the click, before the connection is up. Alice needs it to learn
  // which address to let in.
  EXPECT_EQ(bob.signalsSent(), QStringList({"5:0"}));
  EXPECT_TRUE(bob.hasLine(QString("  ** Establishing Connection.. Port: [<b>%1</b>] **").arg(port)));
  ASSERT_TRUE(
      waitUntil([&] { return alice.state() == LinkState::Close && bob.state() == LinkState::Close; }));

  EXPECT_TRUE(alice.hasLine("  ** Attempting Direct Connection.. **"));
  EXPECT_TRUE(alice.hasLine("<b>Connection Established!</b>"));
  EXPECT_TRUE(bob.hasLine("<b>Connection has been established!</b>"));
  for (Endpoint *e : {&alice, &bob}) {
    EXPECT_EQ(e->transfer(), TransferState::SendFile);
    EXPECT_EQ(e->link->socketState(), SocketState::kConnected);
    EXPECT_TRUE(e->link->closeMenuVisible());
    EXPECT_TRUE(e->link->toolbar().transferControls);
    EXPECT_TRUE(e->link->acceptsDrops());
    // Each side shows its own local port, so the two texts differ. Alice keeps the port she
    // listened on, since an accepted TCP connection shares its listener's port, while Bob has one
    // of his own.
    EXPECT_EQ(e->link->statusText(), QString("Status: Connected! (%1)").arg(e->link->localPort()));
  }
  EXPECT_EQ(alice.link->localPort(), port);

  alice.link->LinkClick();  // close
  EXPECT_EQ(alice.state(), LinkState::Connect);
  ASSERT_TRUE(waitUntil([&] { return bob.state() == LinkState::Connect; }));
  // Both sides must end up alike, whichever of them closed: the one who clicked gets the same
  // "lost" line as the partner.
  for (Endpoint *e : {&alice, &bob}) {
    EXPECT_TRUE(e->hasLine("<b>Connection Has Been Lost..</b>"));
    EXPECT_EQ(e->transfer(), TransferState::Connect);
    EXPECT_EQ(e->link->statusText(), "Status: Connection Closed");
    EXPECT_FALSE(e->link->closeMenuVisible());
    EXPECT_EQ(e->link->toolbar().linkText, "- Connect to Send Files/Pictures..");
  }
  // Closing tells nobody through the server: the partner's socket saw it.
  EXPECT_EQ(alice.signalsSent(), QStringList({"1:" + QString::number(port)}));
}

// Covers a cancel from the requester and then one from the accepter, on the same pair, which also
// shows that a cancelled link can be used again. Each side shows its own wording: the one who
// cancels reads "Direct Connection Canceled", the one who is told reads "Canceled Direct
// Connection Request".
TEST_F(Pair, EitherSideCancelsAndTheOtherIsTold) {
  alice.link->LinkClick();
  ASSERT_TRUE(waitUntil([&] { return bob.state() == LinkState::Accept; }));
  const int port = alice.link->localPort();
  alice.link->LinkClick();  // cancel the request
  EXPECT_EQ(alice.state(), LinkState::Connect);
  EXPECT_EQ(alice.link->socketState(), SocketState::kClosed);
  EXPECT_TRUE(alice.hasLine("  ** Direct Connection Canceled.. **"));
  EXPECT_EQ(alice.signalsSent().last(), "2:0");
  ASSERT_TRUE(waitUntil([&] { return bob.state() == LinkState::Connect; }));
  EXPECT_TRUE(bob.hasLine("  ** Canceled Direct Connection Request.. **"));
  // The idle text depends on how the link got there: "Share" after a withdrawn offer, "Send" after
  // an open link was closed. The two strings are not interchangeable.
  EXPECT_EQ(bob.link->toolbar().linkText, "- Connect to Share Files/Pictures..");
  // The state alone would not show that the port is shut, so an outside socket tries it and has to
  // fail.
  QTcpSocket probe;
  probe.connectToHost(QHostAddress::LocalHost, port);
  EXPECT_FALSE(probe.waitForConnected(2000));

  // The accepting side cancels while its connection is on the way.
  alice.link->LinkClick();
  ASSERT_TRUE(waitUntil([&] { return bob.state() == LinkState::Accept; }));
  // Holding the relay keeps Alice from seeing the acceptance before the abort. She then gets both
  // notices together, 5 followed by 2, and has to end up idle.
  relay.hold(true);
  bob.link->LinkClick();
  bob.link->LinkClick();  // abort
  EXPECT_EQ(bob.state(), LinkState::Connect);
  EXPECT_EQ(bob.signalsSent().mid(bob.signalsSent().size() - 2), QStringList({"5:0", "2:0"}));
  relay.release();
  ASSERT_TRUE(waitUntil([&] { return alice.state() == LinkState::Connect; }));
  EXPECT_TRUE(alice.hasLine("  ** Canceled Direct Connection Request.. **"));
}

// Two clicks cross on the way: Alice withdraws while Bob accepts. Bob's connection meets a closed
// port, and he reports the reason in his own window and to Alice through a notice with code 3.
TEST_F(Pair, ARefusedConnectionIsReportedOnBothSides) {
  alice.link->LinkClick();
  ASSERT_TRUE(waitUntil([&] { return bob.state() == LinkState::Accept; }));
  // Alice's cancel has not reached Bob when he accepts: nobody listens any more.
  relay.hold(true);
  alice.link->LinkClick();
  bob.link->LinkClick();
  ASSERT_TRUE(waitUntil([&] { return bob.state() == LinkState::Connect; }));
  EXPECT_EQ(bob.lines.last().html, "  ** Error: You Could NOT Connect Because: (Connection refused) **");
  EXPECT_EQ(bob.lines.last().label, "Direct Connection:");
  // The acceptance goes out first and cannot be taken back, so the failure follows it as a second
  // notice. Its detail is the socket's error text, the same that Bob's own line shows in brackets.
  EXPECT_EQ(bob.signalsSent(), QStringList({"5:0", "3:Connection refused"}));
  EXPECT_EQ(bob.link->socketState(), SocketState::kClosed);
  relay.release();
  // Alice is already idle when the notices arrive, so her state cannot serve as the signal to wait
  // for. The error line can, and her state must be unchanged by it.
  ASSERT_TRUE(waitUntil([&] {
    return alice.hasLine("  ** Error: Your Buddy Could NOT Connect Because: (Connection refused) **");
  }));
  EXPECT_EQ(alice.state(), LinkState::Connect);
}

// A failure and a cancel from the partner have the same effect on a listening side: back to idle
// with the port shut. The second pass starts from what the first one left, so incomplete tidying
// would show there.
TEST_F(Pair, ThePartnersFailureOrCancelClosesTheListener) {
  for (const char *code : {"3:Connection timed out", "2:0"}) {
    alice.link->LinkClick();
    ASSERT_TRUE(waitUntil([&] { return alice.state() == LinkState::Cancel; }));
    const int port = alice.link->localPort();
    // Hands the notice straight to Alice, without Bob doing anything. Its fields are nick, IPv4
    // address as a decimal number, code and detail; 2130706433 is 0x7F000001, so 127.0.0.1.
    Relay::apply(alice, QByteArray("Bob:2130706433:") + code);
    EXPECT_EQ(alice.state(), LinkState::Connect) << code;
    EXPECT_EQ(alice.link->socketState(), SocketState::kClosed) << code;
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(late.waitForConnected(2000)) << code;
  }
}

// The search goes upwards through the range and announces the port it really got. With first at
// 5000, port 5000 is taken, 5001 is announced and 5002 is never needed.
TEST_F(Pair, WithTheFirstPortBusyTheNextIsAnnounced) {
  const qint64 first = freeRun(3);
  ASSERT_GT(first, 0);
  QTcpServer busy;
  ASSERT_TRUE(busy.listen(QHostAddress::AnyIPv4, quint16(first)));
  alice.options.lowerRange = QString::number(first);
  alice.options.upperRange = QString::number(first + 2);
  alice.link->LinkClick();
  ASSERT_TRUE(waitUntil([&] { return alice.state() == LinkState::Cancel; }));
  EXPECT_EQ(alice.link->localPort(), first + 1);
  EXPECT_EQ(alice.signalsSent(), QStringList({"1:" + QString::number(first + 1)}));
  ASSERT_TRUE(waitUntil([&] { return bob.state() == LinkState::Accept; }));
  EXPECT_EQ(bob.link->offerAddress(), QString("127.0.0.1:%1").arg(first + 1));
}

TEST_F(Pair, WithoutAFreePortTheSettingsOpenOnTheirPortPage) {
  const qint64 first = freeRun(1);
  ASSERT_GT(first, 0);
  QTcpServer busy;
  ASSERT_TRUE(busy.listen(QHostAddress::AnyIPv4, quint16(first)));
  const LinkBox box{"Cannot find free port within Port Range, Check Configuration Settings",
                    "No Free Port Found for Connection", LinkBox::Icon::None, 4};
  const struct {
    QString lower, upper;
  } rows[] = {
      {QString::number(first), QString::number(first)},  // one port, taken
      {"2100", "2000"},                                  // upper below lower
      {"two thousand", "2100"},                          // not numbers
      {"2000", "lots"},
  };
  for (const auto &r : rows) {
    // Boxes are emptied for each row so that the wait cannot be satisfied by the box of the row
    // before. The sent list is left to grow, so its emptiness covers all rows so far.
    alice.boxes.clear();
    alice.options.lowerRange = r.lower;
    alice.options.upperRange = r.upper;
    alice.link->LinkClick();
    ASSERT_TRUE(waitUntil([&] { return !alice.boxes.isEmpty(); })) << r.lower.toStdString();
    EXPECT_EQ(alice.boxes, QList<LinkBox>({box}));
    EXPECT_EQ(alice.state(), LinkState::Connect);
    EXPECT_FALSE(alice.link->searching());
    EXPECT_TRUE(alice.sent.isEmpty());
  }
  // A click after a failed search starts a new one.
  alice.options.lowerRange = alice.options.upperRange = "0";
  alice.link->LinkClick();
  EXPECT_TRUE(waitUntil([&] { return alice.state() == LinkState::Cancel; }));
}

TEST_F(Pair, ASecondClickDuringThePortSearchDoesNothing) {
  // Six ports in a row, of which five get taken, leave just the last one for the search: with
  // first at 5000, ports 5000 to 5004 are busy and 5005 is announced.
  const qint64 first = freeRun(6);
  ASSERT_GT(first, 0);
  // The servers must stay alive until the search is over, or their ports would become free. They
  // are held by pointer because a QTcpServer cannot be copied into a list.
  QList<std::shared_ptr<QTcpServer>> taken;
  for (int i = 0; i < 5; ++i) {
    taken.append(std::make_shared<QTcpServer>());
    ASSERT_TRUE(taken.last()->listen(QHostAddress::AnyIPv4, quint16(first + i)));
  }
  alice.options.lowerRange = QString::number(first);
  alice.options.upperRange = QString::number(first + 5);
  alice.link->LinkClick();
  EXPECT_TRUE(alice.link->searching());
  // No turn of the event loop passes between these clicks, so the search is still under way for
  // both of them. They must neither cancel it nor start another, which the single "Requesting"
  // line confirms.
  alice.link->LinkClick();
  alice.link->LinkClick();
  ASSERT_TRUE(waitUntil([&] { return alice.state() == LinkState::Cancel; }));
  EXPECT_EQ(alice.signalsSent(), QStringList({"1:" + QString::number(first + 5)}));
  int requesting = 0;
  for (const auto &l : alice.lines) requesting += l.html.contains("Requesting") ? 1 : 0;
  EXPECT_EQ(requesting, 1);
}

// Alice cannot judge a connection that comes before Bob's acceptance, since that notice brings the
// address to compare with. Such a connection is parked and the listener stays open. When Bob's
// address is known, the parked stranger is dropped and logged, and Bob is taken.
TEST_F(Pair, AConnectionFromAnotherAddressIsRefusedAndThePartnerStillGetsIn) {
  alice.link->LinkClick();
  ASSERT_TRUE(waitUntil([&] { return bob.state() == LinkState::Accept; }));
  const quint16 port = quint16(alice.link->localPort());

  QTcpSocket intruder;
  if (!intruder.bind(QHostAddress("127.0.0.2"), 0)) GTEST_SKIP() << "no second loopback address here";
  intruder.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(intruder.waitForConnected(2000));
  // The space ends the hex escape. Without it the "a" would be read as a further hex digit.
  intruder.write("*\x14 anything");
  // Arrived before the partner's address was known: it waits, unheard.
  ASSERT_TRUE(waitUntil([&] { return alice.link->socket()->waitingCount() == 1; }));
  EXPECT_EQ(alice.state(), LinkState::Cancel);
  EXPECT_EQ(alice.link->socketState(), SocketState::kListening);

  bob.link->LinkClick();
  ASSERT_TRUE(
      waitUntil([&] { return alice.state() == LinkState::Close && bob.state() == LinkState::Close; }));
  EXPECT_TRUE(waitUntil([&] { return intruder.state() == QAbstractSocket::UnconnectedState; }));
  ASSERT_FALSE(alice.log.isEmpty());
  EXPECT_TRUE(alice.log.first().contains("127.0.0.2"));

  // Once the partner is in, nobody else is heard: the listener is gone.
  QTcpSocket second;
  second.bind(QHostAddress("127.0.0.2"), 0);
  second.connectToHost(QHostAddress::LocalHost, port);
  EXPECT_FALSE(second.waitForConnected(1000));
}

TEST_F(Pair, AnIntruderAfterThePartnersAcceptanceIsRefusedAtOnce) {
  alice.link->LinkClick();
  ASSERT_TRUE(waitUntil([&] { return bob.state() == LinkState::Accept; }));
  const quint16 port = quint16(alice.link->localPort());
  // Bob's acceptance reaches Alice, but Bob's connection is slow to come.
  Relay::apply(alice, "Bob:2130706433:5:0");
  QTcpSocket intruder;
  if (!intruder.bind(QHostAddress("127.0.0.2"), 0)) GTEST_SKIP() << "no second loopback address here";
  intruder.connectToHost(QHostAddress::LocalHost, port);
  EXPECT_TRUE(waitUntil([&] { return intruder.state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_EQ(alice.state(), LinkState::Cancel);
  EXPECT_EQ(alice.link->socketState(), SocketState::kListening);
  EXPECT_EQ(alice.log.size(), 1);
}

// Connections from other addresses that reach Alice's listener before Bob's
// acceptance does: they take the places that wait for his address, one per address.
struct CrowdCase {
  // Also becomes the last part of the test's name, so it must be unique and hold only letters,
  // digits and underscores.
  const char *name;
  QList<const char *> before;  // source addresses, before Bob connects
  QList<const char *> after;   // and after him, still before his acceptance arrives
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CrowdCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const CrowdCase &c, std::ostream *os) {
  *os << c.name;
}

class Crowded : public Pair, public ::testing::WithParamInterface<CrowdCase> {};

// Fills Alice's waiting places before and after Bob connects, with his acceptance held back, and
// then lets it through. Bob must still be waiting at that moment. A place belongs to an address,
// so a newcomer from a known address replaces only that address's older connection.
TEST_P(Crowded, StrangersWaitingForThePartnersAddressNeverPushHimOut) {
  const CrowdCase &c = GetParam();
  alice.link->LinkClick();
  ASSERT_TRUE(waitUntil([&] { return bob.state() == LinkState::Accept; }));
  const quint16 port = quint16(alice.link->localPort());
  std::vector<std::unique_ptr<QTcpSocket>> strangers;
  auto arrive = [&](const char *address) {
    auto s = std::make_unique<QTcpSocket>();
    if (!s->bind(QHostAddress(QLatin1String(address)), 0)) return false;
    s->connectToHost(QHostAddress::LocalHost, port);
    // Read before the move below, after which s is null. The vector keeps arrival order, and the
    // later loop relies on that: index i there is also the position in before followed by after.
    const bool connected = s->waitForConnected(2000);
    strangers.push_back(std::move(s));
    return connected;
  };
  auto closedStrangers = [&] {
    return std::count_if(strangers.begin(), strangers.end(),
                         [](const auto &s) { return s->state() == QAbstractSocket::UnconnectedState; });
  };
  // Each address waits once, with its newest connection.
  const auto addressesIn = [](const QList<const char *> &list) {
    // QByteArray compares the text; a set of the bare pointers would compare where the strings are
    // stored.
    QSet<QByteArray> set;
    for (const char *a : list) set.insert(a);
    return int(set.size());
  };
  const int addresses = addressesIn(c.before + c.after);
  for (const char *address : c.before)
    if (!arrive(address)) GTEST_SKIP() << "no loopback address " << address << " here";
  // A successful connect on the stranger's side proves only the TCP handshake. Alice counts the
  // connection once her event loop has taken it in.
  ASSERT_TRUE(waitUntil([&] { return alice.link->socket()->waitingCount() == addressesIn(c.before); }));

  relay.hold(true);  // Bob's acceptance is slow to reach Alice
  bob.link->LinkClick();
  // Bob's socket is connected as soon as Alice's listener takes the handshake, although she does
  // not yet know that the connection is his.
  ASSERT_TRUE(waitUntil([&] { return bob.link->socketState() == SocketState::kConnected; }));
  for (const char *address : c.after)
    if (!arrive(address)) GTEST_SKIP() << "no loopback address " << address << " here";
  // Every newcomer got a place; the older connections of each address were let go.
  const qsizetype replaced = qsizetype(strangers.size()) - addresses;
  ASSERT_TRUE(waitUntil([&] {
    return alice.link->socket()->waitingCount() == addresses + 1 && closedStrangers() == replaced;
  })) << closedStrangers()
      << " of " << strangers.size() << " strangers closed, " << alice.link->socket()->waitingCount()
      << " waiting";
  for (qsizetype i = 0; i < qsizetype(strangers.size()); ++i) {
    const QList<const char *> all = c.before + c.after;
    const bool newest =
        std::none_of(all.begin() + i + 1, all.end(), [&](const char *a) { return QByteArray(a) == all[i]; });
    EXPECT_EQ(strangers[size_t(i)]->state() == QAbstractSocket::ConnectedState, newest) << "stranger " << i;
  }
  EXPECT_EQ(bob.state(), LinkState::Close) << "Bob's connection is still up";

  relay.release();
  ASSERT_TRUE(waitUntil([&] { return alice.state() == LinkState::Close; }));
  EXPECT_EQ(alice.link->socketState(), SocketState::kConnected);
  EXPECT_EQ(bob.state(), LinkState::Close);
  // Every stranger is gone, so the link Alice holds is Bob's.
  EXPECT_TRUE(waitUntil([&] { return closedStrangers() == qsizetype(strangers.size()); }));
  EXPECT_EQ(alice.link->socketState(), SocketState::kConnected);
  // Those still waiting when Bob's address came were refused by name.
  EXPECT_EQ(alice.log.size(), addresses);
  for (const QString &line : alice.log) EXPECT_TRUE(line.contains("127.0.0.")) << line.toStdString();
}

// The cases vary how many strangers come, from how many addresses, and on which side of Bob's
// arrival. The totals are 4 strangers from 1 address, 4 from 4, 10 from 1, 8 from 2, 4 from 4 and
// 8 from 8; the last makes nine waiting connections with Bob's.
INSTANTIATE_TEST_SUITE_P(
    DirectLink, Crowded,
    ::testing::Values(
        CrowdCase{"one_address_four_times", {"127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.2"}, {}},
        CrowdCase{"four_addresses_one_place_each", {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}, {}},
        CrowdCase{"the_crowd_keeps_coming_after_the_partner",
                  {"127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.2"},
                  {"127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.2"}},
        CrowdCase{"two_addresses_share_the_places_then_one_keeps_coming",
                  {"127.0.0.2", "127.0.0.3", "127.0.0.2", "127.0.0.3"},
                  {"127.0.0.3", "127.0.0.3", "127.0.0.3", "127.0.0.2"}},
        CrowdCase{"the_partner_first_then_four_addresses",
                  {},
                  {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}},
        CrowdCase{"four_addresses_the_partner_then_four_more",
                  {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"},
                  {"127.0.0.6", "127.0.0.7", "127.0.0.8", "127.0.0.9"}}),
    [](const ::testing::TestParamInfo<CrowdCase> &info) { return std::string(info.param.name); });

TEST_F(Pair, OwnNickAndMissingServerStopTheClick) {
  // This endpoint is not tied to the relay, which knows only alice and bob. The mixed case shows
  // that nicks are compared without regard to case.
  Endpoint self("Alice", "aLiCe");
  self.link->LinkClick();
  EXPECT_EQ(self.boxes,
            QList<LinkBox>({{"You may not connect with yourself!", "Error", LinkBox::Icon::Critical, 0}}));
  EXPECT_FALSE(self.link->searching());

  alice.serverUp = false;
  // With the server down a click is silently ignored: no search, no line and no box, as the
  // request could not be announced anyway.
  alice.link->LinkClick();
  EXPECT_FALSE(alice.link->searching());
  EXPECT_TRUE(alice.lines.isEmpty());
  EXPECT_TRUE(alice.boxes.isEmpty());

  // An offer accepted without the server is dropped, and nobody is told.
  bob.link->ShowOffer("127.0.0.1:1");
  bob.serverUp = false;
  bob.link->LinkClick();
  EXPECT_EQ(bob.state(), LinkState::Connect);
  EXPECT_EQ(bob.transfer(), TransferState::Connect);
  EXPECT_EQ(bob.link->toolbar().linkPicture, LinkPicture::kIdle);
  EXPECT_TRUE(bob.sent.isEmpty());
  EXPECT_EQ(bob.link->socketState(), SocketState::kClosed);
}

// Auto-accept is checked to be off both in bare options and in those built from default settings.
// Once switched on, Bob answers without a click, and still sends the same single acceptance
// notice.
TEST_F(Pair, AutoAcceptTakesTheOfferAtOnceAndIsOffUnlessAsked) {
  EXPECT_FALSE(LinkOptions{}.autoAccept);
  ChatSettings defaults(nullptr, nullptr);
  EXPECT_FALSE(linkOptionsFrom(defaults).autoAccept);

  bob.options.autoAccept = true;
  alice.link->LinkClick();
  ASSERT_TRUE(
      waitUntil([&] { return alice.state() == LinkState::Close && bob.state() == LinkState::Close; }));
  EXPECT_EQ(bob.signalsSent(), QStringList({"5:0"}));
}

TEST_F(Pair, OffersFromIgnoredMembersAreDroppedEvenWithAutoAccept) {
  bob.options.autoAccept = true;
  // The other case of the nick is deliberate: the ignore list must match "Alice" all the same.
  // Auto-accept is on, so an offer that slipped through would show at once as a line or a sent
  // notice.
  bob.ignore = QStringList({"ALICE"});
  alice.link->LinkClick();
  ASSERT_TRUE(waitUntil([&] { return alice.state() == LinkState::Cancel; }));
  // The relay hands notices over on the next event-loop turn: a turn queued
  // after it proves the offer was handled.
  bool relayed = false;
  QTimer::singleShot(0, [&] { relayed = true; });
  ASSERT_TRUE(waitUntil([&] { return relayed; }));
  EXPECT_EQ(bob.state(), LinkState::Connect);
  EXPECT_TRUE(bob.lines.isEmpty());
  EXPECT_TRUE(bob.sent.isEmpty());
}

TEST_F(Pair, AWaitingOfferBlinks) {
  bob.link->ShowOffer("127.0.0.1:2000");
  const struct {
    TransferState transfer;
    int picture;
  } steps[] = {{TransferState::AcceptBlink, 7}, {TransferState::Accept, 3}, {TransferState::AcceptBlink, 7}};
  EXPECT_EQ(bob.link->toolbar().linkPicture, 3);
  for (const auto &s : steps) {
    // Each call flips the offer between two looks, so the picture runs 3, 7, 3, 7. The loop gives
    // the event loop no turn, so the link's own timer cannot add a flip in between.
    bob.link->BlinkOffer();
    EXPECT_EQ(bob.transfer(), s.transfer);
    EXPECT_EQ(bob.link->toolbar().linkPicture, s.picture);
  }
  // The blink is the link's own timer while the offer waits.
  const auto before = bob.transfer();
  EXPECT_TRUE(waitUntil([&] { return bob.transfer() != before; }, 3000));
  bob.link->ResetOffer("** Canceled Direct Connection Request.. **");
  const auto after = bob.transfer();
  // After a reset the blink must do nothing; otherwise a late tick would bring back the look of an
  // offer that no longer exists.
  bob.link->BlinkOffer();
  EXPECT_EQ(bob.transfer(), after);
  EXPECT_EQ(after, TransferState::Connect);
}

// A new offer changes the state and hides the transfer controls, but leaves the present connection
// alone. State and socket state are therefore separate: Accept does not imply a closed socket.
TEST_F(Pair, AnOfferOnAConnectedLinkWaitsWithTheSocketUp) {
  ASSERT_TRUE(linkUp(alice, bob));
  bob.link->ShowOffer("127.0.0.1:9");
  EXPECT_EQ(bob.state(), LinkState::Accept);
  EXPECT_EQ(bob.link->socketState(), SocketState::kConnected);
  EXPECT_FALSE(bob.link->toolbar().transferControls);
}

// Closing tells the partner only if something is pending, and then with a single cancel notice. An
// idle link has nothing to withdraw, and at program end even a waiting offer goes without a
// notice. The socket must be closed in every row.
TEST_F(Pair, ClosingATabCancelsWhatIsPendingTowardsThePartner) {
  const struct {
    const char *what;
    std::function<void(Endpoint &)> prepare;
    QStringList sentOnClose;
    bool tellPartner = true;  // false: the program ends
  } rows[] = {
      {"accepting",
       [](Endpoint &e) {
         e.link->ShowOffer("127.0.0.1:9");
         // Nothing listens to the outcome here: AboutToClose follows with no turn of the event
         // loop, so the attempt is still pending when the link is closed.
         e.link->LinkClick();
       },
       {"2:0"}},
      {"offer waiting", [](Endpoint &e) { e.link->ShowOffer("127.0.0.1:9"); }, {"2:0"}},
      {"own request listening",
       [](Endpoint &e) {
         e.link->LinkClick();
         // ASSERT_TRUE returns from the enclosing function, so this lambda has to return void. A
         // failure ends only the lambda, and the row still runs on.
         ASSERT_TRUE(waitUntil([&] { return e.state() == LinkState::Cancel; }));
       },
       {"2:0"}},
      {"idle", [](Endpoint &) {}, {}},
      {"offer waiting as the program ends", [](Endpoint &e) { e.link->ShowOffer("127.0.0.1:9"); }, {}, false},
  };
  for (const auto &r : rows) {
    Endpoint e("Bob", "Alice");
    r.prepare(e);
    // Counts what the preparation already sent, such as "5:0" or the port announcement, so that
    // only notices caused by the closing are compared.
    const qsizetype before = e.sent.size();
    e.link->AboutToClose(r.tellPartner);
    EXPECT_EQ(e.signalsSent().mid(before), r.sentOnClose) << r.what;
    EXPECT_EQ(e.link->socketState(), SocketState::kClosed) << r.what;
  }
}

TEST_F(Pair, ClosingATabWithAnOpenLinkEndsItForThePartner) {
  ASSERT_TRUE(linkUp(alice, bob));
  const qsizetype before = alice.sent.size();
  alice.link->AboutToClose(true);
  ASSERT_TRUE(waitUntil([&] { return bob.state() == LinkState::Connect; }));
  EXPECT_TRUE(bob.hasLine(pmline::lost().html));
  EXPECT_EQ(bob.link->socketState(), SocketState::kClosed);
  EXPECT_EQ(alice.signalsSent().mid(before), QStringList{}) << "the socket's close tells it";
}

TEST_F(Pair, ARequestNobodyAnswersEndsOnBothSidesAfterItsTime) {
  // Shortens the link's timers for as long as it lives, so it must outlast all the parts below.
  ScaledClock fast(0.01);  // two minutes in 1.2 s
  const QString requestEnded = pmline::requestTimedOut("Alice").html;
  const QString offerEnded = pmline::offerTimedOut("Alice").html;
  alice.link->LinkClick();
  ASSERT_TRUE(waitUntil([&] { return bob.state() == LinkState::Accept; }));
  ASSERT_TRUE(waitUntil([&] { return alice.state() == LinkState::Connect; }));
  EXPECT_TRUE(alice.hasLine(requestEnded)) << alice.lineTexts().join('\n').toStdString();
  EXPECT_EQ(alice.link->socketState(), SocketState::kClosed) << "the port is no longer open";
  EXPECT_EQ(alice.signalsSent().last(), "2:0");
  ASSERT_TRUE(waitUntil([&] { return bob.state() == LinkState::Connect; }));
  EXPECT_TRUE(bob.hasLine("  " + pmline::cancelNotice()));
  // Bob's own limit is longer than Alice's, so her cancel reaches him first and he shows one
  // ending, not two. He then has nothing to send back.
  EXPECT_FALSE(bob.hasLine(offerEnded)) << "the requester's cancel came first";
  EXPECT_TRUE(bob.signalsSent().isEmpty());

  // An offer whose requester is gone ends by itself, a little later, and
  // is cancelled back in case the requester still listens.
  Endpoint carol("Carol", "Alice");
  // Runs on real time and starts before the offer, so it can never read less than the offer really
  // waited.
  QElapsedTimer offered;
  offered.start();
  carol.link->ShowOffer("127.0.0.1:9");
  ASSERT_TRUE(waitUntil([&] { return carol.state() == LinkState::Connect; }));
  // Measured from the offer, not from a wait that a slow run may start late.
  EXPECT_GE(offered.elapsed(), Clock::interval(DirectConnection::kOfferTimeoutMs) * 9 / 10);
  EXPECT_TRUE(carol.hasLine(offerEnded));
  EXPECT_EQ(carol.transfer(), TransferState::Connect);
  EXPECT_EQ(carol.signalsSent(), QStringList{"2:0"});

  // An offer that crossed our own request: its time-out ends the listening too.
  Endpoint dave("Dave", "Alice");
  dave.link->LinkClick();
  ASSERT_TRUE(waitUntil([&] { return dave.state() == LinkState::Cancel; }));
  dave.link->ShowOffer("127.0.0.1:9");
  ASSERT_EQ(dave.link->socketState(), SocketState::kListening);
  ASSERT_TRUE(waitUntil([&] { return dave.state() == LinkState::Connect; }, 10000));
  EXPECT_EQ(dave.link->socketState(), SocketState::kClosed);

  // Answered in time, the link stays up past the time-out.
  ASSERT_TRUE(linkUp(alice, bob));
  // Here the wait is meant to run out: it watches for any change of state until both limits and a
  // further 100 ms have passed. A timer left running after the acceptance would end the link
  // within that time.
  EXPECT_FALSE(
      waitUntil([&] { return alice.state() != LinkState::Close || bob.state() != LinkState::Close; },
                Clock::interval(DirectConnection::kOfferTimeoutMs + DirectConnection::kOfferGraceMs) + 100));
  EXPECT_EQ(alice.link->socketState(), SocketState::kConnected);
}

TEST_F(Pair, EveryLinkUpAndDownForgetsAHalfReceivedFrame) {
  ASSERT_TRUE(linkUp(alice, bob));
  // Bob's frame stops half way; the link then breaks.
  const QByteArray head = "*\x14" + QByteArray("\0\0\x10\0", 4) + "<name>half.txt</name><size>";
  // Written to the raw socket, past the file sending, so that the frame can stop early. Sent are 6
  // bytes of header, 44 of tags and size, and 100 of data: 150 of the 4102 announced.
  bob.link->socket()->write(head + "4045</size><data>" + QByteArray(100, 'h'));
  ASSERT_TRUE(waitUntil([&] { return alice.link->incoming().value > 100; }));
  EXPECT_EQ(alice.link->incoming().maximum, 4096 + 6);
  bob.link->CloseLink();
  ASSERT_TRUE(waitUntil([&] { return alice.state() == LinkState::Connect; }));
  EXPECT_EQ(alice.link->incoming().maximum, 0);
  EXPECT_TRUE(alice.downloaded().isEmpty());

  // On the next link Bob's first bytes start a new frame.
  ASSERT_TRUE(linkUp(alice, bob));
  QTemporaryDir dir;
  QFile f(dir.filePath("whole.txt"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("whole file");
  // Closing flushes the text to disk, so the link finds the complete file when it opens it by
  // name.
  f.close();
  // Had Alice kept the 150 old bytes, this frame would be swallowed as more data of half.txt and
  // whole.txt would never appear.
  ASSERT_TRUE(bob.link->GoForIt(f.fileName()));
  ASSERT_TRUE(waitUntil([&] { return alice.received("whole.txt"); }));
  EXPECT_EQ(alice.downloaded(), QStringList({"whole.txt"}));
}

// Maps raw notices to the step they ask for. The code is matched as exact text, so "01" and " 1"
// are unknown. The reason keeps its own colons and is escaped for HTML. The ignore list stops
// offers only: Mallory's acceptance still passes, since it answers a request of our own.
TEST(NoticeRoute, EachCodeAsksForItsStep) {
  using A = NoticeRoute::Action;
  const struct {
    const char *payload;
    A action;
    const char *detail;
  } rows[] = {
      {"bob:3232235777:1:2000", A::Offer, "192.168.1.1:2000"},
      {"bob:0:2:0", A::Reset, "** Canceled Direct Connection Request.. **"},
      {"bob:0:3:a:b <i>", A::Failed, "** Error: Your Buddy Could NOT Connect Because: (a:b &lt;i&gt;) **"},
      {"bob:0:3", A::Failed, ""},  // no reason: the step for an open conversation fails
      {"bob:0:4:0", A::PeerAbort, ""},
      {"bob:2130706433:5:0", A::PeerAccepting, "127.0.0.1"},
      {"bob:0:6:0", A::None, ""},
      {"bob:0:01:0", A::None, ""},
      {"bob:0: 1:0", A::None, ""},
      {"mallory:3232235777:1:2000", A::None, ""},  // ignored
      {"MALLORY:0:5:0", A::PeerAccepting, "0.0.0.0"},
  };
  for (const auto &r : rows) {
    const auto parsed = in::DirectNotice::parse(r.payload);
    // Even a notice with an unknown code has to parse; it is the routing that turns it into None.
    ASSERT_TRUE(parsed.value) << r.payload;
    const NoticeRoute route = routeDirectNotice(*parsed.value, {"Mallory"});
    EXPECT_EQ(route.action, r.action) << r.payload;
    const QString detail = route.action == A::Offer           ? route.offerAddress
                           : route.action == A::PeerAccepting ? route.senderAddress
                                                              : route.notice;
    EXPECT_EQ(detail, r.detail) << r.payload;
    // A missing reason is flagged separately, because an empty notice alone also occurs with other
    // actions.
    EXPECT_EQ(route.reasonMissing, QByteArray(r.payload) == "bob:0:3") << r.payload;
  }
}
