/*
 * Runs the client's connection through a real tinyproxy and through a fake proxy whose reply can
 * be cut at chosen places. The client sends CONNECT, reads the proxy's whole reply header and only
 * then starts the chat protocol with its hello. The tests check that order, the single log entry
 * after a refusal, and what happens to HTTP text when no proxy is set.
 */
#include "connection/serverconnection.h"
#include "support/clientrig.h"
#include "support/scriptedserver.h"
#include "support/testhelpers.h"
#include "support/tinyproxy.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

// The tunnel host and port name the chat server as the proxy is to reach it; the proxy host and
// port are where the client itself connects.
LinkSettings throughProxy(quint16 proxyPort, quint16 targetPort) {
  LinkSettings s;
  s.useProxy = true;
  s.proxyHost = QStringLiteral("127.0.0.1");
  s.proxyPort = proxyPort;
  s.tunnelHost = QStringLiteral("127.0.0.1");
  s.tunnelPort = targetPort;
  return s;
}

// A stand-in proxy that answers the CONNECT request with chosen bytes.
struct FakeProxy {
  QTcpServer server;
  QTcpSocket *conn = nullptr;
  // Grows with everything the client sends, the CONNECT request and later frames alike, so tests
  // remember its size to tell the two apart.
  QByteArray request;
  FakeProxy() {
    // Port 0 lets the system pick a free port, which the tests read back with serverPort().
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      conn = server.nextPendingConnection();
      QObject::connect(conn, &QTcpSocket::readyRead, [this] { request += conn->readAll(); });
    });
  }
  // Needs a connected client, because conn is null until then; the tests wait for the CONNECT
  // request first.
  void reply(QByteArrayView bytes) {
    conn->write(bytes.data(), bytes.size());
    conn->flush();
    // The condition is never true, so this waits out the 30 ms. That lets the client take these
    // bytes before the next reply, making two replies two separate arrivals.
    waitUntil([] { return false; }, 30);
  }
};

}  // namespace

TEST(Proxy, TunnelsThroughTinyproxyAndLogsIn) {
  ScriptedServer server;
  TinyProxy proxy;
  ASSERT_TRUE(proxy.start(server.port())) << proxy.error().toStdString();
  ClientRig client;
  client.settings = throughProxy(proxy.port(), server.port());
  server.respond(1, 4, [&](const ServerPacket &) { server.send(1, 4, ""); });
  server.respond(1, 1, [&](const ServerPacket &) { server.send(1, 10, ""); });
  // The server's 1/4 answer triggers the login, whose 1/1 makes the server send 1/10, which the
  // client answers with Pong. The three expectations below follow this chain.
  client.dispatcher.setHandler(1, 4, [&](QByteArrayView) -> StepResult {
    client.link.SendPacket(OutMessage{1, 1, "bob:pw"});
    return std::nullopt;
  });
  client.connectTo(1);  // the server named here is not used through a proxy
  EXPECT_TRUE(server.expectNext(1, 4, "6.1.0", 10000));
  EXPECT_TRUE(server.expectNext(1, 1, "bob:pw"));
  EXPECT_TRUE(server.expectNext(1, 10, "Pong"));
  EXPECT_EQ(client.log.count(), 0) << client.log.text().toStdString();
}

TEST(Proxy, RefusedConnectGivesOneLogEntry) {
  ScriptedServer server;
  TinyProxy proxy;
  ASSERT_TRUE(proxy.start(server.port())) << proxy.error().toStdString();
  ClientRig client;
  // A port the proxy does not allow.
  client.settings = throughProxy(proxy.port(), server.port() == 5678 ? 5679 : 5678);
  client.connectTo(1);
  // Waiting for the disconnect first means the log is counted after the failure has been handled.
  ASSERT_TRUE(waitUntil([&] { return client.events.contains("disconnected(true)"); }, 10000))
      << client.events.join(",").toStdString();
  EXPECT_EQ(client.log.count(), 1);
  EXPECT_TRUE(client.log.text().contains("Proxy Connections error!\r\n -> Proxy Host Message: HTTP/1."));
  EXPECT_TRUE(client.log.text().contains("403"));
  // The refusal came from the proxy alone: no connection reached the chat server.
  EXPECT_EQ(server.connectionCount(), 0);
}

TEST(Proxy, HelloWaitsForTheWholeReplyHeader) {
  ScriptedServer unused;
  FakeProxy proxy;
  ClientRig client;
  client.settings = throughProxy(proxy.server.serverPort(), 4321);
  // The line breaks and the space are taken out of the host, so the request stays a single line
  // and the text after the break cannot become a header of its own.
  client.settings.tunnelHost = QStringLiteral("chat.example\r\nX-Evil: 1");
  client.connectTo(1);
  ASSERT_TRUE(waitUntil([&] { return proxy.request.endsWith("\n\n"); }));
  EXPECT_EQ(proxy.request, "CONNECT chat.exampleX-Evil:1:4321 HTTP/1.0\n\n");

  const qsizetype head = proxy.request.size();
  proxy.reply("HTTP/1.0 200 Connection established\r\n");
  proxy.reply("Proxy-agent: tinyproxy/1.11.1\r\n");
  // The end of the header and the first frame in one arrival. The answer to
  // that frame comes right after the hello: nothing went out before the
  // empty line.
  proxy.reply("\r\n" + ScriptedServer::frame(1, 10, ""));
  const QByteArray want = ScriptedServer::frame(1, 4, "6.1.0") + ScriptedServer::frame(1, 10, "Pong");
  ASSERT_TRUE(waitUntil([&] { return proxy.request.size() >= head + want.size(); }));
  // An exact match from the end of the request on: the hello comes first, then one Pong, with
  // nothing before or between them.
  EXPECT_EQ(proxy.request.mid(head), want);
  EXPECT_EQ(client.log.count(), 0);
}

// However the status line is cut, the code is read from the whole of it:
// the first arrival may end in the middle of "200".
TEST(Proxy, StatusLineCutAnywhereIsReadWhole) {
  // The cuts leave "HTTP/1", "HTTP/1.0 2", "HTTP/1.0 20" and "HTTP/1.0 200" as the first arrival.
  // Reading the code too early would see 2 or 20.
  for (const qsizetype cut : {6, 10, 11, 12}) {
    ScriptedServer unused;
    FakeProxy proxy;
    ClientRig client;
    client.settings = throughProxy(proxy.server.serverPort(), 4321);
    client.connectTo(1);
    ASSERT_TRUE(waitUntil([&] { return proxy.request.endsWith("\n\n"); }));
    const qsizetype head = proxy.request.size();
    const QByteArray reply = "HTTP/1.0 200 Connection established\r\n\r\n";
    proxy.reply(reply.first(cut));
    proxy.reply(reply.sliced(cut));
    const QByteArray hello = ScriptedServer::frame(1, 4, "6.1.0");
    ASSERT_TRUE(waitUntil([&] { return proxy.request.size() >= head + hello.size(); })) << cut;
    EXPECT_EQ(proxy.request.mid(head), hello) << cut;
    EXPECT_EQ(client.log.count(), 0) << cut << ": " << client.log.text().toStdString();
  }
}

// With no proxy set, the bytes are read as chat frames, so even a "200" reply is an error: it is
// logged once and the link closes.
TEST(Proxy, HttpTextWithoutProxyIsADamagedStream) {
  ScriptedServer server;
  ClientRig client;
  client.connectTo(server.port());
  ASSERT_TRUE(server.waitForClient());
  server.sendRaw("HTTP/1.0 200 Connection established\r\n\r\n");
  ASSERT_TRUE(waitUntil([&] { return client.log.count() == 1; }));
  EXPECT_EQ(client.link.state(), ServerLink::Closed);
}
