/*
 * Carries out a GET as a chain of socket events: open chooses the proxy and connects, sendRequest
 * writes the request head, and read feeds what arrives to the HttpReader and tells the caller. A
 * redirect drops the socket and goes through open again with the new address. Every ending passes
 * through finish, which clears m_running and reports once. A callback may abort the request, so
 * m_running is looked at again after a callback before work goes on. m_socket is null whenever no
 * connection is in use.
 */
#include "foundation/netplugin/httpget.h"

#include "foundation/netplugin/callback.h"

#include <QNetworkProxyFactory>
#include <QSslSocket>
#include <QTimer>

using netplugin::call;

// The reader enforces one constant and callers see the other, so the two must not drift apart.
static_assert(HttpReader::kMaxHead == HttpReply::kMaxHead);

namespace {

// 300 and 304 are not listed, so they reach the caller as ordinary answers.
bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 || status == 308;
}

bool isWeb(const QUrl &url) {
  // QUrl keeps schemes in lower case, so an exact comparison is enough.
  return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// "host" or "host:port", IPv6 addresses in brackets.
QByteArray hostField(const QUrl &url) {
  QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
  // QUrl gives an IPv6 host without its brackets, and without them its colons could not be told
  // from the one before the port. port() is -1 when the address names none, and then none is
  // written.
  if (host.contains(':')) host = '[' + host + ']';
  if (url.port() >= 0) host += ':' + QByteArray::number(url.port());
  return host;
}

bool named(const QByteArray &header, const char *name) {
  return header.compare(name, Qt::CaseInsensitive) == 0;
}

}  // namespace

HttpGet::HttpGet(const HttpRequest &request, bool direct, QObject *parent)
    : HttpReply(parent), m_request(request), m_direct(direct), m_url(request.url) {
  // With this object as the timer's context, a request deleted before the first turn never opens;
  // one aborted before it is stopped by the check at the top of open.
  QTimer::singleShot(0, this, [this] { open(); });
}

HttpGet::~HttpGet() {
  endSocket();
}

int HttpGet::status() const {
  // A head only partly read is no answer yet.
  return m_reader.headComplete() ? m_reader.status() : 0;
}

QByteArray HttpGet::reasonPhrase() const {
  return m_reader.headComplete() ? m_reader.reason() : QByteArray();
}

bool HttpGet::hasHeader(const QByteArray &name) const {
  return m_reader.headComplete() && m_reader.hasHeader(name);
}

qint64 HttpGet::contentLength() const {
  return m_reader.headComplete() ? m_reader.contentLength() : -1;
}

QByteArray HttpGet::readAll() {
  // Hands over the bytes and leaves the buffer empty, so each byte is given out once. m_received
  // is counted apart from it and keeps the total.
  return std::exchange(m_body, {});
}

void HttpGet::abort() {
  finish(Error::Other, QStringLiteral("Operation canceled"));
}

void HttpGet::followRedirect() {
  // Does nothing unless a redirect is waiting. Called from within onRedirected it follows at once
  // and empties m_next, which keeps redirected from following a second time.
  if (m_running && !m_next.isEmpty()) follow();
}

void HttpGet::open() {
  if (!m_running || m_socket) return;
  if (!isWeb(m_url)) {
    finish(Error::Other, QStringLiteral("Protocol \"%1\" is unknown").arg(m_url.scheme()));
    return;
  }
  if (m_url.host().isEmpty()) {
    finish(Error::HostNotFound, QStringLiteral("No host in %1").arg(m_url.toDisplayString()));
    return;
  }
  const bool tls = m_url.scheme() == QLatin1String("https");
  if (tls && !QSslSocket::supportsSsl()) {
    finish(Error::Other, QStringLiteral("This system offers no TLS for https addresses"));
    return;
  }
  QSslSocket *secure = tls ? new QSslSocket(this) : nullptr;
  m_socket = secure ? secure : new QTcpSocket(this);

  QNetworkProxy proxy(QNetworkProxy::NoProxy);
  if (!m_direct) {
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(m_url));
    // Only the first proxy the system names is tried.
    if (!proxies.isEmpty()) proxy = proxies.first();
  }
  // Reset for each connection, since a redirect can lead from an address that uses a web proxy to
  // one that does not.
  m_webProxy = QNetworkProxy(QNetworkProxy::NoProxy);
  QString host = m_url.host();
  quint16 port = quint16(m_url.port(tls ? 443 : 80));
  switch (proxy.type()) {
    case QNetworkProxy::HttpProxy:
    case QNetworkProxy::HttpCachingProxy:
      // For https the socket itself goes through the proxy, so TLS runs to the real host. For
      // plain http the socket connects to the proxy as if it were the server, and sendRequest asks
      // it for the whole address.
      if (tls) {
        proxy.setType(QNetworkProxy::HttpProxy);  // a tunnel through it
        m_socket->setProxy(proxy);
      } else {
        m_webProxy = proxy;
        m_socket->setProxy(QNetworkProxy::NoProxy);
        host = proxy.hostName();
        port = proxy.port();
      }
      break;
    case QNetworkProxy::Socks5Proxy:
      m_socket->setProxy(proxy);
      break;
    default:
      // Set outright, because a socket left alone would take the application's default proxy.
      m_socket->setProxy(QNetworkProxy::NoProxy);
      break;
  }

  // With TLS the request waits for the end of the handshake, not just for the connection.
  // Certificate errors are not ignored here, so they end the connection and arrive in
  // onSocketError.
  if (secure)
    connect(secure, &QSslSocket::encrypted, this, &HttpGet::sendRequest);
  else
    connect(m_socket, &QAbstractSocket::connected, this, &HttpGet::sendRequest);
  connect(m_socket, &QIODevice::readyRead, this, [this] { read(false); });
  // A close by the server can bring both this signal and RemoteHostClosedError. Whichever comes
  // first ends the answer, and the checks at the top of read and onSocketError stop the other.
  connect(m_socket, &QAbstractSocket::disconnected, this, [this] { read(true); });
  connect(m_socket, &QAbstractSocket::errorOccurred, this, &HttpGet::onSocketError);
  if (secure)
    secure->connectToHostEncrypted(host, port);
  else
    m_socket->connectToHost(host, port);
}

void HttpGet::sendRequest() {
  QByteArray target;
  if (m_webProxy.type() != QNetworkProxy::NoProxy) {
    target = m_url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
  } else {
    // A server gets path and query only: path /a with query b=1 becomes "GET /a?b=1 HTTP/1.1".
    target = m_url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (m_url.hasQuery()) target += '?' + m_url.query(QUrl::FullyEncoded).toLatin1();
  }
  QByteArray head = "GET " + target + " HTTP/1.1\r\nHost: " + hostField(m_url) + "\r\n";
  bool agent = false, encoding = false;
  for (const auto &[name, value] : m_request.headers) {
    head += name + ": " + value + "\r\n";
    agent = agent || named(name, "User-Agent");
    encoding = encoding || named(name, "Accept-Encoding");
  }
  if (!agent) head += "User-Agent: Mozilla/5.0\r\n";
  // The bytes as stored: nothing here undoes a compression.
  if (!encoding) head += "Accept-Encoding: identity\r\n";
  // Meant for the web proxy alone; when the socket tunnels, Qt logs in to the proxy itself.
  if (!m_webProxy.user().isEmpty())
    head += "Proxy-Authorization: Basic " +
            (m_webProxy.user() + u':' + m_webProxy.password()).toUtf8().toBase64() + "\r\n";
  // The server closes after its answer, which suits one connection per request and also ends a
  // body sent without a length.
  head += "Connection: close\r\n\r\n";
  m_socket->write(head);
}

void HttpGet::read(bool closing) {
  if (!m_running || !m_socket) return;
  const bool hadHead = m_reader.headComplete();
  // The caller may not have collected earlier bytes yet, so what is new is the growth of m_body,
  // not its size.
  const qsizetype before = m_body.size();
  m_reader.feed(m_socket->readAll(), m_body);
  // Only after the last bytes are fed, or an answer completed by them would count as truncated.
  if (closing) m_reader.closed();
  const qint64 arrived = m_body.size() - before;

  if (!hadHead && m_reader.headComplete()) {
    // Comes before onMetaData, so a redirect that is taken up is not announced as the answer.
    if (redirected()) return;
    call(onMetaData);
    if (!m_running) return;
  }
  if (arrived > 0) {
    m_received += arrived;
    call(onReadyRead);
    if (!m_running) return;
    call(onProgress, m_received, m_reader.contentLength());
    if (!m_running) return;
  }
  // Looked at after the body was reported, so the bytes that came before a fault still reach the
  // caller.
  switch (m_reader.fault()) {
    case HttpReader::Fault::None:
      break;
    case HttpReader::Fault::HeadTooLarge:
      finish(Error::HeadTooLarge, QStringLiteral("The server's answer has more than %1 KB of header")
                                      .arg(HttpReader::kMaxHead / 1024));
      return;
    case HttpReader::Fault::Malformed:
      finish(Error::Other, QStringLiteral("The server's answer is not HTTP that can be read"));
      return;
    case HttpReader::Fault::Truncated:
      finish(Error::RemoteClosed, QStringLiteral("Connection closed"));
      return;
  }
  if (!m_reader.done()) return;
  // An error status ends as an error only here, when its body has been read and passed on.
  if (m_reader.status() >= 400)
    finish(Error::Other, QStringLiteral("Error transferring %1 - server replied: %2")
                             .arg(m_url.toDisplayString(), QString::fromLatin1(m_reader.reason())));
  else
    finish(Error::None, {});
}

// A redirect the request follows (or asks about); true when this answer ends here.
bool HttpGet::redirected() {
  if (m_request.redirects == HttpRequest::Redirects::None || !isRedirect(m_reader.status())) return false;
  const QByteArray location = m_reader.header("Location");
  if (location.isEmpty()) return false;
  // The body of a redirect is of no use, so the connection goes before the new address is judged.
  endSocket();
  const QUrl next = m_url.resolved(QUrl::fromEncoded(location));
  // With maxRedirects 5, five redirects are accepted and the sixth fails. follow leaves the count
  // alone, so it covers the whole chain.
  if (m_redirects >= m_request.maxRedirects) {
    finish(Error::Other, QStringLiteral("Too many redirects"));
    return true;
  }
  if (!next.isValid() || !isWeb(next)) {
    finish(Error::Other, QStringLiteral("Redirected to an address that is not a web page"));
    return true;
  }
  if (m_request.redirects == HttpRequest::Redirects::NoLessSafe && m_url.scheme() == QLatin1String("https") &&
      next.scheme() != QLatin1String("https")) {
    finish(Error::Other, QStringLiteral("Redirected from https to http"));
    return true;
  }
  ++m_redirects;
  m_next = next;
  call(onRedirected, next);
  // In any other mode the request stays running without a socket until followRedirect or abort is
  // called.
  if (m_running && !m_next.isEmpty() && m_request.redirects == HttpRequest::Redirects::NoLessSafe) follow();
  return true;
}

// The new answer must find a fresh reader, an empty body and no socket; open returns at once while
// m_socket is set.
void HttpGet::follow() {
  m_url = std::exchange(m_next, {});
  m_reader = {};
  m_body.clear();
  m_received = 0;
  endSocket();
  open();
}

void HttpGet::onSocketError(QAbstractSocket::SocketError error) {
  if (!m_running || !m_socket) return;
  switch (error) {
    case QAbstractSocket::RemoteHostClosedError:
      read(true);  // the close ends an answer read up to it
      return;
    case QAbstractSocket::ConnectionRefusedError:
      finish(Error::Refused, m_socket->errorString());
      return;
    case QAbstractSocket::HostNotFoundError:
      finish(Error::HostNotFound, m_socket->errorString());
      return;
    case QAbstractSocket::SocketTimeoutError:
      finish(Error::Timeout, m_socket->errorString());
      return;
    default:
      finish(Error::Other, m_socket->errorString());
      return;
  }
}

void HttpGet::finish(Error error, const QString &text) {
  if (!m_running) return;
  // Cleared first, so that an abort from within onFinished changes nothing. The error is stored
  // before the callback so the caller can read it there, and m_body is kept so readAll still
  // works.
  m_running = false;
  endSocket();
  m_next.clear();
  m_error = error;
  m_errorString = text;
  call(onFinished);
}

void HttpGet::endSocket() {
  QTcpSocket *socket = std::exchange(m_socket, nullptr);
  if (!socket) return;
  // Disconnected before the abort, whose signals would otherwise lead back into read. The deletion
  // is put off because one of the socket's own signals may be running.
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
}
