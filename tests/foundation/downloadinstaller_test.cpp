/*
 * Runs InstallerDownload against a scripted local server and checks that the installer on disk is
 * replaced by a complete download or not touched. The fixture puts an older installer at the
 * target first; a test scripts a path on the server, starts the download and waits until it stops
 * running. Then it compares the state, the failure, the target's bytes and the folder's contents.
 * One download object serves a whole test, so several tests also show that a new start clears what
 * the last one left.
 */
#include "foundation/installerdownload.h"

#include "downloadserver.h"
#include "support/failingwrites.h"
#include "support/testhelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using State = InstallerDownload::State;
using Failure = InstallerDownload::Failure;

// 3000 bytes, the length that okHead announces by default; the two have to change together.
const QByteArray kBody = installerBytes(3000);
const QByteArray kOld("an older installer");

// The marker for a missing file differs from both kBody and kOld, so a lost target fails the
// comparison instead of looking like an empty file.
QByteArray readFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class DownloadFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    target = dir.filePath(QStringLiteral("tavemo_install.exe"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(kOld);
  }
  // Runs one download to its end.
  void run(const QString &link) {
    // The return value is ignored: a link refused at once ends in a state that is not running, so
    // the wait below returns and the test reads the failure.
    download.start(link, target);
    ASSERT_TRUE(waitUntil([&] { return !download.isRunning(); }, 10000));
  }
  // Only the target may be in the folder: no temporary file is left behind.
  QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

  // Members are destroyed in reverse order, so the download goes first, then the server, and the
  // folder is removed when nobody writes to it any more.
  QTemporaryDir dir;
  QString target;
  DownloadServer server;
  InstallerDownload download;
};

struct ReplyCase {
  const char *name;
  QList<QByteArray> chunks;
  State state;
  Failure failure;
  // 0 when the reply ended or was given up before its head was complete.
  int httpStatus;
};

QByteArray okHead(const QByteArray &lengthHeader = "Content-Length: 3000") {
  return httpReply("HTTP/1.1 200 OK",
                   {"Content-Type: application/octet-stream", lengthHeader, "Connection: close"});
}

// The split case cuts inside the status line (5), right after it (17), inside headers (40, 80, 81)
// and inside the body (1200, 2999), as the head is 100 bytes long. In the chunked case 7d0 and 3e8
// are hexadecimal for 2000 and 1000, together the 3000 bytes of kBody. A reply without a length is
// complete when the connection closes, while one that promises 3000 and closes after 1000 is an
// early close.
const QList<ReplyCase> kReplyCases = {
    {"whole", {okHead() + kBody}, State::Complete, Failure::None, 200},
    {"split", splitAt(okHead() + kBody, {5, 17, 40, 80, 81, 1200, 2999}), State::Complete, Failure::None,
     200},
    {"lower-case headers",
     {httpReply("HTTP/1.0 200 OK", {"content-type: application/octet-stream", "content-length: 3000"},
                kBody)},
     State::Complete,
     Failure::None,
     200},
    {"no length up to the close",
     {httpReply("HTTP/1.0 200 OK", {"Content-Type: application/octet-stream"}, kBody)},
     State::Complete,
     Failure::None,
     200},
    {"chunked",
     {httpReply("HTTP/1.1 200 OK", {"Transfer-Encoding: chunked"}), "7d0\r\n" + kBody.left(2000) + "\r\n",
      "3e8\r\n" + kBody.mid(2000) + "\r\n0\r\n\r\n"},
     State::Complete,
     Failure::None,
     200},
    {"zero length", {okHead("Content-Length: 0")}, State::Failed, Failure::EmptyFile, 200},
    {"not found",
     {httpReply("HTTP/1.1 404 Not Found", {"Content-Length: 9", "Connection: close"}, "not found")},
     State::Failed,
     Failure::HttpStatus,
     404},
    {"server error",
     {httpReply("HTTP/1.1 500 Internal Server Error", {"Content-Length: 4", "Connection: close"}, "oops")},
     State::Failed,
     Failure::HttpStatus,
     500},
    {"forbidden without body",
     {httpReply("HTTP/1.1 403 Forbidden", {"Connection: close"})},
     State::Failed,
     Failure::HttpStatus,
     403},
    {"early close", splitAt(okHead() + kBody.left(1000), {60}), State::Failed, Failure::EarlyClose, 200},
    {"200,000 header lines",
     {"HTTP/1.1 200 OK\r\n" + QByteArray("X-A: b\r\n").repeated(200000) + "Content-Length: 3000\r\n\r\n" +
      kBody},
     State::Failed,
     Failure::HeadTooLarge,
     0},
    {"early close in the header",
     {QByteArray("HTTP/1.1 200 OK\r\nContent-Len")},
     State::Failed,
     Failure::Network,
     0},
};

}  // namespace

TEST_F(DownloadFixture, RepliesEndInAClearStateAndOnlyCompleteFilesReplaceTheTarget) {
  for (const ReplyCase &c : kReplyCases) {
    SCOPED_TRACE(c.name);
    // The case name becomes the path; spaces would end the path in the request line, so they turn
    // into dashes.
    const QByteArray path = "/" + QByteArray(c.name).replace(' ', '-');
    server.script(path, {c.chunks});
    run(server.url(QString::fromLatin1(path)));
    EXPECT_EQ(download.state(), c.state);
    EXPECT_EQ(download.failure(), c.failure);
    EXPECT_EQ(download.httpStatus(), c.httpStatus);
    EXPECT_EQ(files(), QStringList{QStringLiteral("tavemo_install.exe")});
    if (c.state == State::Complete) {
      EXPECT_EQ(readFile(target), kBody);
      EXPECT_EQ(download.received(), 3000);
      // The total is 3000 even for replies that announced no length, so it has to be settled once
      // the body has ended.
      EXPECT_EQ(download.total(), 3000);
      EXPECT_TRUE(download.failureText().isEmpty());
    } else {
      EXPECT_EQ(readFile(target), kOld);
      EXPECT_FALSE(download.failureText().isEmpty());
    }
    // Put the older file back for the next case.
    QFile::remove(target);
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(kOld);
  }
}

// A disk that refuses the installer, at its making, a write or the sync,
// is named in the failure with the words the other writers use (the
// system's own, as settings and saved copies give them); the older
// installer stays and nothing is left beside it.
TEST_F(DownloadFixture, AWriteTheDiskRefusesNamesTheCause) {
  const QString folder = dir.path();
  const struct {
    const char *name;
    // The shared pointer to void hides three different guard types behind one signature and still
    // runs the right destructor.
    std::function<std::shared_ptr<void>()> arm;
    const char *cause;
  } cases[] = {
      {"a read-only folder", [&] { return std::make_shared<ReadOnlyDisk>(folder); }, "Read-only file system"},
      {"a full disk", [&] { return std::make_shared<FullDisk>(folder); }, "No space left on device"},
      {"a failing sync", [] { return std::make_shared<FailingSync>(); }, "Input/output error"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    server.script("/setup.exe", {{okHead() + kBody}});
    {
      // The guard lives for this block alone, so the disk works normally again before the target
      // is read and the next case starts.
      const auto refused = c.arm();
      run(server.url(QStringLiteral("/setup.exe")));
    }
    EXPECT_EQ(download.state(), State::Failed);
    EXPECT_EQ(download.failure(), Failure::WriteFailed);
    const std::string told = download.failureText().toStdString();
    // The message shows the path with the separators of the platform, so the expected text is
    // converted the same way.
    EXPECT_NE(told.find(QDir::toNativeSeparators(target).toStdString()), std::string::npos) << told;
    EXPECT_NE(told.find(c.cause), std::string::npos) << told;
    EXPECT_EQ(readFile(target), kOld);
    EXPECT_EQ(files(), QStringList{QStringLiteral("tavemo_install.exe")});
  }
}

TEST_F(DownloadFixture, RequestCarriesTheLinkPathAndItsOwnHeaders) {
  server.script("/files/new/setup.bin", {{okHead() + kBody}});
  run(server.url(QStringLiteral("/files/new/setup.bin")));
  ASSERT_EQ(download.state(), State::Complete);
  ASSERT_EQ(server.requests().size(), 1);
  const QByteArray head = server.requests().first();
  // The minor HTTP version is left open, as Qt chooses it.
  EXPECT_TRUE(head.startsWith("GET /files/new/setup.bin HTTP/1.")) << head.constData();
  EXPECT_TRUE(head.contains("\r\nUser-Agent: Downloader")) << head.constData();
  EXPECT_TRUE(head.contains("\r\nReferer: 127.0.0.1")) << head.constData();
  // Asks for the body uncompressed, so that the announced length counts the same bytes that go
  // into the file.
  EXPECT_TRUE(head.contains("\r\nAccept-Encoding: identity")) << head.constData();
}

TEST_F(DownloadFixture, RedirectsAreFollowedOnlyWithinTheSameHost) {
  server.script("/new", {{okHead() + kBody}});
  server.script(
      "/relative",
      {{httpReply("HTTP/1.1 302 Found", {"Location: /new", "Content-Length: 0", "Connection: close"})}});
  server.script("/absolute", {{httpReply("HTTP/1.1 301 Moved", {"Location: " + server.url("/new").toLatin1(),
                                                                "Content-Length: 0", "Connection: close"})}});
  server.script("/elsewhere",
                {{httpReply("HTTP/1.1 302 Found", {"Location: " + server.url("/new", "localhost").toLatin1(),
                                                   "Content-Length: 0", "Connection: close"})}});
  server.script(
      "/loop",
      {{httpReply("HTTP/1.1 302 Found", {"Location: /loop", "Content-Length: 0", "Connection: close"})}});

  for (const char *path : {"/relative", "/absolute"}) {
    SCOPED_TRACE(path);
    run(server.url(QString::fromLatin1(path)));
    EXPECT_EQ(download.state(), State::Complete);
    EXPECT_EQ(readFile(target), kBody);
  }

  // The server keeps the requests of the whole test, so the check below compares with the count so
  // far.
  const qsizetype before = server.requests().size();
  run(server.url(QStringLiteral("/elsewhere")));
  EXPECT_EQ(download.failure(), Failure::ForeignRedirect);
  EXPECT_EQ(server.requests().size(), before + 1);  // the other host was never asked

  // An endless redirect ends too.
  run(server.url(QStringLiteral("/loop")));
  EXPECT_EQ(download.state(), State::Failed);
  // This is still the file from the /absolute download; neither refused redirect may disturb it.
  EXPECT_EQ(readFile(target), kBody);
  EXPECT_EQ(files(), QStringList{QStringLiteral("tavemo_install.exe")});

  // The same object downloads again after a refused redirect. This also lets
  // Qt's network thread finish with the aborted request before the manager
  // goes: torn down at once, its parts outlive it and the leak check at exit
  // counts them.
  QFile::remove(target);
  // The target was removed just above, as it already held kBody and could not have shown whether
  // this download wrote anything.
  run(server.url(QStringLiteral("/relative")));
  EXPECT_EQ(download.state(), State::Complete);
  EXPECT_EQ(readFile(target), kBody);
}

TEST_F(DownloadFixture, LinksOtherThanHttpToAFileAreRefusedWithoutARequest) {
  // An empty link, three other schemes, an http address without a file path, and a bare file name
  // without scheme or host.
  const QStringList links = {QString(),
                             QStringLiteral("ftp://127.0.0.1/setup.bin"),
                             QStringLiteral("file:///etc/passwd"),
                             QStringLiteral("javascript:alert(1)"),
                             QStringLiteral("http://127.0.0.1"),
                             QStringLiteral("setup.bin")};
  for (const QString &link : links) {
    SCOPED_TRACE(link.toStdString());
    // A bad link is refused inside start itself, so the state can be checked without waiting.
    EXPECT_FALSE(download.start(link, target));
    EXPECT_EQ(download.state(), State::Failed);
    EXPECT_EQ(download.failure(), Failure::BadLink);
  }
  EXPECT_TRUE(server.requests().isEmpty());
  EXPECT_EQ(readFile(target), kOld);
}

TEST_F(DownloadFixture, CancelledDownloadLeavesNothingAndANewOneStartsClean) {
  // Promises 5000 bytes, sends 1000 and keeps the connection open, so the download can neither
  // finish nor fail by itself before it is cancelled.
  server.script("/held", {{okHead("Content-Length: 5000") + kBody.left(1000)}, false});
  server.script("/whole", {{okHead() + kBody}});
  download.start(server.url(QStringLiteral("/held")), target);
  // Waiting for the first 1000 bytes makes sure there is a partial download for cancel to throw
  // away.
  ASSERT_TRUE(waitUntil([&] { return download.received() == 1000; }));
  EXPECT_EQ(download.state(), State::Receiving);
  EXPECT_EQ(download.total(), 5000);

  download.cancel();
  EXPECT_EQ(download.state(), State::Cancelled);
  // Checked straight after cancel, without a wait: the temporary file has to be gone when the call
  // returns.
  EXPECT_EQ(files(), QStringList{QStringLiteral("tavemo_install.exe")});
  EXPECT_EQ(readFile(target), kOld);

  run(server.url(QStringLiteral("/whole")));
  EXPECT_EQ(download.state(), State::Complete);
  // 3000 and not the 5000 of the cancelled download, so the counts start afresh.
  EXPECT_EQ(download.total(), 3000);
  EXPECT_EQ(download.received(), 3000);
  EXPECT_EQ(readFile(target), kBody);
}

TEST_F(DownloadFixture, SilenceAndRefusedConnectionsFail) {
  // No chunks and no close: the request is accepted and then nothing comes back.
  server.script("/silent", {{}, false});
  // Short enough to expire well before run gives up waiting; it stays in force for the second
  // download below.
  download.setTimeout(300);
  run(server.url(QStringLiteral("/silent")));
  EXPECT_EQ(download.failure(), Failure::TimedOut);

  quint16 closedPort = 0;
  {
    // Port 0 lets the system pick a free port. The probe stops listening at the end of the block,
    // which leaves a port number where a connection is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
  }
  run(QStringLiteral("http://127.0.0.1:%1/setup.bin").arg(closedPort));
  EXPECT_EQ(download.failure(), Failure::Network);
  EXPECT_EQ(readFile(target), kOld);
}

TEST_F(DownloadFixture, LargeCountsStayExactPastSixteenMegabytes) {
  // 17825795 bytes, an odd number above 2 to the power 24 (16777216). A single-precision float
  // holds just the even numbers there, so a count kept in one would be off.
  const QByteArray big = installerBytes(17 * 1024 * 1024 + 3);
  server.script("/big", {{httpReply("HTTP/1.1 200 OK", {"Content-Length: " + QByteArray::number(big.size()),
                                                        "Connection: close"}),
                          big}});
  run(server.url(QStringLiteral("/big")));
  ASSERT_EQ(download.state(), State::Complete);
  EXPECT_EQ(download.received(), big.size());
  EXPECT_EQ(readFile(target), big);
}
