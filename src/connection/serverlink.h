#pragma once

#include "connection/sender.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QTimer>

#include <functional>

class FloodMeters;
class NetSocket;

// The one connection to the chat server, as the client sees it: the socket
// states as numbers, the socket's errors as the client's error numbers (see
// linkerrors.h), and every message going out through SendPacket. The event
// handling on top of it is ServerConnection's.
class ServerLink : public QObject, public Sender {
  Q_OBJECT
 public:
  enum State {
    Closed = 0,
    Open = 1,
    Listening = 2,
    ConnectionPending = 3,
    ResolvingHost = 4,
    HostResolved = 5,
    Connecting = 6,
    Connected = 7,
    Closing = 8,  // the peer closed; stays so until close()
    Error = 9,    // an error ended the connection; stays so until close()
  };

  // The most bytes that may wait unsent: a server that stops reading while
  // the client keeps sending ends the connection there (outputStalled())
  // instead of growing the client without bound.
  static constexpr qint64 kMaxUnsentBytes = 8 * 1024 * 1024;
  // The most bytes the socket holds for the reader: past it the rest waits
  // in the system, whose window then holds a faster server back.
  static constexpr qint64 kReadBuffer = 1024 * 1024;

  explicit ServerLink(QObject *parent = nullptr);

  int state() const;
  // Starts connecting and returns at once; the outcome arrives as
  // connected() or socketError(). A host text that cannot be an address
  // fails with error 87; an attempt that takes too long with 10060; no
  // network library with 10050.
  void connectTo(const QString &host, quint16 port);
  // Closing on our side raises no event.
  void close();

  // Changes with every connectTo() and close(), and when the output stalls,
  // so a reader can tell that the connection it was reading has gone.
  quint64 attempt() const { return m_attempt; }
  QString remoteHost() const { return m_host; }
  quint16 remotePort() const { return m_port; }
  void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }

  void setFloodMeters(FloodMeters *meters) { m_meters = meters; }
  void setPacketTag(int tag) { m_tag = tag; }
  int packetTag() const { return m_tag; }

  // Frames the payload and hands it to the socket in one piece. Not
  // connected: drops the message and returns false, and closes a connection
  // whose end was told (never an attempt still under way). A
  // send the socket refuses returns false too, and so does one that would
  // leave more than kMaxUnsentBytes waiting: that one ends the connection.
  // Every message but the typing report (subtype 16) counts on the flood
  // meters.
  bool SendPacket(const OutMessage &message) override;
  // Unframed bytes, for the proxy request.
  bool sendRaw(QByteArrayView bytes);
  // Everything received and not yet taken.
  QByteArray takeAll();
  // The same without a buffer of its own: how much there is, and up to
  // `max` bytes of it copied to `to` (the count, or -1).
  qint64 bytesAvailable() const;
  qint64 read(char *to, qint64 max);

  // While the reader has frames of this connection still to take (it reads
  // a burst over several turns), the end the peer or the network gives the
  // connection waits: the link stays Connected, and peerClosed() or
  // socketError() come when the reader has caught up.
  void readerBehind() { m_readerBehind = true; }
  void readerCaughtUp();

  // Null until the first connectTo().
  NetSocket *socket() { return m_socket; }

 Q_SIGNALS:
  void connected();
  void dataArrived();
  // The peer closed the connection (not raised by close()).
  void peerClosed();
  void socketError(int number, const QString &description);
  // A send would have left more than kMaxUnsentBytes waiting: what waited
  // was dropped with the connection. Raised from the event loop, not inside
  // the send; the state stays Error until close().
  void outputStalled();
  // state() may have changed: the socket moved, failed, or was closed.
  void stateChanged();

 private:
  void fail(int number, const QString &description);
  // Runs `end` now, or once the reader has caught up.
  void endWhenRead(std::function<void()> end);
  // Fails with `number` on the next turn of the event loop, as a socket would.
  void failLater(int number, const QString &description);
  bool makeSocket();
  // Hands `bytes` to the socket, or ends the connection when they would
  // pass kMaxUnsentBytes.
  bool write(QByteArrayView bytes);
  void stall();

  NetSocket *m_socket = nullptr;  // a child, made at the first connectTo()
  QTimer m_connectTimer;
  QTimer m_failLater;
  QTimer m_stallNotice;
  int m_laterNumber = 0;
  QString m_laterDescription;
  FloodMeters *m_meters = nullptr;
  QString m_host;
  quint16 m_port = 0;
  quint64 m_attempt = 0;
  int m_connectTimeoutMs = 30000;
  int m_tag = 20;
  bool m_errored = false;
  bool m_stalled = false;
  bool m_peerClosed = false;
  bool m_closingOurselves = false;
  bool m_readerBehind = false;
  std::function<void()> m_heldEnd;
};
