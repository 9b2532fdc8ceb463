/*
 * Implements the program's socket, listener and HTTP client interfaces with Qt's TCP classes and
 * curl. The socket and listener wrappers pass calls straight on and turn Qt's signals into the
 * callbacks their owner has set, with Qt's errors translated on the way. The HTTP client makes one
 * CurlGet per request, and all of them share the client's CurlMulti. What the create functions
 * return belongs to the parent they are given.
 */
#include "foundation/netplugin/qtnetplugin.h"

#include "foundation/netplugin/callback.h"
#include "foundation/netplugin/curlget.h"
#include "foundation/netplugin/curlmulti.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <memory>

namespace {

using netplugin::call;

// Errors without a counterpart, TLS failures among them, become Other; errorString still has Qt's
// text.
NetSocket::Error socketError(QAbstractSocket::SocketError e) {
  switch (e) {
    case QAbstractSocket::ConnectionRefusedError:
      return NetSocket::Error::Refused;
    case QAbstractSocket::RemoteHostClosedError:
      return NetSocket::Error::RemoteClosed;
    case QAbstractSocket::HostNotFoundError:
      return NetSocket::Error::HostNotFound;
    case QAbstractSocket::SocketTimeoutError:
      return NetSocket::Error::Timeout;
    case QAbstractSocket::NetworkError:
      return NetSocket::Error::Network;
    case QAbstractSocket::SocketAddressNotAvailableError:
      return NetSocket::Error::AddressNotAvailable;
    case QAbstractSocket::UnsupportedSocketOperationError:
      return NetSocket::Error::Unsupported;
    default:
      return NetSocket::Error::Other;
  }
}

// Wraps a QTcpSocket, either a new one or one accepted by a listener, and owns it.
class QtNetSocket : public NetSocket {
 public:
  QtNetSocket(QTcpSocket *socket, QObject *parent) : NetSocket(parent), m_socket(socket) {
    // An accepted socket is a child of its QTcpServer. Without this, both the server and m_socket
    // would delete it.
    m_socket->setParent(nullptr);
    connect(m_socket.get(), &QAbstractSocket::connected, this, [this] { call(onConnected); });
    connect(m_socket.get(), &QAbstractSocket::disconnected, this, [this] { call(onDisconnected); });
    connect(m_socket.get(), &QIODevice::readyRead, this, [this] { call(onReadyRead); });
    connect(m_socket.get(), &QIODevice::bytesWritten, this, [this](qint64 n) { call(onBytesWritten, n); });
    // The new state is not passed along; the callback asks state() for it.
    connect(m_socket.get(), &QAbstractSocket::stateChanged, this, [this] { call(onStateChanged); });
    connect(m_socket.get(), &QAbstractSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError e) { call(onError, socketError(e)); });
  }
  ~QtNetSocket() override {
    // Closing it reports to no one: the owner is going.
    m_socket->disconnect(this);
  }

  void connectToHost(const QString &host, quint16 port) override { m_socket->connectToHost(host, port); }
  void disconnectFromHost() override { m_socket->disconnectFromHost(); }
  void abort() override { m_socket->abort(); }
  State state() const override {
    switch (m_socket->state()) {
      case QAbstractSocket::UnconnectedState:
        return State::Unconnected;
      case QAbstractSocket::HostLookupState:
        return State::HostLookup;
      case QAbstractSocket::ConnectingState:
        return State::Connecting;
      case QAbstractSocket::ConnectedState:
        return State::Connected;
      case QAbstractSocket::BoundState:
        return State::Bound;
      case QAbstractSocket::ListeningState:
        return State::Listening;
      case QAbstractSocket::ClosingState:
        return State::Closing;
    }
    // Reached only by a value outside Qt's enumeration.
    return State::Unconnected;
  }
  // Returns how much was taken into Qt's buffer, not how much was sent; bytesToWrite tells what
  // still waits there.
  qint64 write(const char *data, qint64 size) override { return m_socket->write(data, size); }
  qint64 read(char *to, qint64 max) override { return m_socket->read(to, max); }
  QByteArray read(qint64 max) override { return m_socket->read(max); }
  QByteArray readAll() override { return m_socket->readAll(); }
  qint64 bytesAvailable() const override { return m_socket->bytesAvailable(); }
  // Past Qt's buffer, asked of the descriptor without reading it.
  qint64 bytesArrived() const override {
    // With a read buffer limit, Qt stops reading once its buffer is full and the rest stays in the
    // kernel: 100 bytes in Qt and 400 in the kernel make 500. Without a descriptor (-1), or when
    // the ioctl fails, only Qt's own count is returned.
    const int fd = static_cast<int>(m_socket->socketDescriptor());
    int held = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &held) != 0 || held < 0) held = 0;
    return m_socket->bytesAvailable() + held;
  }
  void setReadBufferSize(qint64 bytes) override { m_socket->setReadBufferSize(bytes); }
  qint64 bytesToWrite() const override { return m_socket->bytesToWrite(); }
  QString errorString() const override { return m_socket->errorString(); }
  QString peerAddress() const override {
    QHostAddress address = m_socket->peerAddress();
    bool mapped = false;
    // Also succeeds for an IPv6 address that stands for an IPv4 one, so a peer seen as
    // ::ffff:a.b.c.d is reported as a.b.c.d, the same as over plain IPv4.
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped) address = QHostAddress(v4);
    return address.toString();
  }
  quint16 localPort() const override { return m_socket->localPort(); }

 private:
  std::unique_ptr<QTcpSocket> m_socket;
};

class QtNetListener : public NetListener {
 public:
  explicit QtNetListener(QObject *parent) : NetListener(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, [this] { call(onNewConnection); });
    connect(&m_server, &QTcpServer::acceptError, this,
            [this](QAbstractSocket::SocketError e) { call(onAcceptError, socketError(e)); });
  }
  // m_server is destroyed after this body, when the callbacks must no longer be reached.
  ~QtNetListener() override { m_server.disconnect(this); }

  // Takes IPv4 connections on every interface. With port 0 the system picks a free one, which
  // serverPort then tells.
  bool listen(quint16 port) override { return m_server.listen(QHostAddress::AnyIPv4, port); }
  void close() override { m_server.close(); }
  bool isListening() const override { return m_server.isListening(); }
  quint16 serverPort() const override { return m_server.serverPort(); }
  QString errorString() const override { return m_server.errorString(); }
  bool hasPendingConnections() const override { return m_server.hasPendingConnections(); }
  NetSocket *nextPendingConnection() override {
    QTcpSocket *socket = m_server.nextPendingConnection();
    // The listener is the parent, so an accepted socket goes when the listener does, unless it is
    // deleted or given another parent before. Null means that no connection is waiting.
    return socket ? new QtNetSocket(socket, this) : nullptr;
  }

 private:
  QTcpServer m_server;
};

// The CurlMulti has no QObject parent: the unique_ptr alone owns it, and it does not turn up among
// the children the destructor deletes.
class CurlHttpClient : public HttpClient {
 public:
  CurlHttpClient(bool direct, QObject *parent)
      : HttpClient(parent), m_direct(direct), m_multi(std::make_unique<CurlMulti>(nullptr)) {}
  // Left to QObject's destructor, the replies would go only after the members, and so after
  // m_multi, which they were given as a plain pointer.
  ~CurlHttpClient() override {
    // The replies take their transfers out of the multi handle before it goes.
    qDeleteAll(children());
  }

  HttpReply *get(const HttpRequest &request) override {
    // The reply is a child of this client and cannot outlive it. Whether proxies are passed over
    // is settled per client, not per request.
    return new CurlGet(request, m_direct, m_multi.get(), this);
  }

 private:
  bool m_direct;
  std::unique_ptr<CurlMulti> m_multi;
};

}  // namespace

NetSocket *QtNetPlugin::createSocket(QObject *parent) {
  // The new socket has no parent, as the wrapper becomes its only owner.
  return new QtNetSocket(new QTcpSocket, parent);
}

NetListener *QtNetPlugin::createListener(QObject *parent) {
  return new QtNetListener(parent);
}

HttpClient *QtNetPlugin::createHttpClient(bool direct, QObject *parent) {
  return new CurlHttpClient(direct, parent);
}
