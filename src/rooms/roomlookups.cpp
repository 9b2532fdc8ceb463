/*
 * Runs the weather and radio lookups over HTTP and prints their results into the room that asked.
 * A request ends the lookup of its kind still running, prints a rule and a sending line, and goes
 * to start(), which hooks the reply's callbacks to read() and finish(). report() then parses the
 * collected bytes and prints the result, or hands over to fail(); both close with a rule and
 * lookupEnded. The two lookups share the HTTP client and the target room window, but each has its
 * own reply and buffer.
 */
#include "rooms/roomlookups.h"

#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "foundation/netlibrary.h"
#include "rooms/addlines.h"
#include "rooms/chatline.h"
#include "rooms/lookupreplies.h"

namespace {

QUrl serverUrl(const QString &host, quint16 port, const QString &path) {
  QUrl url;
  url.setScheme(QStringLiteral("http"));
  // A host that breaks the strict rules leaves the URL without a host, which start() reports as a
  // failure.
  url.setHost(host, QUrl::StrictMode);
  url.setPort(port);
  url.setPath(path);
  return url;
}

HttpRequest getRequest(const QUrl &url) {
  HttpRequest request;
  request.url = url;
  request.maxBytes = RoomLookups::kReplyLimit;
  // One limit serves both for a silent connection and for the whole exchange, so a server that
  // keeps sending slowly is cut off too.
  request.stallMs = request.totalMs = Clock::interval(RoomLookups::kTimeoutMs);
  request.headers = {
      {"Accept", "*/*"},
      {"Accept-Language", "en-us"},
      {"User-Agent", "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)"},
  };
  return request;
}

// The words a socket failure is reported with.
QString failureText(const HttpReply &reply) {
  // Errors with words of their own return from the switch. None and Other leave it: Other with
  // status 404 gives "Server replied 404" and the server's phrase, anything else the library's own
  // description.
  switch (reply.error()) {
    case HttpReply::Error::Refused:
      return QStringLiteral("Connection refused");
    case HttpReply::Error::HostNotFound:
      return QStringLiteral("Host not found");
    case HttpReply::Error::RemoteClosed:
      return QStringLiteral("Connection closed by the server");
    case HttpReply::Error::Timeout:
      return QStringLiteral("Timed out");
    case HttpReply::Error::HeadTooLarge:
    case HttpReply::Error::TooLarge:
      return QStringLiteral("The reply is too long");
    case HttpReply::Error::None:
    case HttpReply::Error::Other:
      break;
  }
  // An error status is the server's answer; any other failure says what failed.
  if (reply.error() == HttpReply::Error::Other && reply.status() >= 400)
    return QStringLiteral("Server replied %1 %2").arg(reply.status()).arg(QString::fromUtf8(reply.reasonPhrase()));
  return reply.errorString();
}

}  // namespace

RoomLookups::RoomLookups(const ChatSettings *settings, QObject *parent)
    : QObject(parent), m_settings(settings) {
  // The kind is set once and stays; it picks the query, the label, the error line and the parser
  // for everything that follows.
  m_weather.kind = Lookup::Kind::Weather;
  m_radio.kind = Lookup::Kind::Radio;
}

RoomLookups::~RoomLookups() {
  // The HTTP client is a child and is deleted only by the QObject destructor, after m_weather and
  // m_radio are gone. Ending the lookups here takes away the callbacks that refer to them.
  end(m_weather);
  end(m_radio);
}

bool RoomLookups::running() const {
  return m_weather.reply || m_radio.reply;
}

void RoomLookups::RequestWeather(const QString &room, const QString &code) {
  // The old lookup must end before its room and code are overwritten, or its result would be
  // printed as the answer to the new request.
  end(m_weather);
  m_weather.room = room;
  m_weather.code = code;
  // The rule and the sending line come before the first test that can fail, so an error, which
  // closes with a rule of its own, is framed like a result.
  rule(m_weather);
  print(m_weather, lookup::WeatherSendingLine(code));
  // Only digits reach the path; the caller checked, and so does this.
  if (!lookup::IsWeatherCode(code)) {
    fail(m_weather, QStringLiteral("Not a location code"));
    return;
  }
  start(m_weather, serverUrl(ChatSettings::weatherHost(), ChatSettings::weatherPort(),
                             QStringLiteral("/weather/local/") + code.trimmed()));
}

void RoomLookups::RequestRadioInfo(const QString &room) {
  end(m_radio);
  m_radio.room = room;
  rule(m_radio);
  print(m_radio, lookup::RadioSendingLine());
  const QUrl status =
      serverUrl(ChatSettings::radioHost(), ChatSettings::radioPort(), QStringLiteral("/7.html"));
  // Keeps the scheme, host and port without "/7.html"; RadioStatusLines receives this address with
  // the status.
  m_radio.stream = status.adjusted(QUrl::RemovePath);
  start(m_radio, status);
}

void RoomLookups::start(Lookup &l, const QUrl &url) {
  if (!url.isValid() || url.host().isEmpty()) {
    fail(l, QStringLiteral("Host not found"));
    return;
  }
  QUrl withQuery = url;
  if (l.kind == Lookup::Kind::Weather) withQuery.setQuery(QStringLiteral("cc=*"));
  l.buffer.clear();
  // The client is made once and serves both kinds. If the network library gives no factory,
  // m_network stays null and the next request tries again.
  if (!m_network) {
    QString error;
    NetFactory *net = netlibrary::factory(&error);
    if (!net) {
      fail(l, error);
      return;
    }
    // Straight to the servers, as the chat link goes when no proxy is set.
    m_network = net->createHttpClient(true, this);
  }
  l.reply = m_network->get(getRequest(withQuery));
  // The callbacks hold `l` by reference, so start() may only be given m_weather or m_radio, which
  // live as long as this object, and never a local Lookup.
  l.reply->onReadyRead = [this, &l] { read(l); };
  l.reply->onFinished = [this, &l] { finish(l); };
}

// Forgets the running lookup without a word.
void RoomLookups::end(Lookup &l) {
  l.buffer.clear();
  if (HttpReply *reply = l.reply) {
    // The pointer is emptied and the callbacks are removed before abort(), so that an abort which
    // reports the end of the reply cannot come back into finish(). The reply is deleted later
    // because end() can run inside that reply's own callback, by way of finish() and report().
    l.reply = nullptr;
    reply->clearCallbacks();
    reply->abort();
    reply->deleteLater();
  }
}

void RoomLookups::read(Lookup &l) {
  if (l.reply) l.buffer += l.reply->readAll();
}

void RoomLookups::finish(Lookup &l) {
  if (!l.reply) return;
  // Bytes may still be waiting when the reply finishes; they have to be in the buffer before
  // report() reads it.
  read(l);
  report(l);
}

void RoomLookups::fail(Lookup &l, const QString &description) {
  // end() empties the buffer and the reply but leaves room and kind, which the lines below still
  // need. A description taken from the reply has to be made before this call, as the callers do.
  end(l);
  print(l, l.kind == Lookup::Kind::Weather ? lookup::WeatherErrorLine(description)
                                           : lookup::RadioErrorLine(description));
  rule(l);
  // The signal comes last, when this lookup's reply is already null, so running() then tells only
  // of the other one.
  Q_EMIT lookupEnded();
}

void RoomLookups::report(Lookup &l) {
  HttpReply &reply = *l.reply;
  // Decoded before end() clears the buffer; the parsers work on this copy.
  const QString body = cp1252::toText(l.buffer);
  // Status 0 means that no answer came at all. With a status the body is parsed even if the
  // connection broke off or the status is an error, and the failure is reported only when the body
  // cannot be read.
  const bool answered = reply.status() != 0;
  // What fits the bounds of a longer reply (its body, or its head with the trailers) is no reply.
  if (!answered || reply.error() == HttpReply::Error::TooLarge ||
      reply.error() == HttpReply::Error::HeadTooLarge) {
    fail(l, failureText(reply));
    return;
  }
  if (l.kind == Lookup::Kind::Weather) {
    const lookup::WeatherReply weather = lookup::ReadWeatherReply(body);
    if (weather.kind == lookup::WeatherReply::Kind::Unreadable) {
      fail(l, reply.error() != HttpReply::Error::None ? failureText(reply)
                                                      : QStringLiteral("The reply holds no weather report"));
      return;
    }
    const QString code = l.code;
    end(l);
    if (weather.kind == lookup::WeatherReply::Kind::Report) {
      for (const ChatText &line : lookup::WeatherReportLines(weather.report)) print(l, line);
    } else {
      print(l, lookup::WeatherNotFoundLine(code, weather.error));
    }
  } else {
    const std::optional<lookup::RadioStatus> status = lookup::ReadRadioStatus(body);
    if (!status) {
      fail(l, reply.error() != HttpReply::Error::None ? failureText(reply)
                                                      : QStringLiteral("The status page could not be read"));
      return;
    }
    end(l);
    for (const ChatText &line : lookup::RadioStatusLines(*status, l.stream)) print(l, line);
  }
  rule(l);
  Q_EMIT lookupEnded();
}

void RoomLookups::print(const Lookup &l, const ChatText &text) {
  RoomLineTarget *rooms = m_rooms ? m_rooms() : nullptr;
  // Without a room window or settings the line is dropped silently. The colours are read for each
  // line, so a changed scheme shows from the next one on.
  if (!rooms || !m_settings) return;
  const QString label = l.kind == Lookup::Kind::Weather ? lookup::WeatherLabel : lookup::RadioLabel;
  AddRoomLine(*rooms, l.room, label, text, m_settings->colors.color7, m_settings->colors.color8, false, 2,
              false, ChatLineSettings::from(*m_settings));
}

// The rule goes where the lines go: the room's tab found by its name.
void RoomLookups::rule(const Lookup &l) {
  RoomLineTarget *rooms = m_rooms ? m_rooms() : nullptr;
  if (!rooms) return;
  const std::optional<int> index = rooms->FindRoomTab(l.room);
  // If the room's tab has been closed meanwhile, the rule is left out and the lookup still runs to
  // its end.
  if (index) rooms->AddChat(lookup::NoticeRule, *index);
}

LookupCommand RunLookupCommand(RoomLookups &lookups, const QString &line, const QString &room) {
  // The blank belongs to the command: "/weather" alone is not taken and gives None.
  if (line.left(9).toLower() == QLatin1String("/weather ")) {
    const QString code = line.mid(9).trimmed();
    if (!lookup::IsWeatherCode(code)) return LookupCommand::Refused;
    lookups.RequestWeather(room, code);
    return LookupCommand::Started;
  }
  // Only these six characters are compared; whatever follows them on the line is ignored.
  if (line.left(6).toLower() == QLatin1String("/radio")) {
    lookups.RequestRadioInfo(room);
    return LookupCommand::Started;
  }
  return LookupCommand::None;
}
