// Replies of outside web servers: the weather service, the radio status
// page and the ads page. Their values reach a room only as text (the radio
// line's one "Listen" link is the client's own); the ads pane's rewritten
// page leads nowhere but to its own link table.
//
// Input: one byte that picks the reader, then the reply as UTF-8.

#include "common/fuzzcheck.h"
#include "foundation/htmlsanitizer.h"
#include "mainwindow/adhtml.h"
#include "rooms/chatline.h"
#include "rooms/lookupreplies.h"
#include "support/htmlaudit.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Link ids in a line: the client's own anchors.
int linkIds(const QString &line) {
  return int(line.count(QLatin1String("tavlink:")));
}

void checkLines(const QList<ChatText> &lines, int allowedIds) {
  int ids = 0;
  for (const ChatText &text : lines) {
    const QString line =
        RoomLine(lookup::WeatherLabel, text, ChatLineStyle{}, ChatLineSettings{}, QTime(1, 2, 3));
    ids += linkIds(line);
    FUZZ_CHECK(!line.contains(QLatin1String("<script"), Qt::CaseInsensitive), line.left(400));
  }
  FUZZ_CHECK(ids <= allowedIds, QStringLiteral("%1 link ids").arg(ids));
}

void checkAdsPage(const QString &page) {
  const ads::Rewritten rewritten = ads::RewriteLinks(html::SanitizeHtml(page, html::Policy::page()));
  // Only a link's own href: "href='" may also stand inside another value.
  // Values carry no raw "'" or ">", which the sanitiser escapes.
  static const QRegularExpression href(QStringLiteral("<a\\s[^>]*?\\bhref='([^']*)'"));
  auto it = href.globalMatch(rewritten.html);
  int n = 0;
  while (it.hasNext()) {
    const QString target = it.next().captured(1);
    FUZZ_CHECK(target == QStringLiteral("tavad:%1").arg(n), target);
    FUZZ_CHECK(ads::LinkIndex(QUrl(target)) == n, target);
    ++n;
  }
  FUZZ_CHECK(n == rewritten.links.size(),
             QStringLiteral("%1 links, %2 listed").arg(n).arg(rewritten.links.size()));
  for (const ads::Link &link : rewritten.links) {
    const QString scheme = htmlaudit::SchemeOf(link.address);
    FUZZ_CHECK(scheme.isEmpty() || html::Policy::page().linkSchemes.contains(scheme), link.address);
    ads::WebAddress(link.address, QUrl(QStringLiteral("http://127.0.0.1/ads/")));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  static QTemporaryDir home;
  qputenv("TAVEMO_HOME", home.path().toUtf8());
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
  switch (data[0] % 3) {
    case 0: {
      const lookup::WeatherReply weather = lookup::ReadWeatherReply(reply);
      checkLines(lookup::WeatherReportLines(weather.report), 0);
      checkLines({lookup::WeatherNotFoundLine(QStringLiteral("12345"), weather.error),
                  lookup::WeatherErrorLine(weather.error)},
                 0);
      lookup::IsWeatherCode(reply);
      break;
    }
    case 1:
      if (const auto status = lookup::ReadRadioStatus(reply))
        checkLines(
            lookup::RadioStatusLines(*status, QUrl(QStringLiteral("http://127.0.0.1:5680/listen.pls"))), 1);
      break;
    case 2: {
      const ads::Page page = ads::Classify(ads::PrepareAdHtml(reply, 0xDDEAFF));
      if (page.kind == ads::Page::Kind::Html) checkAdsPage(page.html);
      break;
    }
  }
  return 0;
}
