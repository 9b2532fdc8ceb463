/*
 * Answers simple HTTP requests on the loopback address from pages compiled into the program.
 * onConnection() wires up each socket, onData() gathers its bytes in m_requests until the headers
 * are complete, and page() maps the path to a body and content type. Each connection gets one
 * reply and is then closed.
 */
#include "webpages.h"

#include <QFile>
#include <QTcpSocket>

#include <algorithm>

WebPages::WebPages(QObject *parent) : QObject(parent) {
  // The pages live in a static library: their resource is registered here.
  Q_INIT_RESOURCE(pages);
  connect(&m_server, &QTcpServer::newConnection, this, &WebPages::onConnection);
}

// `error` is written only on failure and may be null.
bool WebPages::listen(quint16 port, QString *error) {
  if (m_server.listen(QHostAddress::LocalHost, port)) return true;
  if (error) *error = m_server.errorString();
  return false;
}

// The path is filled in last, so a "%20" in it is not taken for a placeholder. Call this after
// listen() succeeds, as the port is 0 before that.
QString WebPages::address(const QString &path) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

WebPages::Page WebPages::page(const QByteArray &path) {
  // Only the pages there are, by exact name: no path reaches a file.
  static const QHash<QByteArray, QString> pages{
      {"/help/", QStringLiteral(":/standin/pages/help.html")},
      {"/news/", QStringLiteral(":/standin/pages/news.html")},
      {"/ads/", QStringLiteral(":/standin/pages/ads.html")},
      {"/7.html", QStringLiteral(":/standin/pages/radio-status.html")},
  };
  static const QByteArray kWeather = "/weather/local/";
  // A resource that cannot be opened reads as empty, which the callers treat as not found.
  const auto read = [](const QString &name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  QByteArray bare = path;
  if (const qsizetype query = bare.indexOf('?'); query >= 0) bare.truncate(query);
  if (bare.startsWith(kWeather)) {
    // Allowing 1 to 16 digits keeps '/' and '.' out of the resource name built below.
    // "/weather/local/10001" gives "10001"; with a trailing slash it is refused.
    const QByteArray code = bare.mid(kWeather.size());
    if (code.isEmpty() || code.size() > 16 ||
        !std::all_of(code.cbegin(), code.cend(), [](char c) { return c >= '0' && c <= '9'; }))
      return {};
    QByteArray report = read(QStringLiteral(":/standin/pages/weather-%1.xml").arg(QLatin1String(code)));
    if (report.isEmpty()) report = read(QStringLiteral(":/standin/pages/weather-unknown.xml"));
    return {report, "text/xml; charset=iso-8859-1"};
  }
  // The slash is optional for the listed pages: "/news?x=1" loses its query, becomes "/news/" and
  // matches.
  if (bare != "/7.html" && !bare.endsWith('/')) bare += '/';
  const QString name = pages.value(bare);
  if (name.isEmpty()) return {};
  return {read(name), "text/html; charset=utf-8"};
}

void WebPages::onConnection() {
  while (QTcpSocket *socket = m_server.nextPendingConnection()) {
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
    // Drops any half-received request, so no entry stays under the pointer of a deleted socket.
    // The socket is still emitting this signal, hence deleteLater().
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      m_requests.remove(socket);
      socket->deleteLater();
    });
  }
}

void WebPages::onData(QTcpSocket *socket) {
  QByteArray &request = m_requests[socket];
  request += socket->readAll();
  // Headers end at a blank line, with either CRLF or bare LF line ends.
  const qsizetype end =
      request.indexOf("\r\n\r\n") >= 0 ? request.indexOf("\r\n\r\n") : request.indexOf("\n\n");
  // A request can arrive in pieces, so wait for more. At 8192 bytes without a blank line it still
  // waits; at 8193 it goes on to the 400 reply.
  if (end < 0 && request.size() <= kMaxRequest) return;
  QByteArray status = "404 Not Found";
  QByteArray body = "<html><body>Not found.</body></html>";
  QByteArray type = "text/html; charset=utf-8";
  const QList<QByteArray> words = request.left(request.indexOf('\n')).trimmed().split(' ');
  if (end < 0) {
    status = "400 Bad Request";
    body = "<html><body>Bad request.</body></html>";
  } else if (words.size() >= 2 && (words[0] == "GET" || words[0] == "HEAD")) {
    if (Page found = page(words[1]); !found.body.isEmpty()) {
      status = "200 OK";
      body = found.body;
      type = found.type;
    }
  }
  const bool head = !words.isEmpty() && words[0] == "HEAD";
  // HEAD gets the same headers as GET, including the length of the body it leaves out.
  socket->write("HTTP/1.0 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
                (head ? QByteArray() : body));
  // `request` refers into this hash and is invalid from here on. disconnectFromHost() still sends
  // the reply waiting in the write buffer before it closes.
  m_requests.remove(socket);
  socket->disconnectFromHost();
}
