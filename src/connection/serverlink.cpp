#include "connection/serverlink.h"

#include "connection/floodmeters.h"
#include "connection/serverpacket.h"
#include "foundation/cp1252.h"

namespace {
constexpr int kTypingSubtype = 16;
}

ServerLink::ServerLink(QObject *parent) : QObject(parent) {
  connect(&m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
    // The peer closing is a close, not an error.
    if (e != QAbstractSocket::RemoteHostClosedError) m_errored = true;
  });
  connect(&m_socket, &QAbstractSocket::disconnected, this, [this] {
    if (!m_closingOurselves) m_peerClosed = true;
  });
}

int ServerLink::state() const {
  switch (m_socket.state()) {
    case QAbstractSocket::UnconnectedState:
      if (m_errored) return Error;
      return m_peerClosed ? Closing : Closed;
    case QAbstractSocket::HostLookupState: return ResolvingHost;
    case QAbstractSocket::ConnectingState: return Connecting;
    case QAbstractSocket::ConnectedState: return m_peerClosed ? Closing : Connected;
    case QAbstractSocket::BoundState: return Open;
    case QAbstractSocket::ListeningState: return Listening;
    case QAbstractSocket::ClosingState: return Closing;
  }
  return Closed;
}

void ServerLink::connectTo(const QString &host, quint16 port) {
  close();
  m_socket.connectToHost(host, port);
}

void ServerLink::close() {
  m_closingOurselves = true;
  m_socket.abort();
  m_closingOurselves = false;
  m_errored = false;
  m_peerClosed = false;
}

bool ServerLink::SendPacket(QByteArrayView payload, int type, int subtype) {
  if (state() != Connected) {
    close();
    return false;
  }
  const auto frame = BuildServerPacket(payload, type, subtype, m_tag);
  if (!frame) return false;
  if (m_socket.write(*frame) != frame->size()) return false;
  if (subtype != kTypingSubtype && m_meters) m_meters->BumpFloodMeters();
  return true;
}

bool ServerLink::SendPacket(QStringView text, int type, int subtype) {
  return SendPacket(cp1252::toWire(text), type, subtype);
}
