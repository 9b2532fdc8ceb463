/*
 * Plays the server's side of a connection inside the test's own event loop. Bytes from the client
 * go through onData() into the splitter, and each whole frame is recorded, signalled and then
 * handed to the answers registered for its pair. The tests read that record through one cursor,
 * m_read, which expectNext() and skipNext() move forward. The waiting calls turn the event loop,
 * without which nothing would arrive.
 */
#include "support/scriptedserver.h"

#include "connection/keepalive.h"
#include "foundation/clock.h"

#include "support/testhelpers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/socket.h>

ScriptedServer::ScriptedServer(QObject *parent) : QObject(parent) {
  EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0)) << "the scripted server cannot listen";
  connect(&m_server, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket *next = m_server.nextPendingConnection()) {
      // Aborting a connected socket emits disconnected at once, while m_client still names it, and
      // that sets m_clientClosed; hence the flag is cleared only after the switch.
      if (m_client) m_client->abort();
      m_client = next;
      m_clientClosed = false;
      ++m_connections;
      // Half a frame left from the old connection would garble the new one's first frame. The
      // recorded frames and the cursor carry on across connections.
      m_splitter.reset();
      connect(next, &QTcpSocket::readyRead, this, &ScriptedServer::onData);
      connect(next, &QTcpSocket::disconnected, this, [this, next] {
        if (m_client == next) m_clientClosed = true;
      });
    }
  });
  connect(&m_ping, &QTimer::timeout, this, [this] { send(1, 10, ""); });
}

ScriptedServer::~ScriptedServer() {
  if (m_client) m_client->abort();
}

bool ScriptedServer::waitForClient(int timeoutMs) {
  return waitUntil([this] { return hasClient(); }, timeoutMs);
}

QByteArray ScriptedServer::frame(int type, int subtype, QByteArrayView payload) {
  return BuildServerPacket(payload, type, subtype).value_or(QByteArray());
}

void ScriptedServer::send(int type, int subtype, QByteArrayView payload) {
  sendRaw(frame(type, subtype, payload));
}

void ScriptedServer::sendRaw(QByteArrayView bytes) {
  if (!m_client) {
    ADD_FAILURE() << "the scripted server has no client to send to";
    return;
  }
  m_client->write(bytes.data(), bytes.size());
  m_client->flush();
}

void ScriptedServer::sendInPieces(QByteArrayView bytes, const QList<qsizetype> &cuts) {
  qsizetype at = 0;
  QList<qsizetype> ends = cuts;
  ends.append(bytes.size());
  for (qsizetype end : ends) {
    // Ten bytes with cuts 3, 3, 7 go out as 0-3, 3-7 and 7-10: a repeated or backward cut is
    // passed over. No cut may lie beyond the end of the bytes.
    if (end <= at) continue;
    sendRaw(bytes.sliced(at, end - at));
    at = end;
    // Let the piece reach the client and be read before the next is written.
    waitUntil([] { return false; }, 30);
  }
}

void ScriptedServer::onData() {
  if (!m_client) return;
  const QByteArray bytes = m_client->readAll();
  m_raw += bytes;
  m_splitter.append(bytes);
  ServerPacket p;
  while (m_splitter.next(p) == FrameSplitter::Status::Frame) {
    m_received.append(p);
    Q_EMIT frameReceived(p);
    // Type 1, subtype 10 gives 65546, the same sum respond() stores. Every answer with that key
    // runs, in the order registered; an answer must not call respond() itself, as the list is
    // being walked.
    const int key = p.type * 65536 + p.subtype;
    for (const auto &[k, answer] : m_answers) {
      if (k == key) answer(p);
    }
  }
}

int ScriptedServer::countOf(int type, int subtype) const {
  return static_cast<int>(std::count_if(m_received.cbegin(), m_received.cend(), [&](const ServerPacket &p) {
    return p.type == type && p.subtype == subtype;
  }));
}

bool ScriptedServer::waitForFrames(int count, int timeoutMs) {
  return waitUntil([&] { return m_received.size() >= count; }, timeoutMs);
}

bool ScriptedServer::expectNext(int type, int subtype, QByteArrayView payload, int timeoutMs) {
  if (!waitUntil([&] { return m_received.size() > m_read; }, timeoutMs)) {
    ADD_FAILURE() << "no frame " << type << "/" << subtype << " arrived";
    return false;
  }
  // The cursor moves on even when the frame differs, so the next call checks the frame after it.
  const ServerPacket &p = m_received.at(m_read++);
  const bool same = p.type == type && p.subtype == subtype && p.payload == payload;
  if (!same) {
    ADD_FAILURE() << "expected " << type << "/" << subtype << " \"" << payload.toByteArray().toStdString()
                  << "\", got " << p.type << "/" << p.subtype << " \"" << p.payload.toStdString() << "\"";
  }
  return same;
}

// Does not wait: it passes only frames that have already arrived and stops at the first of another
// pair.
int ScriptedServer::skipNext(int type, int subtype) {
  int skipped = 0;
  while (m_read < m_received.size() && m_received.at(m_read).type == type &&
         m_received.at(m_read).subtype == subtype) {
    ++m_read;
    ++skipped;
  }
  return skipped;
}

void ScriptedServer::respond(int type, int subtype, std::function<void(const ServerPacket &)> answer) {
  m_answers.append({type * 65536 + subtype, std::move(answer)});
}

void ScriptedServer::startPinging(int intervalMs) {
  m_ping.start(intervalMs);
}

void ScriptedServer::keepClientAlive() {
  // The interval is worked out once, so a later change of the clock's scale needs another call.
  startPinging(Clock::interval(KeepAlive::kWatchdogMs) / 6);
}

void ScriptedServer::stopReading() {
  if (!m_client) return;
  // onData() would keep emptying the buffer that has to stay full.
  disconnect(m_client, &QTcpSocket::readyRead, this, &ScriptedServer::onData);
  // Qt reads from the system no further once its own buffer holds this much.
  m_client->setReadBufferSize(1);
}

void ScriptedServer::closeClient() {
  m_ping.stop();
  if (m_client) m_client->disconnectFromHost();
}

void ScriptedServer::resetClient() {
  m_ping.stop();
  if (!m_client) return;
  // Linger with a zero timeout makes the close a reset.
  struct linger l {
    1, 0
  };
  ::setsockopt(static_cast<int>(m_client->socketDescriptor()), SOL_SOCKET, SO_LINGER, &l, sizeof l);
  // The linger option has to be set before this, while the descriptor is still open.
  m_client->abort();
}
