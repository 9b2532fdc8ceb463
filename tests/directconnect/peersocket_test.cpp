#include "directconnect/peersocket.h"

#include "connection/linkerrors.h"
#include "directconnect/toolbarlook.h"
#include "support/pluginfolder.h"
#include "support/testhelpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Listening and connecting need the network library, loaded at the first
// use: without it each says why, and the socket stays ready for another try.
TEST(PeerSocket, WithoutTheNetworkLibraryListenAndConnectFailSayingWhy) {
  if (libraryMapped("libtavemonet")) GTEST_SKIP() << "the network library is loaded already in this process";
  QTemporaryDir empty;
  PluginFolder folder(empty.path());
  PeerSocket socket;
  EXPECT_FALSE(socket.listen(0));
  EXPECT_TRUE(socket.lastError().contains(QStringLiteral("network library"))) << socket.lastError().toStdString();
  EXPECT_EQ(socket.state(), SocketState::kClosed);
  EXPECT_EQ(socket.localPort(), 0);

  int number = 0;
  QObject::connect(&socket, &PeerSocket::socketError, [&](int n, const QString &) { number = n; });
  socket.connectTo(QStringLiteral("127.0.0.1"), QStringLiteral("4000"));
  ASSERT_TRUE(waitUntil([&] { return number != 0; }));
  EXPECT_EQ(number, linkerror::kNetworkDown);
  EXPECT_EQ(socket.state(), SocketState::kError);
  EXPECT_EQ(socket.write("x"), -1);
  socket.close();
  EXPECT_EQ(socket.state(), SocketState::kClosed);
}
