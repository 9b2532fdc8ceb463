/*
 * Cuts weather and radio replies into raw fields and builds the notice lines from them. The
 * readers search for fixed marks and do not parse the markup, so a field that is missing from a
 * weather report just stays empty. Values stay raw in WeatherReport and RadioStatus; the line
 * builders pass each one through ShownValue(), directly or by bold(), and a new line must do the
 * same.
 */
#include "rooms/lookupreplies.h"

#include "foundation/htmlfragment.h"
#include "rooms/viewlink.h"

#include <QStringList>

namespace lookup {

namespace {

const QString kBullet = QStringLiteral("\u2022 ");

// "&" name ";" of the entities XML and plain pages use, and numeric ones.
QString readEntities(const QString &text) {
  // These names match in lower case only. The no-break space made from "nbsp" is turned into a
  // plain one later by simplified() in ShownValue().
  static const std::pair<const char *, char16_t> kNamed[] = {
      {"amp", u'&'}, {"lt", u'<'}, {"gt", u'>'}, {"quot", u'"'}, {"apos", u'\''}, {"nbsp", u'\u00A0'}};
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    const qsizetype end = c == u'&' ? text.indexOf(u';', i + 1) : -1;
    // At most nine characters may stand between "&" and ";", enough for "&#x10FFFF;". Past that
    // the "&" is taken as plain text, so a far-off ";" does not swallow a sentence.
    if (end < 0 || end - i > 10) {
      out += c;
      continue;
    }
    const QString name = text.mid(i + 1, end - i - 1);
    std::optional<char32_t> value;
    if (name.startsWith(u'#')) {
      bool ok = false;
      const uint n = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16)
                                                                               : name.mid(1).toUInt(&ok, 10);
      // Zero, surrogates and numbers past the Unicode range are no characters, so such an entity
      // stays as written. "&#65;" gives 65, the letter "A".
      if (ok && n > 0 && n <= 0x10FFFF && (n < 0xD800 || n > 0xDFFF)) value = n;
    } else {
      for (const auto &[entity, ch] : kNamed)
        if (name == QLatin1String(entity)) value = ch;
    }
    if (!value) {
      // Only the "&" is copied; the loop then takes the rest of the unknown entity as ordinary
      // text.
      out += c;
      continue;
    }
    out += QString::fromUcs4(&*value, 1);
    // Continues after the ";", so the result is never read a second time: "&amp;lt;" gives "&lt;"
    // and not "<".
    i = end;
  }
  return out;
}

// A "<" that is never closed drops the rest of the text, while a ">" outside a tag is kept,
// because the flag is cleared only after the character was handled.
QString dropMarkup(const QString &text) {
  QString out;
  out.reserve(text.size());
  bool inTag = false;
  for (const QChar c : text) {
    if (c == u'<') inTag = true;
    if (!inTag) out += c;
    if (c == u'>') inTag = false;
  }
  return out;
}

QString bold(const QString &raw) {
  return QStringLiteral("<b>") + ShownValue(raw) + QStringLiteral("</b>");
}

}  // namespace

QString GetXmlTagValue(const QString &xml, const QString &tag) {
  const QString open = u'<' + tag + u'>';
  const QString close = QStringLiteral("</") + tag + u'>';
  const qsizetype start = xml.indexOf(open);
  if (start < 0) return {};
  const qsizetype from = start + open.size();
  const qsizetype end = xml.indexOf(close);
  // Covers a missing close tag as well, since -1 is below `from`. In "<t>Sunny</t>" `from` is 3
  // and `end` is 8, which leaves the five characters "Sunny".
  if (end < from) return {};
  return xml.mid(from, end - from);
}

bool IsWeatherCode(const QString &code) {
  const QString digits = code.trimmed();
  if (digits.isEmpty() || digits.size() > kCodeLimit) return false;
  // Compared with the ASCII digits, because QChar::isDigit() would also accept the digits of other
  // scripts.
  for (const QChar c : digits)
    if (c < u'0' || c > u'9') return false;
  return true;
}

QString ShownValue(const QString &raw) {
  // Tags go before entities are read, so "&lt;b&gt;" shows as the text "<b>" and is not dropped as
  // a tag. The cut comes before the escaping, so it cannot split an escaped character; the dots
  // are added on top of the limit.
  QString text = readEntities(dropMarkup(raw)).simplified();
  if (text.size() > kValueLimit) text = text.left(kValueLimit) + QStringLiteral("...");
  return html::Escape(text);
}

WeatherReply ReadWeatherReply(const QString &body) {
  WeatherReply reply;
  // Tested first, so a reply that holds both close tags counts as a report.
  if (body.contains(QLatin1String("</weather>"))) {
    reply.kind = WeatherReply::Kind::Report;
    const QString cc = GetXmlTagValue(body, QStringLiteral("cc"));
    // The sky and the wind direction both use the tag "t". The direction is read inside "wind"
    // alone; the sky is the first "t" of "cc", so it relies on standing ahead of the wind block.
    const QString wind = GetXmlTagValue(cc, QStringLiteral("wind"));
    WeatherReport &r = reply.report;
    const auto inCc = [&cc](const char *tag) { return GetXmlTagValue(cc, QLatin1String(tag)); };
    r.location = GetXmlTagValue(body, QStringLiteral("dnam"));
    // "3/4/10 2:55 PM EDT" gives "2:55 PM"; with fewer than three words the time stays empty.
    const QStringList words = inCc("lsup").split(u' ');
    // The time of day: the second and third words.
    if (words.size() > 2) r.updated = words.at(1) + u' ' + words.at(2);
    r.station = inCc("obst");
    r.temperature = inCc("tmp");
    r.feelsLike = inCc("flik");
    r.sky = inCc("t");
    r.sunrise = GetXmlTagValue(body, QStringLiteral("sunr"));
    r.sunset = GetXmlTagValue(body, QStringLiteral("suns"));
    r.windSpeed = inCc("s");
    r.gusts = inCc("gust");
    r.windDirection = GetXmlTagValue(wind, QStringLiteral("t"));
    r.visibility = inCc("vis");
    r.dewPoint = inCc("dewp");
    r.humidity = inCc("hmid");
  } else if (body.contains(QLatin1String("</error>"))) {
    reply.kind = WeatherReply::Kind::NotFound;
    reply.error = GetXmlTagValue(body, QStringLiteral("error"));
  }
  return reply;
}

std::optional<RadioStatus> ReadRadioStatus(const QString &page) {
  const qsizetype open = page.indexOf(QLatin1String("<body>"), 0, Qt::CaseInsensitive);
  if (open < 0) return std::nullopt;
  // The length of "<body>"; a body tag with attributes is not found at all.
  const qsizetype from = open + 6;
  const qsizetype close = page.indexOf(QLatin1String("</body>"), from, Qt::CaseInsensitive);
  if (close < 0) return std::nullopt;
  const QString text = page.mid(from, close - from).trimmed();
  QStringList f = text.split(u',');
  if (f.size() < 7) return std::nullopt;
  // The title keeps its commas.
  const QString title = f.mid(6).join(u',');
  f = f.mid(0, 6);
  // Filled by position, so this order must match the order of the members in RadioStatus.
  return RadioStatus{f[0], f[1], f[2], f[3], f[4], f[5], title};
}

ChatText WeatherSendingLine(const QString &code) {
  return kBullet + QStringLiteral("Sending weather request for: ") + bold(code);
}

QList<ChatText> WeatherReportLines(const WeatherReport &r) {
  const QString deg = QStringLiteral("\u00B0F");
  return {
      kBullet + QStringLiteral("Weather info for:[") + bold(r.location) + QStringLiteral("] @ [") +
          bold(r.updated) + u']',
      kBullet + QStringLiteral("Weather Station:[") + bold(r.station) + u']',
      kBullet + QStringLiteral("Temperature:[<b>") + ShownValue(r.temperature) + deg +
          QStringLiteral("</b>] - Feels like:[<b>") + ShownValue(r.feelsLike) + deg + QStringLiteral("</b>]"),
      kBullet + QStringLiteral("Sky:[") + bold(r.sky) + QStringLiteral("] - Sunrise:[") + bold(r.sunrise) +
          QStringLiteral("] - Sunset:[") + bold(r.sunset) + u']',
      kBullet + QStringLiteral("Windspeed:[") + bold(r.windSpeed) + QStringLiteral("] - Gusts:[") +
          bold(r.gusts) + QStringLiteral("] - Direction:[") + bold(r.windDirection) + u']',
      kBullet + QStringLiteral("Visibility:[") + bold(r.visibility) + QStringLiteral("] - DewPoint:[") +
          bold(r.dewPoint) + QStringLiteral("] - Humidity:[") + bold(r.humidity) + u']',
  };
}

ChatText WeatherNotFoundLine(const QString &code, const QString &error) {
  return kBullet + QStringLiteral("Weather info for ") + bold(code) + QStringLiteral(" Not Found - [") +
         bold(error) + u']';
}

ChatText WeatherErrorLine(const QString &description) {
  return QStringLiteral("Weather Error: ") + ShownValue(description);
}

ChatText RadioSendingLine() {
  return kBullet + QStringLiteral("Sending radio info request for: <b>Tavemo Radio</b>");
}

QList<ChatText> RadioStatusLines(const RadioStatus &s, const QUrl &stream) {
  if (!s.online()) return {kBullet + QStringLiteral("Status:[<i>Offline</i>]")};
  // The link is a ChatText of its own, so the status line is joined from ChatText pieces around
  // it.
  const ChatText listen = ChatText::link(ViewLinkId::Radio, stream.toString(QUrl::FullyEncoded),
                                         ChatText(QStringLiteral("Listen")));
  // The same capacity stands behind all three counts: 5 listeners of 100 show as "5/100".
  const QString of = u'/' + ShownValue(s.capacity);
  return {
      ChatText(kBullet + QStringLiteral("Status:[<b>Online</b>] - [<b>") + ShownValue(s.bitRate) +
               QStringLiteral("</b>kbps] - [")) +
          listen + ChatText(QStringLiteral("]")),
      kBullet + QStringLiteral("listeners:[<b>") + ShownValue(s.listeners) + of +
          QStringLiteral("</b>] - Unique:[<b>") + ShownValue(s.unique) + of +
          QStringLiteral("</b>] - Peak:[<b>") + ShownValue(s.peak) + of + QStringLiteral("</b>]"),
      kBullet + ShownValue(s.title),
  };
}

ChatText RadioErrorLine(const QString &description) {
  return QStringLiteral("Radio Error: ") + ShownValue(description);
}

}  // namespace lookup
