// Web requests through the network library, against a scripted server on
// loopback that writes each answer in the pieces given, a pause apart.
#include "foundation/netlibrary.h"

#include "downloadserver.h"
#include "support/edgeserver.h"
#include "support/loopwatch.h"
#include "support/requesthead.h"
#include "support/testhelpers.h"
#include "support/tinyproxy.h"
#include "support/tlsserver.h"

#include <QSslSocket>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace {

using Error = HttpReply::Error;

// What the callbacks of one request gathered. start() fills it by reference, so it has to outlive
// the reply's callbacks. The defaults describe a request that has not ended: no status, and a
// length of -1.
struct Outcome {
  bool ended = false;
  Error error = Error::None;
  QString errorString;
  int status = 0;
  QByteArray body;
  qint64 length = -1;
  QUrl url;
  QList<QUrl> redirects;
  // Counted rather than flagged, so that a second call of onFinished shows up.
  int finishedCalls = 0;
};

class WebRequests : public ::testing::Test {
 protected:
  // Without the network library there is nothing to test, so a null factory stops the test here
  // and reports the library's own error.
  void SetUp() override {
    QString error;
    NetFactory *net = netlibrary::factory(&error);
    ASSERT_NE(net, nullptr) << error.toStdString();
    // The first argument asks for direct connections, which keeps a proxy set on the machine away
    // from these loopback requests.
    client.reset(net->createHttpClient(true, nullptr));
  }

  // Starts a GET; the outcome fills in as the reply's callbacks arrive.
  HttpReply *start(HttpRequest request, Outcome &out) {
    // The callbacks are attached only after get() has returned, so this relies on the reply
    // reporting nothing from inside that call.
    HttpReply *reply = client->get(request);
    // readAll takes the bytes out of the reply, so each piece is appended exactly once.
    reply->onReadyRead = [&out, reply] { out.body += reply->readAll(); };
    reply->onRedirected = [&out](const QUrl &url) { out.redirects.append(url); };
    reply->onFinished = [&out, reply] {
      ++out.finishedCalls;
      out.ended = true;
      out.error = reply->error();
      out.errorString = reply->errorString();
      out.status = reply->status();
      out.length = reply->contentLength();
      out.url = reply->url();
      // Picks up whatever no onReadyRead has taken, so the body is complete however the end and
      // the last bytes coincide.
      out.body += reply->readAll();
    };
    return reply;
  }

  // Runs one request to its end and returns what it gathered. With the defaults a redirect is not
  // followed but handed back as the answer.
  Outcome get(const QString &path, HttpRequest::Redirects redirects = HttpRequest::Redirects::None,
              int maxRedirects = 0) {
    HttpRequest request;
    request.url = QUrl(server.url(path));
    request.redirects = redirects;
    request.maxRedirects = maxRedirects;
    Outcome out;
    start(request, out);
    // Only an expectation, so after a timeout the outcome is still returned, with ended false, and
    // the caller's own checks report as well.
    EXPECT_TRUE(waitUntil([&] { return out.ended; }, 10000)) << path.toStdString();
    return out;
  }

  DownloadServer server;
  std::unique_ptr<HttpClient> client;
};

// A head of exactly `size` bytes: the status line, one padding header, the blank line.
QByteArray headOf(qsizetype size) {
  const QByteArray start = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Pad: ";
  // The 4 is the line end of the padding header plus the blank line. The fixed start takes 43
  // bytes, so headOf(40000) pads with 39,953 letters. The size must be at least 47. The head
  // announces a body of 2 bytes, which is why its users append "ok".
  return start + QByteArray(size - start.size() - 4, 'a') + "\r\n\r\n";
}

// One scripted answer and what the caller must see of it. The name also becomes the path under
// which the server offers it, so names have to differ.
struct AnswerCase {
  const char *name;
  // Written one at a time with a pause between them, so each cut is a place where the client may
  // have to wait for more.
  QList<QByteArray> pieces;
  Error error;
  int status;  // 0: no whole head arrived
  // The bytes delivered before the end, also for answers that fail: a body cut short still hands
  // over what came.
  QByteArray body;
};

// The head takes 47 bytes, the first size line with its extension 14, and "hello" with its line
// end 7. The first 70 bytes therefore stop inside the second size line, after "6" and a carriage
// return, which is why the case closed there delivers "hello" and no more.
const QByteArray kChunked =
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
    "5;name=value\r\nhello\r\n6\r\n world\r\n0\r\nX-Trailer: 1\r\n\r\n";
// The status line ends at byte 17, the length line at 36 and the blank line at 38. Cuts at 16, 35
// and 37 thus part a carriage return from its line feed, and the one at 38 parts head from body.
const QByteArray kByLength = httpReply("HTTP/1.1 200 OK", {"Content-Length: 5"}, "hello");

// The status tells where an answer failed: 0 when its head was cut short or refused, 200 when the
// head was good and the body went wrong later. The NUL case passes its length, 50, because a plain
// literal would end at the NUL. The header bound counts sums: the interim head of 40,032 bytes and
// the final one of 40,000 make 80,032, and 10,000 trailer lines of 8 bytes make 80,000. Trailers
// come after the body, so that case keeps its status and its "ok".
const QList<AnswerCase> kAnswers = {
    {"by its length", {kByLength}, Error::None, 200, "hello"},
    {"by its length, in pieces cut inside the line ends",
     splitAt(kByLength, {1, 15, 16, 17, 20, 34, 35, 36, 37, 38}), Error::None, 200, "hello"},
    {"chunked, with an extension and a trailer", {kChunked}, Error::None, 200, "hello world"},
    {"chunked, in pieces cut inside the chunk lines", splitAt(kChunked, {50, 55, 60, 61, 62, 70, 75, 80, 82}),
     Error::None, 200, "hello world"},
    {"up to the close",
     {"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nall of it"},
     Error::None,
     200,
     "all of it"},
    {"bare line ends", {"HTTP/1.0 200 OK\nContent-Length: 3\n\nabc"}, Error::None, 200, "abc"},
    {"an interim answer first",
     {"HTTP/1.1 100 Continue\r\n\r\n", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"},
     Error::None,
     200,
     "ok"},
    {"no content", {"HTTP/1.1 204 No Content\r\n\r\nstray"}, Error::None, 204, ""},
    {"the same length twice",
     {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nok"},
     Error::None,
     200,
     "ok"},
    {"a refusal with its page",
     {httpReply("HTTP/1.1 404 Not Found", {"Content-Length: 8"}, "not here")},
     Error::Other,
     404,
     "not here"},
    {"closed in the head", {"HTTP/1.1 200 OK\r\nContent-Le"}, Error::RemoteClosed, 0, ""},
    {"closed in the body",
     {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf"},
     Error::RemoteClosed,
     200,
     "half"},
    {"closed in a chunk", {kChunked.left(70)}, Error::RemoteClosed, 200, "hello"},
    {"not HTTP", {"SSH-2.0-OpenSSH_9.2\r\n\r\n"}, Error::Other, 0, ""},
    {"a NUL byte in a header line",
     {QByteArray("HTTP/1.1 200 OK\r\nX-A: a\0b\r\nContent-Length: 2\r\n\r\nok", 50)},
     Error::Other,
     0,
     ""},
    {"two different lengths",
     {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc"},
     Error::Other,
     0,
     ""},
    {"a coding that cannot be undone",
     {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nxyz"},
     Error::Other,
     0,
     ""},
    {"a chunk size that is no number",
     {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n"},
     Error::Other,
     200,
     ""},
    // Curl passes over what follows a chunk's size up to the line end, however
    // long: the close ends the answer unfinished.
    {"a chunk size line without end",
     {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5" + QByteArray(5000, ' ')},
     Error::RemoteClosed,
     200,
     ""},
    // The bound on header lines: every head, interim ones and trailers included.
    {"a head of exactly the bound", {headOf(HttpReply::kMaxHead) + "ok"}, Error::None, 200, "ok"},
    {"a head one byte over the bound", {headOf(HttpReply::kMaxHead + 1) + "ok"}, Error::HeadTooLarge, 0, ""},
    {"200,000 header lines",
     {"HTTP/1.1 200 OK\r\n" + QByteArray("X-A: b\r\n").repeated(200000) + "Content-Length: 2\r\n\r\nok"},
     Error::HeadTooLarge,
     0,
     ""},
    {"one endless header line",
     {"HTTP/1.1 200 OK\r\nX-A: " + QByteArray(1 << 20, 'b')},
     Error::HeadTooLarge,
     0,
     ""},
    {"interim heads that add up past the bound",
     {"HTTP/1.1 100 Continue\r\nX-A: " + QByteArray(40000, 'b') + "\r\n\r\n", headOf(40000) + "ok"},
     Error::HeadTooLarge,
     0,
     ""},
    {"trailers past the bound",
     {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n" +
      QByteArray("X-T: b\r\n").repeated(10000) + "\r\n"},
     Error::HeadTooLarge,
     200,
     "ok"},
};

}  // namespace

TEST_F(WebRequests, AnswersAreReadHoweverTheyArriveAndBadOnesFailWithTheirError) {
  for (const AnswerCase &c : kAnswers) {
    SCOPED_TRACE(c.name);
    // Turns the name into a path without spaces or commas: "no content" is asked for as
    // /no-content, and "200,000 header lines" as /200000-header-lines.
    const QByteArray path = "/" + QByteArray(c.name).replace(' ', '-').replace(',', "");
    server.script(path, {c.pieces});
    const Outcome out = get(QString::fromLatin1(path));
    EXPECT_EQ(out.error, c.error) << out.errorString.toStdString();
    EXPECT_EQ(out.status, c.status);
    EXPECT_EQ(out.body, c.body);
    // Holds for failures too: an answer that breaks off or is refused must still end exactly once.
    EXPECT_EQ(out.finishedCalls, 1);
    // The two must agree in both directions: a text with each error, and none without one.
    EXPECT_EQ(out.error == Error::None, out.errorString.isEmpty()) << out.errorString.toStdString();
  }
}

TEST_F(WebRequests, TheRequestNamesThePathTheHostAndTheCallersHeaders) {
  // The escaped space, the query and the star must reach the server exactly as written, neither
  // decoded nor escaped a second time.
  server.script("/a%20b/c?x=1&y=*", {{kByLength}});
  HttpRequest request;
  request.url = QUrl(server.url(QStringLiteral("/a%20b/c?x=1&y=*")));
  request.headers = {{"Accept", "*/*"}, {"Accept-Encoding", "gzip"}};
  Outcome out;
  start(request, out);
  ASSERT_TRUE(waitUntil([&] { return out.ended; }));
  EXPECT_EQ(out.body, "hello");
  // The announced length is passed on separately from the body.
  EXPECT_EQ(out.length, 5);
  ASSERT_EQ(server.requests().size(), 1);
  const QByteArray head = server.requests().first();
  EXPECT_TRUE(head.startsWith("GET /a%20b/c?x=1&y=* HTTP/1.1\r\n")) << head.constData();
  // A header line is looked for with line ends on both sides, so that a part of a longer line does
  // not pass. The last line may have none after it, hence the second test.
  for (const QByteArray &line :
       {"Host: 127.0.0.1:" + QByteArray::number(server.port()), QByteArray("Accept: */*"),
        QByteArray("Accept-Encoding: gzip"), QByteArray("Connection: close")})
    EXPECT_TRUE(head.contains("\r\n" + line + "\r\n") || head.endsWith("\r\n" + line)) << line.constData();
  EXPECT_EQ(head.count("Accept-Encoding"), 1) << "the caller's own replaces ours";
}

// A caller gets no coding it did not name, and none whose expansion a
// read does not bound (brotli, zstd, a coding on a coding), even when it
// names it: curl would undo any it knows, however much the body then grows.
TEST_F(WebRequests, AContentCodingTheRequestDidNotAskForIsRefused) {
  // One mebibyte of zeros, what each of the coded bodies below unpacks to when it is accepted.
  const QByteArray zeros(1 << 20, '\0');
  // Gives no length, so the close marks the end of the coded body.
  const auto coded = [](const QByteArray &coding, const QByteArray &body) {
    return httpReply("HTTP/1.1 200 OK", {"Content-Encoding: " + coding, "Connection: close"}, body);
  };
  server.script("/gzip", {{coded("gzip", gzippedZeros(1))}});
  server.script("/x-gzip", {{coded("x-gzip", gzippedZeros(1))}});
  server.script("/br", {{coded("br", brotliZeros(1))}});
  server.script("/zstd", {{coded("zstd", zstdZeros(1))}});
  server.script("/twice", {{coded("gzip, gzip", gzippedTwiceZeros(1))}});
  // Repeated header lines mean the same as one line with a list, so this must be refused with the
  // same text as "gzip, gzip".
  server.script("/two-lines",
                {{httpReply("HTTP/1.1 200 OK",
                            {"Content-Encoding: gzip", "Content-Encoding: gzip", "Connection: close"},
                            gzippedTwiceZeros(1))}});
  server.script(
      "/identity",
      {{httpReply("HTTP/1.1 200 OK", {"Content-Encoding: identity", "Content-Length: 5"}, "hello")}});
  // Identity changes nothing, so beside gzip it does not count as a second coding.
  server.script("/gzip-identity", {{coded("gzip, identity", gzippedZeros(1))}});
  const QString notAsked = QStringLiteral("The server's answer is in a coding that was not asked for (%1)");
  const QString twice = QStringLiteral("The server's answer is coded more than once (gzip, gzip)");
  // The request's own list decides. A star admits gzip but still not brotli or zstd, and
  // "gzip;q=0" names gzip only to rule it out. With no list the client offers gzip and deflate,
  // and x-gzip passes as another name for gzip. Coding twice is refused even though gzip itself
  // was offered.
  const struct {
    const char *path;
    QByteArray accepts;  // empty: the request names none of its own
    QString refusal;     // empty: the body arrives decoded
  } cases[] = {
      {"/gzip", {}, {}},
      {"/gzip", "gzip", {}},
      {"/gzip", "*", {}},
      {"/x-gzip", {}, {}},
      {"/gzip-identity", {}, {}},
      {"/gzip", "identity", notAsked.arg(QLatin1String("gzip"))},
      {"/gzip", "deflate", notAsked.arg(QLatin1String("gzip"))},
      {"/gzip", "deflate, gzip;q=0", notAsked.arg(QLatin1String("gzip"))},
      {"/identity", "identity", {}},
      {"/br", {}, notAsked.arg(QLatin1String("br"))},
      {"/br", "br", notAsked.arg(QLatin1String("br"))},
      {"/br", "*", notAsked.arg(QLatin1String("br"))},
      {"/zstd", {}, notAsked.arg(QLatin1String("zstd"))},
      {"/zstd", "zstd", notAsked.arg(QLatin1String("zstd"))},
      {"/twice", {}, twice},
      {"/two-lines", {}, twice},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.path) + " accepting " + c.accepts.toStdString());
    HttpRequest request;
    request.url = QUrl(server.url(QString::fromLatin1(c.path)));
    // Left without headers, the request shows what the client asks for by itself.
    if (!c.accepts.isEmpty()) request.headers = {{"Accept-Encoding", c.accepts}};
    Outcome out;
    // The server keeps the heads of all earlier cases, so the new request is recognised by the
    // count growing by one.
    const qsizetype asked = server.requests().size();
    start(request, out);
    ASSERT_TRUE(waitUntil([&] { return out.ended; }, 10000));
    // Only codings whose expansion a read bounds are asked for.
    ASSERT_EQ(server.requests().size(), asked + 1);
    const QByteArray head = server.requests().last();
    // The client's default list appears only where the caller gave none; otherwise the caller's
    // list goes out unchanged.
    EXPECT_TRUE(head.contains("\r\nAccept-Encoding: " + (c.accepts.isEmpty() ? "gzip, deflate" : c.accepts)))
        << head.constData();
    EXPECT_EQ(head.count("Accept-Encoding"), 1);
    if (!c.refusal.isEmpty()) {
      EXPECT_EQ(out.error, Error::Other);
      EXPECT_EQ(out.errorString, c.refusal);
      EXPECT_EQ(out.status, 0) << "no answer reaches the caller";
      // The refusal has to come before any of the body is handed over, coded or not.
      EXPECT_TRUE(out.body.isEmpty());
    } else {
      EXPECT_EQ(out.error, Error::None) << out.errorString.toStdString();
      // The path is a plain character pointer; the view makes this compare the text and not the
      // addresses.
      EXPECT_EQ(out.body, c.path == QByteArrayView("/identity") ? QByteArray("hello") : zeros);
    }
  }
}

// What a few bytes unpack to reaches the caller a little in each turn of the
// event loop, which keeps turning and never holds much of it.
TEST_F(WebRequests, ABodyThatUnpacksToFarMoreComesAPieceEachTurnOfTheEventLoop) {
  // Unpacks to 268,435,456 bytes, far more than the memory limit checked at the end, so a client
  // that gathered the whole body first would go over it.
  constexpr int kMebibytes = 256;
  server.script("/bomb", {{httpReply("HTTP/1.1 200 OK", {"Content-Encoding: gzip", "Connection: close"},
                                     gzippedZeros(kMebibytes))}});
  HttpRequest request;
  request.url = QUrl(server.url(QStringLiteral("/bomb")));
  // Both meters are set up before the request starts, so they cover its whole run.
  const PeakMemory memory;
  // Unpacking is work: a turn is judged by the processor time it took,
  // which a loaded machine's disk (its code paged in) does not stretch.
  const LoopGaps gaps(threadCpuMs);
  HttpReply *reply = client->get(request);
  qint64 received = 0;
  bool zeros = true;
  reply->onReadyRead = [&] {
    // Each piece is counted, checked and dropped. Keeping them would make the test itself grow by
    // the size of the body and spoil the memory figure.
    const QByteArray piece = reply->readAll();
    received += piece.size();
    zeros = zeros && piece.count('\0') == piece.size();
  };
  bool ended = false;
  reply->onFinished = [&] {
    // The bytes still waiting at the end belong to the total as well.
    received += reply->readAll().size();
    ended = true;
  };
  ASSERT_TRUE(waitUntil([&] { return ended; }, 120000));
  EXPECT_EQ(reply->error(), Error::None) << reply->errorString().toStdString();
  // The exact total shows that handing the body over in small pieces loses nothing.
  EXPECT_EQ(received, qint64(kMebibytes) << 20);
  EXPECT_TRUE(zeros);
  std::cout << "longest wait for a turn: " << gaps.longestMs() << " ms; peak memory grown by "
            << memory.grownKb() << " kB" << std::endl;
  EXPECT_LT(gaps.longestMs(), kLongestTurnMs) << "ms without a turn of the event loop";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // A sanitiser holds freed memory back on purpose: only a plain build measures.
  EXPECT_LT(memory.grownKb(), 80 * 1024) << "kB grown at the peak";
#endif
}

TEST_F(WebRequests, RedirectsAreFollowedAsTheRequestAsks) {
  // The chain runs from /first through /second to /final: the first hop has a relative address, to
  // be resolved against the page that sent it, and the second an absolute one.
  const QByteArray final = httpReply("HTTP/1.1 200 OK", {"Content-Length: 4"}, "here");
  server.script("/final", {{final}});
  server.script("/second", {{httpReply("HTTP/1.1 301 Moved", {"Location: " + server.url("/final").toLatin1(),
                                                              "Content-Length: 0"})}});
  server.script("/first", {{httpReply("HTTP/1.1 302 Found", {"Location: second", "Content-Length: 0"})}});
  server.script("/ftp",
                {{httpReply("HTTP/1.1 302 Found", {"Location: ftp://127.0.0.1/x", "Content-Length: 0"})}});

  // Two hops stay within the limit of 5, and both are reported, in order and with full addresses.
  const Outcome followed = get(QStringLiteral("/first"), HttpRequest::Redirects::NoLessSafe, 5);
  EXPECT_EQ(followed.error, Error::None);
  EXPECT_EQ(followed.body, "here");
  EXPECT_EQ(followed.url, QUrl(server.url(QStringLiteral("/final"))));
  EXPECT_EQ(followed.redirects, QList<QUrl>({QUrl(server.url(QStringLiteral("/second"))),
                                             QUrl(server.url(QStringLiteral("/final")))}));

  // With a limit of 1 the hop to /second is taken and reported; the next one ends the request with
  // an error instead.
  const Outcome tooMany = get(QStringLiteral("/first"), HttpRequest::Redirects::NoLessSafe, 1);
  EXPECT_EQ(tooMany.error, Error::Other);
  EXPECT_EQ(tooMany.redirects.size(), 1);

  // Without following, the 302 is itself a good answer: no error, and no redirect reported.
  const Outcome answer = get(QStringLiteral("/first"));
  EXPECT_EQ(answer.error, Error::None);
  EXPECT_EQ(answer.status, 302);
  EXPECT_TRUE(answer.redirects.isEmpty());

  // The limit would allow this hop, so it is the ftp scheme that is refused, before the caller
  // hears of a redirect.
  const Outcome elsewhere = get(QStringLiteral("/ftp"), HttpRequest::Redirects::NoLessSafe, 5);
  EXPECT_EQ(elsewhere.error, Error::Other);
  EXPECT_TRUE(elsewhere.redirects.isEmpty());

  // Asked each time: nothing more is requested until the caller follows.
  HttpRequest request;
  request.url = QUrl(server.url(QStringLiteral("/first")));
  request.redirects = HttpRequest::Redirects::AskEach;
  request.maxRedirects = 5;
  Outcome asked;
  HttpReply *reply = start(request, asked);
  // Read before the event loop has been run again, so the request for /first may not be counted
  // yet. That is why the check below allows one more and objects only to a second.
  const qsizetype before = server.requests().size();
  ASSERT_TRUE(waitUntil([&] { return asked.redirects.size() == 1; }));
  EXPECT_EQ(reply->status(), 302);
  // Expected to time out: for 200 ms no request for /second may appear while the caller has not
  // agreed.
  EXPECT_FALSE(waitUntil([&] { return server.requests().size() > before + 1; }, 200));
  EXPECT_TRUE(reply->isRunning());
  // Agreement covers one hop only, so /second's own redirect needs another call.
  reply->followRedirect();
  ASSERT_TRUE(waitUntil([&] { return asked.redirects.size() == 2; }));
  reply->followRedirect();
  ASSERT_TRUE(waitUntil([&] { return asked.ended; }));
  EXPECT_EQ(asked.body, "here");
}

TEST_F(WebRequests, AnAbortFromACallbackEndsTheRequestOnce) {
  // The body comes in two halves, so at the first progress with data there is still more to come
  // and the abort cuts a live transfer.
  server.script("/big", {{httpReply("HTTP/1.1 200 OK", {"Content-Length: 100000"}), QByteArray(50000, 'x'),
                          QByteArray(50000, 'y')}});
  HttpRequest request;
  request.url = QUrl(server.url(QStringLiteral("/big")));
  Outcome out;
  HttpReply *reply = start(request, out);
  int progress = 0;
  reply->onProgress = [&](qint64 received, qint64 total) {
    ++progress;
    EXPECT_EQ(total, 100000);
    // Progress may be reported before any of the body is in; aborting waits for real bytes, so
    // that the abort comes from the middle of the transfer.
    if (received > 0) reply->abort();
  };
  ASSERT_TRUE(waitUntil([&] { return out.ended; }));
  // Expected to time out: after the abort neither another progress call nor a second end may
  // follow.
  EXPECT_FALSE(waitUntil([&] { return progress > 1 || out.finishedCalls > 1; }, 200));
  // An abort reports an error, so a caller cannot take the part it received for a whole answer.
  EXPECT_EQ(out.error, Error::Other);
  EXPECT_FALSE(reply->isRunning());
}

TEST_F(WebRequests, NobodyListeningIsARefusal) {
  // Listening and closing again yields a port number that the system had free and on which nothing
  // answers now.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  HttpRequest request;
  request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
  Outcome out;
  start(request, out);
  ASSERT_TRUE(waitUntil([&] { return out.ended; }));
  // A refusal has its own error, apart from Other, and no status since no answer came.
  EXPECT_EQ(out.error, Error::Refused);
  EXPECT_EQ(out.status, 0);
}

TEST_F(WebRequests, HttpsAnswersComeThroughTlsAndARedirectNeverLeavesIt) {
  if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS library here";
  // The plain address does have an answer, so if the client did follow the redirect down to it,
  // the request would show up at this server.
  server.script("/plain", {{kByLength}});
  TlsServer page, downgrade;
  if (!page.start(kByLength) ||
      !downgrade.start(httpReply("HTTP/1.1 302 Found",
                                 {"Location: " + server.url("/plain").toLatin1(), "Content-Length: 0"})))
    GTEST_SKIP() << "openssl could not make a certificate";

  // A certificate nobody vouches for ends the request before anything is sent.
  HttpRequest request;
  request.url = QUrl(page.url(QStringLiteral("/page")));
  Outcome untrusted;
  start(request, untrusted);
  ASSERT_TRUE(waitUntil([&] { return untrusted.ended; }, 10000));
  EXPECT_EQ(untrusted.error, Error::Other);
  EXPECT_EQ(untrusted.status, 0);
  EXPECT_TRUE(page.requests().isEmpty());

  // From here on the same request to the same server must succeed, which leaves the missing trust
  // as the reason for the failure above. Each certificate is trusted through its own object, kept
  // until the test ends.
  TrustedCertificate trust(page.certificate);
  TrustedCertificate trustToo(downgrade.certificate);
  Outcome trusted;
  start(request, trusted);
  ASSERT_TRUE(waitUntil([&] { return trusted.ended; }, 10000));
  EXPECT_EQ(trusted.error, Error::None) << trusted.errorString.toStdString();
  EXPECT_EQ(trusted.body, "hello");
  ASSERT_EQ(page.requests().size(), 1);
  EXPECT_TRUE(page.requests().first().startsWith("GET /page HTTP/1.1\r\n"));

  // The certificate is trusted and the limit allows 5 hops, so what ends this request is the step
  // from https to http.
  request.url = QUrl(downgrade.url(QStringLiteral("/down")));
  request.redirects = HttpRequest::Redirects::NoLessSafe;
  request.maxRedirects = 5;
  Outcome refused;
  start(request, refused);
  ASSERT_TRUE(waitUntil([&] { return refused.ended; }, 10000));
  EXPECT_EQ(refused.error, Error::Other);
  EXPECT_TRUE(refused.redirects.isEmpty());
  EXPECT_TRUE(server.requests().isEmpty()) << "the plain address was never asked";
}

TEST_F(WebRequests, RequestsThatAreNotDirectTakeTheProxyTheSystemNames) {
  // The web server has to listen on an address other than loopback, so a machine with nothing else
  // skips the test.
  const QString address = outsideAddress();
  if (address.isEmpty()) GTEST_SKIP() << "no address here but loopback";
  QTcpServer web;
  ASSERT_TRUE(web.listen(QHostAddress(address)));
  QList<QByteArray> heads;
  QObject::connect(&web, &QTcpServer::newConnection, &web, [&] {
    // One signal can stand for several waiting connections, so they are taken until none is left.
    while (QTcpSocket *s = web.nextPendingConnection()) {
      QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      onRequestHead(s, [&heads, s](const QByteArray &head) {
        heads.append(head);
        s->write(kByLength);
        s->disconnectFromHost();
      });
    }
  });
  TlsServer secure;
  // Without TLS only the https half is left out; the plain half still runs.
  const bool tls = QSslSocket::supportsSsl() && secure.start(kByLength, address);
  TinyProxy proxy;
  if (!proxy.start(1)) GTEST_SKIP() << proxy.error().toStdString();
  // Names the proxy for the application. The clients below are not given it: they have to find it
  // themselves, or ignore it when asked to be direct.
  ApplicationProxy through(
      QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
  const QUrl url(QStringLiteral("http://%1:%2/page").arg(address).arg(web.serverPort()));

  for (const bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "direct" : "through the proxy");
    std::unique_ptr<HttpClient> viaSystem(netlibrary::factory(nullptr)->createHttpClient(direct, nullptr));
    // The values follow the order of the struct's members: address, redirect rule, redirect limit,
    // headers.
    HttpReply *reply = viaSystem->get(HttpRequest{url, HttpRequest::Redirects::None, 0, {}});
    bool ended = false;
    reply->onFinished = [&] { ended = true; };
    ASSERT_TRUE(waitUntil([&] { return ended; }, 10000));
    EXPECT_EQ(reply->error(), Error::None) << reply->errorString().toStdString();
    // No onReadyRead was set, so the body has to be still there to read after the end.
    EXPECT_EQ(reply->readAll(), "hello");
    ASSERT_FALSE(heads.isEmpty());
    // Taken out of the list, so that the next pass cannot find this head again and pass on it.
    const QByteArray head = heads.takeLast();
    // tinyproxy names itself in what it passes on.
    EXPECT_EQ(head.contains("tinyproxy"), !direct) << head.constData();
  }

  // Ends the test as passed, not skipped, since the plain half has been checked.
  if (!tls) return;
  // tinyproxy opens no tunnel to the TLS server's port: an https request that
  // takes the proxy fails there, a direct one gets through.
  TrustedCertificate trust(secure.certificate);
  // The pass through the proxy comes first, so the server's count of requests must still be 0
  // after it and 1 after the direct one.
  for (const bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "https direct" : "https through the proxy");
    std::unique_ptr<HttpClient> viaSystem(netlibrary::factory(nullptr)->createHttpClient(direct, nullptr));
    HttpReply *reply = viaSystem->get(
        HttpRequest{QUrl(secure.url(QStringLiteral("/secure"))), HttpRequest::Redirects::None, 0, {}});
    bool ended = false;
    reply->onFinished = [&] { ended = true; };
    ASSERT_TRUE(waitUntil([&] { return ended; }, 10000));
    // One line for both passes: the request has to succeed when direct and to fail when not.
    EXPECT_EQ(reply->error() == Error::None, direct) << reply->errorString().toStdString();
    if (!direct) {
      // The text must name the proxy and its 403, so a user can tell its refusal from one by the
      // web server.
      EXPECT_EQ(reply->errorString(),
                QStringLiteral("The proxy 127.0.0.1:%1 refused the connection (403)").arg(proxy.port()));
    }
    EXPECT_EQ(secure.requests().size(), direct ? 1 : 0);
  }
}
