#pragma once

#include "connection/framesplitter.h"
#include "connection/serverpacket.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

// An in-process chat server on 127.0.0.1 for tests: it accepts one client at
// a time, sends frames (whole, cut at any byte, or several in one write),
// records every frame the client sends, answers chosen frames, pings, and
// closes or resets the connection on command.
class ScriptedServer : public QObject {
  Q_OBJECT
 public:
  explicit ScriptedServer(QObject *parent = nullptr);
  ~ScriptedServer() override;

  quint16 port() const { return m_server.serverPort(); }
  bool hasClient() const { return m_client && m_client->state() == QAbstractSocket::ConnectedState; }
  bool waitForClient(int timeoutMs = 5000);
  // Connections accepted so far.
  int connectionCount() const { return m_connections; }
  // The client closed the current connection.
  bool clientClosed() const { return m_clientClosed; }
  // The current connection's descriptor, for a test's own thread to write
  // on (Qt has nothing of its own left to write); -1 without a client.
  qintptr clientDescriptor() const { return m_client ? m_client->socketDescriptor() : -1; }

  static QByteArray frame(int type, int subtype, QByteArrayView payload);

  // Each call is one write to the socket.
  void send(int type, int subtype, QByteArrayView payload);
  void sendRaw(QByteArrayView bytes);
  // The bytes in pieces cut at the given offsets; the event loop runs
  // between pieces so that each arrives on its own.
  void sendInPieces(QByteArrayView bytes, const QList<qsizetype> &cuts);

  // Every frame the client sent, in order, and the raw bytes.
  const QList<ServerPacket> &received() const { return m_received; }
  QByteArray rawReceived() const { return m_raw; }
  int countOf(int type, int subtype) const;
  // Waits for the next frame not yet looked at and checks it; false (with a
  // test failure message) when it does not come or differs.
  bool expectNext(int type, int subtype, QByteArrayView payload, int timeoutMs = 5000);
  bool waitForFrames(int count, int timeoutMs = 5000);
  // Looks past the frames of that pair next in line (the answers to pings,
  // say); how many there were.
  int skipNext(int type, int subtype);
  // Frames the client sent that expectNext() has not looked at.
  qsizetype unreadCount() const { return m_received.size() - m_read; }

  // Calls `answer` for every frame of that pair the client sends.
  void respond(int type, int subtype, std::function<void(const ServerPacket &)> answer);

  // Sends a ping (1/10) every `intervalMs` until stopPinging().
  void startPinging(int intervalMs);
  // Pings as a live server does, six times in each tick of the client's
  // ping watchdog at the clock's present scale: at a hundredth, its five
  // minutes of silence are three seconds a busy machine can spend.
  void keepClientAlive();
  void stopPinging() { m_ping.stop(); }

  // Takes nothing more from the current client, as a server that hangs:
  // what it sends fills the system's buffers, then waits in its own.
  void stopReading();
  void closeClient();  // an orderly close (FIN)
  void resetClient();  // a reset (RST)

 Q_SIGNALS:
  void frameReceived(const ServerPacket &packet);

 private:
  void onData();

  QTcpServer m_server;
  QPointer<QTcpSocket> m_client;
  FrameSplitter m_splitter;
  QList<ServerPacket> m_received;
  qsizetype m_read = 0;
  QByteArray m_raw;
  QTimer m_ping;
  int m_connections = 0;
  bool m_clientClosed = false;
  QList<std::pair<int, std::function<void(const ServerPacket &)>>> m_answers;  // type * 65536 + subtype
};
