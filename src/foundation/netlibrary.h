#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <utility>

// The program's TCP connections and web requests, behind the network library
// (libtavemonet.so) that the program loads at its first connection or web
// request instead of linking Qt Network and libcurl, so that starting the
// program maps neither. Only these classes and Qt's core types cross the library's
// edge. Events arrive through the callbacks, on the event loop; a callback
// may replace or clear any callback, its own included, and may deleteLater()
// the object, but never delete it.

// One TCP connection.
class NetSocket : public QObject {
 public:
  enum class State { Unconnected, HostLookup, Connecting, Connected, Bound, Listening, Closing };
  enum class Error {
    Refused,
    RemoteClosed,  // the peer closed or reset the connection
    HostNotFound,
    Timeout,
    Network,
    AddressNotAvailable,
    Unsupported,
    Other,
  };

  using QObject::QObject;

  virtual void connectToHost(const QString &host, quint16 port) = 0;
  virtual void disconnectFromHost() = 0;
  virtual void abort() = 0;
  virtual State state() const = 0;
  virtual qint64 write(const char *data, qint64 size) = 0;
  virtual qint64 read(char *to, qint64 max) = 0;
  virtual QByteArray read(qint64 max) = 0;
  virtual QByteArray readAll() = 0;
  virtual qint64 bytesAvailable() const = 0;
  // How many bytes have arrived: those bytesAvailable() counts, then those
  // the system has received that the event loop has not read yet.
  virtual qint64 bytesArrived() const = 0;
  // The most bytes held for reading (0: no bound). Past it the event loop
  // reads no more from the system until the holder reads, so a sender
  // faster than its reader waits in the system's window, not in memory.
  virtual void setReadBufferSize(qint64 bytes) = 0;
  virtual qint64 bytesToWrite() const = 0;
  virtual QString errorString() const = 0;
  // The other end's address as text; an IPv4 address mapped into IPv6 as
  // plain IPv4.
  virtual QString peerAddress() const = 0;
  virtual quint16 localPort() const = 0;

  void clearCallbacks() {
    onConnected = nullptr;
    onDisconnected = nullptr;
    onReadyRead = nullptr;
    onBytesWritten = nullptr;
    onStateChanged = nullptr;
    onError = nullptr;
  }

  std::function<void()> onConnected;
  std::function<void()> onDisconnected;
  std::function<void()> onReadyRead;
  std::function<void(qint64)> onBytesWritten;
  std::function<void()> onStateChanged;
  std::function<void(Error)> onError;
};

// A listening socket on every IPv4 address.
class NetListener : public QObject {
 public:
  using QObject::QObject;

  // `port` 0: a free port of the system's choice.
  virtual bool listen(quint16 port) = 0;
  virtual void close() = 0;
  virtual bool isListening() const = 0;
  virtual quint16 serverPort() const = 0;
  virtual QString errorString() const = 0;
  virtual bool hasPendingConnections() const = 0;
  // The next waiting connection, a child of the listener; null when none.
  virtual NetSocket *nextPendingConnection() = 0;

  std::function<void()> onNewConnection;
  std::function<void(NetSocket::Error)> onAcceptError;
};

struct HttpRequest {
  enum class Redirects {
    None,        // a redirect is the answer
    NoLessSafe,  // followed, but never from https to http
    AskEach,     // each waits for followRedirect() after onRedirected; the caller judges where it leads
  };
  QUrl url;
  Redirects redirects = Redirects::None;
  int maxRedirects = 0;
  QList<std::pair<QByteArray, QByteArray>> headers;
  // The most body bytes the caller takes, as it gets them (decoded); the
  // request fails with TooLarge past it, or as soon as the answer announces
  // more. -1: no bound.
  qint64 maxBytes = -1;
  // How long connecting may take and the answer may stay silent (less than
  // a byte a second) before the request fails with Timeout, in milliseconds
  // as the caller's clock runs them; counted in whole seconds, at least one.
  int stallMs = 20000;
  // The longest the whole request may take before it fails with Timeout, in
  // milliseconds as the caller's clock runs them; 0: no limit.
  int totalMs = 0;
};

// One GET under way or ended.
class HttpReply : public QObject {
 public:
  enum class Error {
    None,
    Refused,
    HostNotFound,
    RemoteClosed,
    Timeout,
    Other,
    HeadTooLarge,  // the answer's header lines passed kMaxHead bytes
    TooLarge,      // the body passed the request's maxBytes
  };
  // The most header (status line, header lines, chunk trailers) an answer may
  // have; the request fails with HeadTooLarge past it.
  static constexpr qsizetype kMaxHead = 64 * 1024;

  using QObject::QObject;

  // Where the reply comes from, after the redirects followed.
  virtual QUrl url() const = 0;
  // The HTTP status; 0 while no whole head has arrived.
  virtual int status() const = 0;
  virtual QByteArray reasonPhrase() const = 0;
  virtual bool hasHeader(const QByteArray &name) const = 0;
  // The Content-Length, or -1 when the answer gave none or its body is
  // decoded from a content coding (the length then counts other bytes).
  virtual qint64 contentLength() const = 0;
  virtual QByteArray readAll() = 0;
  virtual bool isRunning() const = 0;
  // Ends a running request; onFinished is called before it returns.
  virtual void abort() = 0;
  // For Redirects::AskEach: follow the redirect just reported.
  virtual void followRedirect() = 0;
  virtual Error error() const = 0;
  virtual QString errorString() const = 0;

  void clearCallbacks() {
    onMetaData = nullptr;
    onReadyRead = nullptr;
    onFinished = nullptr;
    onRedirected = nullptr;
    onProgress = nullptr;
  }

  std::function<void()> onMetaData;
  std::function<void()> onReadyRead;
  std::function<void()> onFinished;
  std::function<void(const QUrl &)> onRedirected;
  std::function<void(qint64 received, qint64 total)> onProgress;
};

// Makes web requests; each reply is a child of the client.
class HttpClient : public QObject {
 public:
  using QObject::QObject;
  virtual HttpReply *get(const HttpRequest &request) = 0;
};

#define TAVEMO_NET_FACTORY_IID "org.tavemo.Net/1.4"

class NetFactory {
 public:
  virtual ~NetFactory() = default;
  virtual NetSocket *createSocket(QObject *parent) = 0;
  virtual NetListener *createListener(QObject *parent) = 0;
  // `direct`: no proxy, whatever the system's settings say.
  virtual HttpClient *createHttpClient(bool direct, QObject *parent) = 0;
};

Q_DECLARE_INTERFACE(NetFactory, TAVEMO_NET_FACTORY_IID)

namespace netlibrary {

// The network library, loaded at the first call (from TAVEMO_PLUGIN_PATH
// when set, else beside the program) and kept for the rest of the run; null
// with `error` set when it cannot be loaded.
NetFactory *factory(QString *error);

}  // namespace netlibrary
