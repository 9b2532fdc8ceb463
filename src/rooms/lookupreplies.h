#pragma once

#include "rooms/chattext.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// What the weather and radio servers answer, and the notice lines a room
// shows for them. Every value taken from a reply is shown as text: its
// markup is dropped, its entities read and the rest escaped, and it is cut
// at kValueLimit characters.
namespace lookup {

constexpr int kValueLimit = 200;
// The longest location code a weather request carries.
constexpr int kCodeLimit = 16;

// The text between the first "<tag>" and the first "</tag>" of `xml` (both
// case-sensitive, attributes not allowed); empty when either is missing or
// the close comes first.
QString GetXmlTagValue(const QString &xml, const QString &tag);

// A location code as a weather request may carry it: 1 to kCodeLimit
// digits, blanks around them allowed.
bool IsWeatherCode(const QString &code);

// A value from a reply as a line shows it: see above.
QString ShownValue(const QString &raw);

struct WeatherReport {
  QString location;  // dnam
  QString updated;   // lsup's 2nd and 3rd words
  QString station;   // obst
  QString temperature, feelsLike;
  QString sky;
  QString sunrise, sunset;
  QString windSpeed, gusts, windDirection;
  QString visibility, dewPoint, humidity;
};

struct WeatherReply {
  enum class Kind { Report, NotFound, Unreadable };
  Kind kind = Kind::Unreadable;
  WeatherReport report;  // raw values
  QString error;         // raw value of a NotFound reply
};

// A whole weather reply: a report when it holds "</weather>", a location
// the service does not know when it holds "</error>", unreadable otherwise.
WeatherReply ReadWeatherReply(const QString &body);

// The status page's body: seven fields on ",", the last one keeping its
// commas.
struct RadioStatus {
  QString listeners;
  QString state;  // "1": online
  QString peak;
  QString capacity;
  QString unique;
  QString bitRate;
  QString title;
  bool online() const { return state == QLatin1String("1"); }
};

// The body of a status page, or nothing when it has no body or fewer than
// seven fields.
std::optional<RadioStatus> ReadRadioStatus(const QString &page);

// --- the lines ---
inline const QString NoticeRule = QStringLiteral("<hr noshade color='#000000' size='1'>");
inline const QString WeatherLabel = QStringLiteral("Weather: ");
inline const QString RadioLabel = QStringLiteral("Radio: ");

ChatText WeatherSendingLine(const QString &code);
QList<ChatText> WeatherReportLines(const WeatherReport &report);
ChatText WeatherNotFoundLine(const QString &code, const QString &error);
ChatText WeatherErrorLine(const QString &description);

ChatText RadioSendingLine();
// Online: status with the "Listen" link to `stream`, listeners, title;
// offline: one line.
QList<ChatText> RadioStatusLines(const RadioStatus &status, const QUrl &stream);
ChatText RadioErrorLine(const QString &description);

}  // namespace lookup
