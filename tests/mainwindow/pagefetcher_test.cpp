/*
 * Runs one PageFetcher against a PageServer held in the test and checks how each request ends. The
 * helper turns the fetched and failed signals into one returned record, so the test needs no
 * handlers of its own. The server's answers are set first, then the requests go one after another
 * through the same fetcher.
 */
#include "mainwindow/pagefetcher.h"

#include "support/pageserver.h"
#include "support/testhelpers.h"

#include <gtest/gtest.h>

namespace {

struct Fetched {
  bool ended = false;
  bool ok = false;
  QString text;  // the page, or the error
  QUrl address;
};

// The connections hang on the local context object, so they end when this returns. The fetcher
// outlives the call, and a handler left connected would write to a dead local on the next request.
// After a timeout the record keeps its defaults, with ended and ok both false.
Fetched fetch(PageFetcher &fetcher, const QString &url) {
  Fetched out;
  QObject context;
  QObject::connect(&fetcher, &PageFetcher::fetched, &context, [&](const QString &html, const QUrl &address) {
    out = {true, true, html, address};
  });
  QObject::connect(&fetcher, &PageFetcher::failed, &context, [&](const QString &error, const QUrl &address) {
    out = {true, false, error, address};
  });
  fetcher.fetch(QUrl(url));
  EXPECT_TRUE(waitUntil([&] { return out.ended; }, 15000)) << url.toStdString();
  return out;
}

}  // namespace

TEST(PageFetcher, PagesComeWholeAndTooMuchBodyOrHeadFailsWithItsLine) {
  PageServer web;
  web.setPage(QStringLiteral("/page"), "<p>Page</p>");
  web.setPage(QStringLiteral("/big"), QByteArray(PageFetcher::kMaxBytes + 1, 'x'));
  web.setAnswer(QStringLiteral("/moved"),
                "HTTP/1.1 302 Found\r\nLocation: /page\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  // 200000 headers of 8 bytes make a head of 1,600,000 bytes while the body is only 11, so the
  // failure comes from the head.
  web.setAnswer(QStringLiteral("/headers"), "HTTP/1.1 200 OK\r\n" +
                                                QByteArray("X-A: b\r\n").repeated(200000) +
                                                "Content-Length: 11\r\nConnection: close\r\n\r\n<p>Page</p>");
  const struct {
    const char *path;
    bool ok;
    QString text;
    const char *from;
  } cases[] = {
      {"/page", true, QStringLiteral("<p>Page</p>"), "/page"},
      {"/moved", true, QStringLiteral("<p>Page</p>"), "/page"},
      {"/big", false, QStringLiteral("The page is too large."), "/big"},
      {"/headers", false, QStringLiteral("The reply's head is too long"), "/headers"},
  };
  PageFetcher fetcher;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    const Fetched out = fetch(fetcher, web.url(QLatin1String(c.path)));
    EXPECT_EQ(out.ok, c.ok);
    EXPECT_EQ(out.text, c.text);
    // For /moved this is /page, the address after the redirect.
    EXPECT_EQ(out.address, QUrl(web.url(QLatin1String(c.from))));
    EXPECT_FALSE(fetcher.busy());
  }
  const Fetched missing = fetch(fetcher, web.url(QStringLiteral("/nowhere")));
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.text.contains(QStringLiteral("Not Found"))) << missing.text.toStdString();
}
