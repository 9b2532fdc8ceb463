#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QStringView>
#include <QTcpSocket>

class FloodMeters;

// The one connection to the chat server. Callers see the socket states the
// client reacts to as numbers, and every message goes out through SendPacket.
class ServerLink : public QObject {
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

  explicit ServerLink(QObject *parent = nullptr);

  int state() const;
  void connectTo(const QString &host, quint16 port);
  // Closing on our side raises no close event.
  void close();

  void setFloodMeters(FloodMeters *meters) { m_meters = meters; }
  void setPacketTag(int tag) { m_tag = tag; }
  int packetTag() const { return m_tag; }

  // Frames the payload and hands it to the socket in one piece. Not
  // connected: closes the socket, drops the message and returns false. A
  // send the socket refuses returns false too. Every message but the typing
  // report (subtype 16) counts on the flood meters.
  bool SendPacket(QByteArrayView payload, int type, int subtype);
  bool SendPacket(QStringView text, int type, int subtype);

  QTcpSocket *socket() { return &m_socket; }

 private:
  QTcpSocket m_socket;
  FloodMeters *m_meters = nullptr;
  int m_tag = 20;
  bool m_errored = false;
  bool m_peerClosed = false;
  bool m_closingOurselves = false;
};
