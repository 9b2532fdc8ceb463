#include "foundation/netplugin/curlget.h"

#include "foundation/netplugin/callback.h"
#include "foundation/netplugin/curlmulti.h"

#include <QNetworkProxyFactory>
#include <QTimer>

#include <algorithm>
#include <cerrno>

using netplugin::call;

namespace {

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 || status == 308;
}

bool isWeb(const QUrl &url) {
  return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

QString unreadable() {
  return QStringLiteral("The server's answer is not HTTP that can be read");
}

QString proxyRefused(const QString &proxy, long status) {
  return QStringLiteral("The proxy %1 refused the connection (%2)").arg(proxy).arg(status);
}

// The words after the code in a status line ("HTTP/1.1 404 Not Found").
QByteArray reasonOf(QByteArrayView line) {
  const QByteArray text = line.trimmed().toByteArray();
  const qsizetype code = text.indexOf(' ');
  const qsizetype reason = code < 0 ? -1 : text.indexOf(' ', code + 1);
  return reason < 0 ? QByteArray() : text.mid(reason + 1).trimmed();
}

// The content codings whose expansion the reads bound: one layer of
// deflate unpacks at most about a thousandfold. Brotli and zstd unpack a
// gigabyte from a few hundred bytes, so even a kilobyte's read would not.
const QByteArrayList kBounded = {"gzip", "deflate"};

// A coding's name as it is compared: lower-case, x-gzip being gzip.
QByteArray codingName(QByteArrayView text) {
  const QByteArray name = text.trimmed().toByteArray().toLower();
  return name == "x-gzip" ? QByteArray("gzip") : name;
}

// The codings an Accept-Encoding value names that the body may come in,
// "*" standing for every bounded one; those it rules out with "q=0", and
// those whose expansion the reads do not bound, left out.
QByteArrayList codingsNamed(const QByteArray &value) {
  QByteArrayList out;
  for (const QByteArray &item : value.split(',')) {
    const QByteArrayList parts = item.split(';');
    const QByteArray name = codingName(parts.first());
    const bool refused = std::any_of(parts.begin() + 1, parts.end(), [](const QByteArray &p) {
      const QByteArray param = p.trimmed().toLower();
      return param.startsWith("q=") && param.mid(2).toDouble() == 0;
    });
    if (refused) continue;
    if (name == "*")
      out += kBounded;
    else if (kBounded.contains(name))
      out.append(name);
  }
  return out;
}

// A coded answer unpacks up to a thousandfold: reads of a kilobyte (curl's
// least) keep what one read unpacks to about a megabyte.
constexpr long kCodedReadBytes = 1024;

}  // namespace

CurlGet::CurlGet(const HttpRequest &request, bool direct, CurlMulti *multi, QObject *parent)
    : HttpReply(parent),
      m_request(request),
      m_direct(direct),
      m_multi(multi),
      m_easy(curl_easy_init()),
      m_url(request.url) {
  if (m_easy) {
    bool agent = false;
    for (const auto &[name, value] : m_request.headers) {
      m_headers = curl_slist_append(m_headers, QByteArray(name + ": " + value).constData());
      agent = agent || name.compare("User-Agent", Qt::CaseInsensitive) == 0;
      if (name.compare("Accept-Encoding", Qt::CaseInsensitive) == 0)
        m_codings = m_codings.value_or(QByteArrayList()) + codingsNamed(value);
    }
    m_headers = curl_slist_append(m_headers, "Connection: close");
    const long seconds = std::max(1, (m_request.stallMs + 500) / 1000);
    curl_easy_setopt(m_easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(m_easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers);
    if (!agent) curl_easy_setopt(m_easy, CURLOPT_USERAGENT, "Mozilla/5.0");
    // Unless the caller names its own, the codings whose expansion the reads
    // bound are asked for; the body reaches the caller decoded. Curl would
    // undo any other it knows: the head's check refuses them.
    if (!m_codings) m_codings = kBounded;
    curl_easy_setopt(m_easy, CURLOPT_ACCEPT_ENCODING, kBounded.join(", ").constData());
    if (!m_codings->isEmpty()) curl_easy_setopt(m_easy, CURLOPT_BUFFERSIZE, kCodedReadBytes);
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT, seconds);
    curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_TIME, seconds);
    if (m_request.totalMs > 0) curl_easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, long(m_request.totalMs));
    if (m_request.maxBytes >= 0)
      curl_easy_setopt(m_easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_request.maxBytes));
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Other certificate authorities than the system's, named as OpenSSL and the curl tool name them.
    const QByteArray caFile = qgetenv("SSL_CERT_FILE"), caDir = qgetenv("SSL_CERT_DIR");
    if (!caFile.isEmpty()) curl_easy_setopt(m_easy, CURLOPT_CAINFO, caFile.constData());
    if (!caDir.isEmpty()) curl_easy_setopt(m_easy, CURLOPT_CAPATH, caDir.constData());
    // The proxy's answer to CONNECT is no head of the reply.
    curl_easy_setopt(m_easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &CurlGet::onHeader);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &CurlGet::onBody);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_curlError);
  }
  QTimer::singleShot(0, this, [this] { start(); });
}

CurlGet::~CurlGet() {
  stop();
  if (m_easy) curl_easy_cleanup(m_easy);
  curl_slist_free_all(m_headers);
}

bool CurlGet::hasHeader(const QByteArray &name) const {
  curl_header *found = nullptr;
  return m_headDone && curl_easy_header(m_easy, name.constData(), 0, CURLH_HEADER, -1, &found) == CURLHE_OK;
}

qint64 CurlGet::contentLength() const {
  if (!m_headDone) return -1;
  curl_header *coding = nullptr;
  if (curl_easy_header(m_easy, "Content-Encoding", 0, CURLH_HEADER, -1, &coding) == CURLHE_OK &&
      QByteArrayView(coding->value).trimmed().compare("identity", Qt::CaseInsensitive) != 0)
    return -1;
  curl_off_t length = -1;
  curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  return length;
}

// The caller gets the buffer itself, not a copy; once it lets go of it,
// body() fills it again (see there).
QByteArray CurlGet::readAll() {
  m_handedOut = m_body;
  return std::exchange(m_body, {});
}

void CurlGet::abort() {
  finish(Error::Other, QStringLiteral("Operation canceled"));
}

void CurlGet::followRedirect() {
  if (m_running && !m_next.isEmpty() && !m_inMulti) follow();
}

void CurlGet::start() {
  if (!m_running || m_inMulti) return;
  if (!isWeb(m_url)) {
    finish(Error::Other, QStringLiteral("Protocol \"%1\" is unknown").arg(m_url.scheme()));
    return;
  }
  if (m_url.host().isEmpty()) {
    finish(Error::HostNotFound, QStringLiteral("No host in %1").arg(m_url.toDisplayString()));
    return;
  }
  m_headBytes = 0;
  m_atStatusLine = true;
  m_headDone = m_headToTell = false;
  m_status = 0;
  m_reason.clear();
  m_received = m_arrived = 0;
  m_fault = Fault::None;
  m_refusedCoding.clear();
  m_proxyStatus = 0;
  m_turnBytes = 0;
  m_paused = false;
  m_ended = false;
  m_curlError[0] = '\0';
  if (!m_easy || !setProxy()) {
    finish(Error::Other, QStringLiteral("The web library could not start a request"));
    return;
  }
  const QByteArray address = m_url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
  curl_easy_setopt(m_easy, CURLOPT_URL, address.constData());
  if (!m_multi->add(m_easy)) {
    finish(Error::Other, QStringLiteral("The web library could not start a request"));
    return;
  }
  m_inMulti = true;
}

bool CurlGet::setProxy() {
  QNetworkProxy proxy(QNetworkProxy::NoProxy);
  if (!m_direct) {
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(m_url));
    if (!proxies.isEmpty()) proxy = proxies.first();
  }
  QUrl address;
  m_proxyReads = false;
  switch (proxy.type()) {
    case QNetworkProxy::HttpProxy:
    case QNetworkProxy::HttpCachingProxy:
      address.setScheme(QStringLiteral("http"));  // https goes through it in a tunnel
      m_proxyReads = m_url.scheme() == QLatin1String("http");
      break;
    case QNetworkProxy::Socks5Proxy:
      address.setScheme(QStringLiteral("socks5h"));
      break;
    default:
      m_proxy.clear();
      // Not even the one curl would read from the environment.
      return curl_easy_setopt(m_easy, CURLOPT_PROXY, "") == CURLE_OK;
  }
  address.setHost(proxy.hostName());
  address.setPort(proxy.port());
  m_proxy = QStringLiteral("%1:%2").arg(proxy.hostName()).arg(proxy.port());
  const QByteArray user = proxy.user().toUtf8(), password = proxy.password().toUtf8();
  m_proxyCredentials = !user.isEmpty();
  return curl_easy_setopt(m_easy, CURLOPT_PROXY, address.toEncoded().constData()) == CURLE_OK &&
         curl_easy_setopt(m_easy, CURLOPT_PROXYUSERNAME, user.isEmpty() ? nullptr : user.constData()) ==
             CURLE_OK &&
         curl_easy_setopt(m_easy, CURLOPT_PROXYPASSWORD, user.isEmpty() ? nullptr : password.constData()) ==
             CURLE_OK &&
         curl_easy_setopt(m_easy, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC)) == CURLE_OK;
}

size_t CurlGet::onHeader(char *data, size_t size, size_t count, void *self) {
  return static_cast<CurlGet *>(self)->header(data, size * count);
}

size_t CurlGet::onBody(char *data, size_t size, size_t count, void *self) {
  return static_cast<CurlGet *>(self)->body(data, size * count);
}

// Every head of the answer, interim ones and chunk trailers included, counts
// against the bound. A wrong return ends the transfer.
size_t CurlGet::header(const char *data, size_t length) {
  m_headBytes += qsizetype(length);
  if (m_headBytes > kMaxHead) {
    m_fault = Fault::HeadTooLarge;
    return 0;
  }
  if (m_headDone) return length;
  const QByteArrayView line(data, qsizetype(length));
  if (m_atStatusLine) {
    m_atStatusLine = false;
    m_reason = reasonOf(line);
    return length;
  }
  if (line != "\r\n" && line != "\n") return length;
  m_atStatusLine = true;
  long code = 0;
  curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &code);
  if (code < 200) return length;  // an interim head: the real one follows
  if (!lengthsAgree() || !codingsKnown()) {
    m_fault = Fault::Unreadable;
    return 0;
  }
  if (refusedByProxy(code)) {
    m_proxyStatus = code;
    m_fault = Fault::ProxyRefused;
    return 0;
  }
  m_refusedCoding = codingNotAsked();
  if (!m_refusedCoding.isEmpty()) {
    m_fault = Fault::CodingNotAsked;
    return 0;
  }
  m_refusedCoding = codingsStacked();
  if (!m_refusedCoding.isEmpty()) {
    m_fault = Fault::CodingsStacked;
    return 0;
  }
  m_headDone = true;
  m_status = int(code);
  if (m_request.redirects != HttpRequest::Redirects::None && isRedirect(m_status)) {
    curl_header *location = nullptr;
    if (curl_easy_header(m_easy, "Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK) {
      // The answer ends here; its body is not wanted.
      m_next = resolved(location->value);
      m_fault = Fault::Redirect;
      return 0;
    }
  }
  m_headToTell = true;
  queue();
  return length;
}

// Where a Location leads from here, resolved as curl resolves it when it
// follows one; an invalid address when it cannot be.
QUrl CurlGet::resolved(const char *location) const {
  QUrl next;
  char *base = nullptr;
  curl_easy_getinfo(m_easy, CURLINFO_EFFECTIVE_URL, &base);
  CURLU *url = curl_url();
  char *out = nullptr;
  if (url && base && curl_url_set(url, CURLUPART_URL, base, 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_URL, location, CURLU_URLENCODE | CURLU_ALLOW_SPACE) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_URL, &out, 0) == CURLUE_OK)
    next = QUrl::fromEncoded(out, QUrl::StrictMode);
  curl_free(out);
  curl_url_cleanup(url);
  return next;
}

// Two different lengths leave no way to tell where the body ends.
bool CurlGet::lengthsAgree() const {
  curl_header *first = nullptr;
  if (curl_easy_header(m_easy, "Content-Length", 0, CURLH_HEADER, -1, &first) != CURLHE_OK) return true;
  const size_t amount = first->amount;
  const QByteArray length = QByteArray(first->value).trimmed();
  for (size_t i = 1; i < amount; ++i) {
    curl_header *other = nullptr;
    if (curl_easy_header(m_easy, "Content-Length", i, CURLH_HEADER, -1, &other) != CURLHE_OK ||
        QByteArray(other->value).trimmed() != length)
      return false;
  }
  return true;
}

// Curl undoes chunked transfer coding only; with any other the body could
// not be read.
bool CurlGet::codingsKnown() const {
  curl_header *first = nullptr;
  if (curl_easy_header(m_easy, "Transfer-Encoding", 0, CURLH_HEADER, -1, &first) != CURLHE_OK) return true;
  for (size_t i = 0; i < first->amount; ++i) {
    curl_header *h = nullptr;
    if (curl_easy_header(m_easy, "Transfer-Encoding", i, CURLH_HEADER, -1, &h) != CURLHE_OK) return false;
    for (const QByteArray &coding : QByteArray(h->value).split(',')) {
      const QByteArray name = coding.trimmed().toLower();
      if (!name.isEmpty() && name != "chunked" && name != "identity") return false;
    }
  }
  return true;
}

// Whether the proxy, not the server, refused the request for want of the
// right credentials: 407 is the proxy's by definition; a 401 it made
// itself, to credentials it was given, is no answer it passed on, which it
// would have named itself on in a Via header.
bool CurlGet::refusedByProxy(long status) const {
  if (!m_proxyReads) return false;
  if (status == 407) return true;
  curl_header *via = nullptr;
  return status == 401 && m_proxyCredentials &&
         curl_easy_header(m_easy, "Via", 0, CURLH_HEADER, -1, &via) != CURLHE_OK;
}

// The content codings of the answer, in the order they were applied,
// over every Content-Encoding line; identity left out.
QByteArrayList CurlGet::contentCodings() const {
  QByteArrayList out;
  curl_header *first = nullptr;
  if (curl_easy_header(m_easy, "Content-Encoding", 0, CURLH_HEADER, -1, &first) != CURLHE_OK) return out;
  for (size_t i = 0; i < first->amount; ++i) {
    curl_header *h = nullptr;
    if (curl_easy_header(m_easy, "Content-Encoding", i, CURLH_HEADER, -1, &h) != CURLHE_OK) continue;
    for (const QByteArray &coding : QByteArray(h->value).split(',')) {
      const QByteArray name = codingName(coding);
      if (!name.isEmpty() && name != "identity") out.append(name);
    }
  }
  return out;
}

// The first content coding of the answer that the caller did not ask for;
// empty when there is none.
QByteArray CurlGet::codingNotAsked() const {
  for (const QByteArray &name : contentCodings())
    if (!m_codings->contains(name)) return name;
  return {};
}

// The codings of an answer coded more than once, as a list; empty when it
// is coded once at most. Each layer multiplies what a read unpacks to.
QByteArray CurlGet::codingsStacked() const {
  const QByteArrayList codings = contentCodings();
  return codings.size() > 1 ? codings.join(", ") : QByteArray();
}

size_t CurlGet::body(const char *data, size_t length) {
  // Past the bound the transfer ends here: paused, curl would go on
  // unpacking what it read into a buffer of its own.
  if (m_request.maxBytes >= 0 && m_received + qint64(length) > m_request.maxBytes) {
    m_fault = Fault::TooLarge;
    return 0;
  }
  // Curl keeps what is not taken and offers it again once resumed.
  if (m_turnBytes >= kTurnBytes) {
    m_paused = true;
    queue();
    return CURL_WRITEFUNC_PAUSE;
  }
  if (m_body.capacity() == 0) refill();
  m_body.append(data, qsizetype(length));
  m_turnBytes += qint64(length);
  m_received += qint64(length);
  m_arrived += qint64(length);
  queue();
  return length;
}

// Each turn's body goes into the same memory: the buffer last handed out,
// once its taker has let go of it, else one made with room for a turn's
// bytes. Grown from nothing in fresh memory every turn, a download spent
// most of its time copying and faulting pages in.
void CurlGet::refill() {
  if (!m_handedOut.isDetached()) m_handedOut = QByteArray();
  m_body = std::exchange(m_handedOut, {});
  m_body.resize(0);  // keeps its room, as the buffer is not shared
  const qint64 wanted = m_request.maxBytes >= 0 ? std::min(m_request.maxBytes, kTurnRoom) : kTurnRoom;
  if (m_body.capacity() < wanted) m_body.reserve(qsizetype(wanted));
}

void CurlGet::queue() {
  if (m_queued) return;
  m_queued = true;
  m_multi->pending(this);
}

void CurlGet::transferEnded(CURLcode result) {
  m_inMulti = false;
  m_ended = true;
  m_result = result;
  queue();
}

void CurlGet::deliver() {
  m_queued = false;
  m_turnBytes = 0;
  if (!m_running) return;
  if (m_paused && !std::exchange(m_resumeQueued, true)) QTimer::singleShot(0, this, [this] { resume(); });
  if (std::exchange(m_headToTell, false)) {
    call(onMetaData);
    if (!m_running) return;
  }
  if (m_arrived > 0) {
    m_arrived = 0;
    call(onReadyRead);
    if (!m_running) return;
    call(onProgress, m_received, contentLength());
    if (!m_running) return;
  }
  if (std::exchange(m_ended, false)) ended(m_result);
}

// The rest of a paused answer, from a turn of the event loop after the one
// that took the last of it.
void CurlGet::resume() {
  m_resumeQueued = false;
  if (!std::exchange(m_paused, false) || !m_inMulti) return;
  const CURLcode result = curl_easy_pause(m_easy, CURLPAUSE_CONT);
  // What curl held may have passed a bound: the transfer ends here.
  if (result != CURLE_OK) {
    stop();
    ended(result);
  }
}

void CurlGet::ended(CURLcode result) {
  if (m_fault == Fault::None && result == CURLE_FILESIZE_EXCEEDED) m_fault = Fault::TooLarge;
  // Curl's own bound on one header line.
  if (m_fault == Fault::None && result == CURLE_OUT_OF_MEMORY && !m_headDone) m_fault = Fault::HeadTooLarge;
  switch (m_fault) {
    case Fault::HeadTooLarge:
      finish(Error::HeadTooLarge, QStringLiteral("The reply's head is too long"));
      return;
    case Fault::TooLarge:
      finish(Error::TooLarge, QStringLiteral("The reply is too large"));
      return;
    case Fault::Redirect:
      redirected();
      return;
    case Fault::Unreadable:
      finish(Error::Other, unreadable());
      return;
    case Fault::CodingNotAsked:
      finish(Error::Other, QStringLiteral("The server's answer is in a coding that was not asked for (%1)")
                               .arg(QString::fromLatin1(m_refusedCoding.left(40))));
      return;
    case Fault::CodingsStacked:
      finish(Error::Other, QStringLiteral("The server's answer is coded more than once (%1)")
                               .arg(QString::fromLatin1(m_refusedCoding.left(80))));
      return;
    case Fault::ProxyRefused:
      finish(Error::Other, proxyRefused(m_proxy, m_proxyStatus));
      return;
    case Fault::None:
      break;
  }
  long osError = 0, proxyStatus = 0;
  curl_easy_getinfo(m_easy, CURLINFO_OS_ERRNO, &osError);
  curl_easy_getinfo(m_easy, CURLINFO_HTTP_CONNECTCODE, &proxyStatus);
  switch (result) {
    case CURLE_OK:
      if (!m_headDone)
        finish(Error::RemoteClosed, QStringLiteral("Connection closed"));
      else if (m_status >= 400)
        finish(Error::Other, QStringLiteral("Error transferring %1 - server replied: %2")
                                 .arg(m_url.toDisplayString(), QString::fromLatin1(m_reason)));
      else
        finish(Error::None, {});
      return;
    case CURLE_COULDNT_RESOLVE_PROXY:
      finish(Error::HostNotFound, QStringLiteral("Could not connect to the proxy %1").arg(m_proxy));
      return;
    case CURLE_COULDNT_CONNECT: {
      const Error error = osError == ECONNREFUSED ? Error::Refused : Error::Other;
      if (!m_proxy.isEmpty())
        finish(error, QStringLiteral("Could not connect to the proxy %1").arg(m_proxy));
      else
        finish(error, osError == ECONNREFUSED
                          ? QStringLiteral("Connection refused")
                          : QStringLiteral("Could not connect to %1").arg(m_url.authority()));
      return;
    }
    case CURLE_COULDNT_RESOLVE_HOST:
      finish(Error::HostNotFound, QStringLiteral("Host not found"));
      return;
    case CURLE_OPERATION_TIMEDOUT:
      finish(Error::Timeout, QStringLiteral("Timed out"));
      return;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
      finish(Error::RemoteClosed, QStringLiteral("Connection closed"));
      return;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      if (!m_proxy.isEmpty() && proxyStatus >= 300)
        finish(Error::Other, proxyRefused(m_proxy, proxyStatus));
      else if (osError != 0)
        finish(Error::RemoteClosed, QStringLiteral("Connection closed"));
      else
        finish(Error::Other, unreadable());
      return;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_CONTENT_ENCODING:
      finish(Error::Other, unreadable());
      return;
    case CURLE_PEER_FAILED_VERIFICATION:
      finish(Error::Other, QStringLiteral("The server's certificate is not trusted"));
      return;
    case CURLE_SSL_CONNECT_ERROR:
      finish(Error::Other, QStringLiteral("The secure connection could not be set up"));
      return;
    default:
      break;
  }
  finish(Error::Other,
         m_curlError[0] ? QString::fromUtf8(m_curlError) : QString::fromUtf8(curl_easy_strerror(result)));
}

// A redirect the request follows (or asks about).
void CurlGet::redirected() {
  if (m_redirects >= m_request.maxRedirects) {
    finish(Error::Other, QStringLiteral("Too many redirects"));
    return;
  }
  // A caller asked about each redirect judges where it leads; none is
  // followed anywhere but to http and https all the same.
  const bool judged = m_request.redirects == HttpRequest::Redirects::AskEach;
  if (!m_next.isValid() || (!judged && !isWeb(m_next))) {
    finish(Error::Other, QStringLiteral("Redirected to an address that is not a web page"));
    return;
  }
  if (!judged && m_url.scheme() == QLatin1String("https") && m_next.scheme() != QLatin1String("https")) {
    finish(Error::Other, QStringLiteral("Redirected from https to http"));
    return;
  }
  ++m_redirects;
  const QUrl next = m_next;
  call(onRedirected, next);
  if (m_running && !m_next.isEmpty() && m_request.redirects == HttpRequest::Redirects::NoLessSafe) follow();
}

void CurlGet::follow() {
  m_url = std::exchange(m_next, {});
  m_body.clear();
  start();
}

void CurlGet::finish(Error error, const QString &text) {
  if (!m_running) return;
  m_running = false;
  stop();
  m_next.clear();
  m_error = error;
  m_errorString = text;
  call(onFinished);
}

void CurlGet::stop() {
  if (!m_inMulti) return;
  m_inMulti = false;
  m_multi->remove(m_easy);
}
