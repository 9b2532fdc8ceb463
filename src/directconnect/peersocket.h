#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

class NetListener;
class NetSocket;

// The socket of one conversation's direct link: a listener while the member
// requests a link, a connection once it is made. Callers see the socket
// state numbers (SocketState in toolbarlook.h) and the client's error
// numbers (linkerrors.h), never Qt's.
//
// A listener takes a connection only from the partner: the address the
// server reported for it. Connections that arrive before that address is
// known wait until it is; any other address is refused. Each address holds
// one waiting place at most, its newest connection, so however often a
// stranger connects, the partner's place stays; only kMaxWaiting different
// machines connecting first could fill the places, and a newcomer from yet
// another address is then refused.
class PeerSocket : public QObject {
  Q_OBJECT
 public:
  explicit PeerSocket(QObject *parent = nullptr);
  ~PeerSocket() override;

  int state() const;
  // The socket's own port: the listening port, or the local end of a connection.
  int localPort() const;

  // Listens on every IPv4 address at `port` (0: a free port of the
  // system's choice). False, with lastError(), when the port cannot be
  // taken; the socket is then ready for the next try.
  bool listen(qint64 port);
  QString lastError() const { return m_lastError; }
  // The partner's address as the server saw it. Until it is set, connections
  // to the listener wait.
  void setExpectedPeer(const QString &address);
  // Takes the connection announced by connectionRequest() and stops listening.
  bool acceptRequest();

  // Starts connecting and returns at once; the outcome arrives as connected()
  // or socketError(). A host that is not an IPv4 address or a port that is
  // not a number from 1 to 65535 fails with 87; a connect that takes too
  // long with 10060; no network library with 10050.
  void connectTo(const QString &host, const QString &port);
  void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }

  // Ends everything: listener, connection, waiting connections. No events.
  void close();

  // Different addresses that may wait for the partner's address at once.
  static constexpr int kMaxWaiting = 16;
  // The most bytes the link holds for its reader: past them the event loop
  // reads no more from the system until the reader takes some, and a faster
  // partner waits in the system's window instead of in our memory.
  static constexpr qint64 kReadBuffer = 1024 * 1024;

  bool isConnected() const;
  // Connections that arrived before the partner's address was known, one per address.
  int waitingCount() const { return static_cast<int>(m_waiting.size()); }
  qint64 write(QByteArrayView bytes);
  qint64 bytesToWrite() const;
  qint64 bytesAvailable() const;
  QByteArray read(qint64 maxSize);
  // How many bytes have arrived, including those no dataArrived() has
  // announced yet.
  qint64 bytesArrived() const;

 Q_SIGNALS:
  // The partner connected to the listener; acceptRequest() takes it.
  void connectionRequest();
  // A connection from another address was closed unheard.
  void intruderRefused(const QString &address);
  void connected();
  // The peer closed the connection (not raised by close()).
  void peerClosed();
  void socketError(int number, const QString &description);
  void dataArrived();
  void bytesWritten(qint64 bytes);
  // state() or localPort() may have changed.
  void stateChanged();

 private:
  void takeIncoming();
  void judgeWaiting();
  void wire(NetSocket *socket);
  void dropSocket(NetSocket *socket);
  void fail(int number, const QString &description);
  void failLater(int number, const QString &description);
  bool listening() const;

  struct Waiting {
    QPointer<NetSocket> socket;
    QString address;  // in netaddress::normal() form
  };

  NetListener *m_server = nullptr;       // a child, made at the first listen()
  QPointer<NetSocket> m_socket;          // the link: connecting or connected
  QList<Waiting> m_waiting;              // arrived before the partner's address was known, oldest first
  QPointer<NetSocket> m_ready;           // the partner's connection, announced, not yet taken
  std::optional<QString> m_expected;     // in netaddress::normal() form
  QTimer m_connectTimer;
  QTimer m_failLater;
  int m_laterNumber = 0;
  QString m_laterDescription;
  QString m_lastError;
  int m_connectTimeoutMs = 30000;
  bool m_errored = false;
  bool m_peerClosed = false;
};
