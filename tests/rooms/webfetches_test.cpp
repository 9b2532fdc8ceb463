// What each web fetch of the program does with a server that goes wrong,
// through the objects that make them, made as the program makes them: the
// page fetcher of the help, news and ads windows, a room's radio lookup and
// the installer download. Every case ends with the page, the answer or the
// file, or with a clear error, within its time-out.
#include "fakerooms.h"
#include "foundation/chatsettings.h"
#include "foundation/installerdownload.h"
#include "foundation/settingsstore.h"
#include "mainwindow/pagefetcher.h"
#include "rooms/roomlookups.h"
#include "support/edgeserver.h"
#include "support/loopwatch.h"
#include "support/scaledclock.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/tinyproxy.h"
#include "support/tlsserver.h"

#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Case = EdgeServer::Case;
using Failure = InstallerDownload::Failure;

// The radio's status page, which is also the page shown and the file saved.
const QByteArray kBody = "<html><body>12,1,40,100,30,128,Artist - Song</body></html>";
const QString kShown = QStringLiteral("shown");
const QString kStatus = QStringLiteral("Radio: \u2022 Status:[Online] - [128kbps] - [Listen]");
const QString kUnread = QStringLiteral("Radio: Radio Error: The status page could not be read");
const QString kTimedOut = QStringLiteral("Radio: Radio Error: Timed out");
const QString kTooLong = QStringLiteral("Radio: Radio Error: The reply is too long");
const QString kClosed = QStringLiteral("Radio: Radio Error: Connection closed by the server");
// Time-outs of 20 and 60 seconds run as one.
constexpr double kScale = 0.02;
// How long any fetch may take here, however busy the machine.
constexpr int kDeadlineMs = 60000;

const QString kNotHttp = QStringLiteral("The server's answer is not HTTP that can be read");
const QString kUnreadReply = QStringLiteral("Radio: Radio Error: ") + kNotHttp;
const QString kProxyRefused = QStringLiteral("The proxy 127.0.0.1:%1 refused the connection (%2)");
const QString kGzipRefused =
    QStringLiteral("The download failed: The server's answer is in a coding that was not asked for (gzip).");
const QString kNotAsked = QStringLiteral("The server's answer is in a coding that was not asked for (%1)");
const QString kTwice = QStringLiteral("The server's answer is coded more than once (gzip, gzip)");

enum class Route {
  Direct,
  Https,
  Proxy,
  BasicAuthProxy,
  NoProxyThere,
  WrongProxyPassword,
  NoProxyCredentials,
};

struct Row {
  const char *name;
  Case serves;
  Route route;
  bool stalls;              // the time-outs run scaled
  QString page;             // kShown, or the error the window shows
  QString lookup;           // the line the lookup prints; empty: no lookup goes this way
  Failure installer;        // None: saved whole
  QString installerSays{};  // what the download window's failure text holds
};
// In the texts of a row, "%1" stands for the proxy's port and "%2" for the address fetched.

const QList<Row> kRows = {
    {"a stall after accepting", Case::StallAfterAccept, Route::Direct, true, QStringLiteral("Timed out"),
     kTimedOut, Failure::TimedOut},
    {"a stall in the head", Case::StallInHead, Route::Direct, true, QStringLiteral("Timed out"), kTimedOut,
     Failure::TimedOut},
    {"a stall in the body", Case::StallInBody, Route::Direct, true, QStringLiteral("Timed out"), kTimedOut,
     Failure::TimedOut},
    {"chunks with extensions and trailers", Case::Chunked, Route::Direct, false, kShown, kStatus,
     Failure::None},
    // The installer asks for the file as stored: a coded one is refused.
    {"a gzip-coded body", Case::Gzip, Route::Direct, false, kShown, kStatus, Failure::Network, kGzipRefused},
    {"a coding nobody knows", Case::UnknownCoding, Route::Direct, false,
     kNotAsked.arg(QLatin1String("x-unheard-of")),
     QStringLiteral("Radio: Radio Error: ") + kNotAsked.arg(QLatin1String("x-unheard-of")), Failure::Network,
     QStringLiteral("The download failed: The server's answer is in a coding that was not asked for "
                    "(x-unheard-of).")},
    {"gzip that is not", Case::BadGzip, Route::Direct, false, kNotHttp, kUnreadReply, Failure::Network,
     kGzipRefused},
    {"a chunk size past 64 bits", Case::ChunkSizeOverflow, Route::Direct, false, kNotHttp, kUnreadReply,
     Failure::Network, QStringLiteral("The download failed: ") + kNotHttp},
    // Curl would unpack a gigabyte for the installer, which asked for none of it.
    {"1 GiB of zeros in 1 MB of gzip", Case::GzipBomb, Route::Direct, false,
     QStringLiteral("The page is too large."), kTooLong, Failure::Network, kGzipRefused},
    // Brotli, zstd and a coding on a coding unpack a gigabyte from a few
    // kilobytes, faster than any read can bound: none is asked for or taken.
    {"1 GiB of zeros in under 1 KB of brotli", Case::BrotliBomb, Route::Direct, false,
     kNotAsked.arg(QLatin1String("br")),
     QStringLiteral("Radio: Radio Error: ") + kNotAsked.arg(QLatin1String("br")), Failure::Network,
     QStringLiteral("The download failed: ") + kNotAsked.arg(QLatin1String("br")) + QLatin1Char('.')},
    {"1 GiB of zeros in 32 KB of zstd", Case::ZstdBomb, Route::Direct, false,
     kNotAsked.arg(QLatin1String("zstd")),
     QStringLiteral("Radio: Radio Error: ") + kNotAsked.arg(QLatin1String("zstd")), Failure::Network,
     QStringLiteral("The download failed: ") + kNotAsked.arg(QLatin1String("zstd")) + QLatin1Char('.')},
    {"1 GiB of zeros gzipped twice", Case::GzipGzipBomb, Route::Direct, false, kTwice,
     QStringLiteral("Radio: Radio Error: ") + kTwice, Failure::Network, kGzipRefused},
    {"1 GiB of zeros gzipped twice, in two header lines", Case::TwoCodingLines, Route::Direct, false, kTwice,
     QStringLiteral("Radio: Radio Error: ") + kTwice, Failure::Network, kGzipRefused},
    {"80 KB of trailers", Case::LongTrailers, Route::Direct, false,
     QStringLiteral("The reply's head is too long"), kTooLong, Failure::HeadTooLarge},
    {"a head of 64 KB", Case::HeadAtBound, Route::Direct, false, kShown, kStatus, Failure::None},
    {"a head of 64 KB and one byte", Case::HeadPastBound, Route::Direct, false,
     QStringLiteral("The reply's head is too long"), kTooLong, Failure::HeadTooLarge},
    {"1 GB with its length", Case::HugeWithLength, Route::Direct, false,
     QStringLiteral("The page is too large."), kTooLong, Failure::TooLarge},
    {"1 GB without a length", Case::HugeWithoutLength, Route::Direct, false,
     QStringLiteral("The page is too large."), kTooLong, Failure::TooLarge},
    {"a reset in the body", Case::ResetInBody, Route::Direct, false, QStringLiteral("Connection closed"),
     kClosed, Failure::EarlyClose},
    {"a body shorter than its length", Case::ShortBody, Route::Direct, false,
     QStringLiteral("Connection closed"), kClosed, Failure::EarlyClose},
    // Lookups follow no redirect: the redirect is their answer.
    {"a relative redirect", Case::RedirectRelative, Route::Direct, false, kShown, kUnread, Failure::None},
    {"an absolute redirect", Case::RedirectAbsolute, Route::Direct, false, kShown, kUnread, Failure::None},
    {"a redirect to itself", Case::RedirectLoop, Route::Direct, false, QStringLiteral("Too many redirects"),
     kUnread, Failure::HttpStatus},
    {"a redirect to a file", Case::RedirectFile, Route::Direct, false,
     QStringLiteral("Redirected to an address that is not a web page"), kUnread, Failure::ForeignRedirect},
    {"https redirected to http",
     Case::Plain,
     Route::Https,
     false,
     QStringLiteral("Redirected from https to http"),
     {},
     Failure::ForeignRedirect},
};

// The system's proxy: pages and the installer take it, lookups never do.
const QList<Row> kProxyRows = {
    {"through tinyproxy", Case::Plain, Route::Proxy, false, kShown, kStatus, Failure::None},
    {"through tinyproxy with Basic authentication", Case::Plain, Route::BasicAuthProxy, false, kShown,
     kStatus, Failure::None},
    {"through a proxy that is not there", Case::Plain, Route::NoProxyThere, false,
     QStringLiteral("Could not connect to the proxy 127.0.0.1:%1"), kStatus, Failure::Network,
     QStringLiteral("Could not connect to the proxy 127.0.0.1:%1")},
    // tinyproxy answers a wrong password with 401, no credentials with 407.
    {"through tinyproxy with the wrong password", Case::Plain, Route::WrongProxyPassword, false,
     kProxyRefused.arg(QLatin1String("%1"), QLatin1String("401")), kStatus, Failure::Network,
     QStringLiteral("The download failed: ") + kProxyRefused.arg(QLatin1String("%1"), QLatin1String("401"))},
    {"through tinyproxy without credentials", Case::Plain, Route::NoProxyCredentials, false,
     kProxyRefused.arg(QLatin1String("%1"), QLatin1String("407")), kStatus, Failure::Network,
     QStringLiteral("The download failed: ") + kProxyRefused.arg(QLatin1String("%1"), QLatin1String("407"))},
    // The server's own refusal, passed on by the proxy, stays the server's.
    {"the server's 401 through tinyproxy", Case::Unauthorized, Route::BasicAuthProxy, false,
     QStringLiteral("Error transferring %2 - server replied: Unauthorized"),
     QStringLiteral("Radio: Radio Error: Server replied 401 Unauthorized"), Failure::HttpStatus,
     QStringLiteral("The server answered 401 Unauthorized; nothing was saved.")},
};

QByteArray readFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A port on loopback where nothing listens.
quint16 closedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

class WebFetches : public ::testing::Test {
 protected:
  enum class Kind { Page, Lookup, Installer };

  WebFetches() {
    settings.timestamp = 0;
    rooms.captions = {QStringLiteral("Lobby")};
    lookups.setRooms([this] { return &rooms; });
    server.setBody(kBody);
  }

  // Runs every row through one kind of fetch against `edge`.
  void runTable(const QList<Row> &rows, Kind kind, EdgeServer &edge) {
    if (kind == Kind::Lookup) pointRadioAt(edge);
    for (const Row &row : rows) {
      SCOPED_TRACE(row.name);
      if (kind == Kind::Lookup && row.lookup.isEmpty()) continue;
      edge.setCase(row.serves);
      const Setup route(row.route, edge);
      if (!route.ready) {
        ADD_FAILURE() << route.error.toStdString();
        continue;
      }
      std::optional<ScaledClock> scaled;
      if (row.stalls) scaled.emplace(kScale);
      const qsizetype asked = edge.requests().size();
      const PeakMemory memory;
      // Unpacking is work: a turn is judged by the processor time it took,
      // which a loaded machine's disk (its code paged in) does not stretch.
      const LoopGaps gaps(threadCpuMs);
      const auto filled = [&route](QString text) {
        return text.replace(QLatin1String("%1"), QString::number(route.proxyPort))
            .replace(QLatin1String("%2"), route.url);
      };
      switch (kind) {
        case Kind::Page:
          EXPECT_EQ(fetchPage(route.url), filled(row.page));
          break;
        case Kind::Lookup:
          EXPECT_EQ(lookUp(), row.lookup);
          break;
        case Kind::Installer:
          EXPECT_EQ(install(route.url), row.installer) << download.failureText().toStdString();
          if (!row.installerSays.isEmpty()) {
            EXPECT_TRUE(download.failureText().contains(filled(row.installerSays)))
                << download.failureText().toStdString();
          }
          break;
      }
      // The client stopped reading long before the gigabyte's end.
      if (row.serves == Case::HugeWithLength || row.serves == Case::HugeWithoutLength) {
        EXPECT_LT(edge.lastSent(), EdgeServer::kHuge / 4);
      }
      // However much a few bytes unpack to, the program keeps answering and stays small.
      if (row.serves == Case::GzipBomb || row.serves == Case::BrotliBomb || row.serves == Case::ZstdBomb ||
          row.serves == Case::GzipGzipBomb || row.serves == Case::TwoCodingLines) {
        EXPECT_LT(gaps.longestMs(), kLongestTurnMs) << "ms without a turn of the event loop";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // A sanitiser holds freed memory back on purpose: only a plain build measures.
        EXPECT_LT(memory.grownKb(), 80 * 1024) << "kB grown at the peak";
#endif
      }
      if (row.route == Route::Proxy || row.route == Route::BasicAuthProxy) {
        ASSERT_GT(edge.requests().size(), asked);
        // tinyproxy names itself in what it passes on.
        EXPECT_EQ(edge.requests().last().contains("tinyproxy"), kind != Kind::Lookup)
            << edge.requests().last().constData();
      }
    }
  }

  // What the help window would show: kShown for the whole page, else the error.
  QString fetchPage(const QString &url) {
    QString out;
    bool ended = false;
    QObject context;
    QObject::connect(&fetcher, &PageFetcher::fetched, &context, [&](const QString &html, const QUrl &) {
      out = html == QString::fromLatin1(kBody) ? kShown : QStringLiteral("another page: ") + html.left(80);
      ended = true;
    });
    QObject::connect(&fetcher, &PageFetcher::failed, &context, [&](const QString &error, const QUrl &) {
      out = error;
      ended = true;
    });
    fetcher.fetch(QUrl(url));
    EXPECT_TRUE(waitUntil([&] { return ended; }, kDeadlineMs));
    return out;
  }

  // Radio lookups go to `edge` from now on. Done before any watch of the
  // event loop starts: the settings reach the disk before the write
  // returns, which a disk that other work keeps busy makes a wait of a
  // second and more, and no part of the lookup.
  void pointRadioAt(const EdgeServer &edge) {
    SettingsStore::write(QStringLiteral("General"), QStringLiteral("radiohost"), edge.host());
    SettingsStore::write(QStringLiteral("General"), QStringLiteral("radioport"),
                         QString::number(edge.port()));
  }

  // The line a radio lookup prints after "Sending".
  QString lookUp() {
    rooms.lines.clear();
    lookups.RequestRadioInfo(QStringLiteral("Lobby"));
    const QString lobby = QStringLiteral("Lobby");
    EXPECT_TRUE(waitUntil(
        [&] { return rooms.of(lobby).count(lookup::NoticeRule) >= 2 && !lookups.running(); }, kDeadlineMs));
    return readable(rooms.of(lobby).value(2));
  }

  // The failure; None when the file was saved whole. No failure leaves a file.
  Failure install(const QString &url) {
    const QString target = files.filePath(QStringLiteral("tavemo_install.exe"));
    QFile::remove(target);
    download.start(url, target);
    EXPECT_TRUE(waitUntil([&] { return !download.isRunning(); }, kDeadlineMs));
    if (download.state() == InstallerDownload::State::Complete) {
      EXPECT_EQ(readFile(target), kBody);
    } else {
      EXPECT_EQ(download.state(), InstallerDownload::State::Failed);
      EXPECT_FALSE(QFile::exists(target));
    }
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files | QDir::Hidden).size(),
              download.state() == InstallerDownload::State::Complete ? 1 : 0);
    return download.failure();
  }

  // Where a row's fetch goes, and what stands between: a TLS server that
  // redirects to the plain one, or the system's proxy.
  struct Setup {
    Setup(Route route, const EdgeServer &edge) {
      url = edge.url(QStringLiteral("/setup.exe"));
      switch (route) {
        case Route::Direct:
          break;
        case Route::Https:
          if (!tls.start("HTTP/1.1 302 Found\r\nLocation: " + edge.url(QStringLiteral("/final")).toLatin1() +
                         "\r\nContent-Length: 0\r\n\r\n")) {
            error = QStringLiteral("openssl could not make a certificate");
            ready = false;
            return;
          }
          trust.emplace(tls.certificate);
          url = tls.url(QStringLiteral("/setup.exe"));
          break;
        case Route::Proxy:
        case Route::BasicAuthProxy:
        case Route::WrongProxyPassword:
        case Route::NoProxyCredentials: {
          const bool basic = route != Route::Proxy;
          const QString user = basic ? QStringLiteral("member") : QString();
          const QString password = basic ? QStringLiteral("s3cret") : QString();
          if (!proxy.start(edge.port(), user, password)) {
            error = proxy.error();
            ready = false;
            return;
          }
          proxyPort = proxy.port();
          const QString given = route == Route::NoProxyCredentials ? QString() : user;
          const QString word = route == Route::WrongProxyPassword ? QStringLiteral("wrong") : password;
          system.emplace(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxyPort,
                                       given, given.isEmpty() ? QString() : word));
          break;
        }
        case Route::NoProxyThere:
          proxyPort = closedPort();
          system.emplace(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxyPort));
          break;
      }
    }

    bool ready = true;
    QString error;
    QString url;
    quint16 proxyPort = 0;
    TlsServer tls;
    std::optional<TrustedCertificate> trust;
    TinyProxy proxy;
    std::optional<ApplicationProxy> system;
  };

  TempHome home;
  QTemporaryDir files;
  ChatSettings settings{nullptr, nullptr};
  FakeRooms rooms;
  EdgeServer server;
  PageFetcher fetcher;
  RoomLookups lookups{&settings};
  InstallerDownload download;
};

}  // namespace

TEST_F(WebFetches, EveryPageFetchEndsWithThePageOrItsError) {
  runTable(kRows, Kind::Page, server);
}

TEST_F(WebFetches, EveryLookupEndsWithItsAnswerOrItsError) {
  runTable(kRows, Kind::Lookup, server);
}

TEST_F(WebFetches, EveryInstallerDownloadEndsWithTheWholeFileOrItsFailure) {
  runTable(kRows, Kind::Installer, server);
}

TEST_F(WebFetches, PagesAndTheInstallerTakeTheSystemsProxyAndLookupsNone) {
  // Requests to loopback never take a proxy: the server listens elsewhere.
  const QString address = outsideAddress();
  if (address.isEmpty()) GTEST_SKIP() << "no address here but loopback";
  if (!QFileInfo(QString::fromLatin1(TinyProxy::kProgram)).isExecutable())
    GTEST_SKIP() << "no tinyproxy here";
  EdgeServer outside{QHostAddress(address)};
  outside.setBody(kBody);
  for (const Kind kind : {Kind::Page, Kind::Lookup, Kind::Installer}) runTable(kProxyRows, kind, outside);
}

TEST_F(WebFetches, ALookupGivesUpAfterItsTimeEvenWhileBytesTrickleIn) {
  server.setCase(Case::Trickle);
  const ScaledClock fast(0.05);  // twenty seconds in one
  pointRadioAt(server);
  EXPECT_EQ(lookUp(), kTimedOut);
}
