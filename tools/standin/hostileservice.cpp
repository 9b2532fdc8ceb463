#include "hostileservice.h"

#include "foundation/cp1252.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTextStream>

namespace {
constexpr int kStepMs = 2;
}  // namespace

HostileService::HostileService(Hub &hub, QObject *parent) : QObject(parent), m_hub(hub) {
  m_timer.setInterval(kStepMs);
  connect(&m_timer, &QTimer::timeout, this, &HostileService::step);
  connect(&m_trap, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket *socket = m_trap.nextPendingConnection()) {
      ++m_trapHits;
      QTextStream(stdout) << "tavemo-standin hostile: trap fetched (" << m_trapHits << ")" << Qt::endl;
      socket->abort();
      socket->deleteLater();
    }
  });
  connect(&m_peer, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket *socket = m_peer.nextPendingConnection()) {
      socket->setParent(this);
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      socket->write(hostile::peerFiles());
    }
  });
}

bool HostileService::start(QString *error) {
  for (QTcpServer *server : {&m_trap, &m_peer}) {
    if (!server->listen(QHostAddress::LocalHost, 0)) {
      if (error) *error = server->errorString();
      return false;
    }
  }
  return true;
}

void HostileService::joined(StandinClient &client, const QString &payload) {
  const QString key = client.nick.toCaseFolded();
  if (m_started.contains(key)) return;
  const Room *room = m_hub.rooms().find(msg::split(payload, ':', 2).value(0).trimmed());
  if (!room) return;
  m_started.insert(key);
  const QByteArray name = cp1252::toWire(room->name);
  const QByteArray trap = "http://127.0.0.1:" + QByteArray::number(m_trap.serverPort());
  Run run{&client, key, {}, 0};
  // The unsafe content last: the views keep it, past the huge lines.
  run.frames = hostile::strangePairs() + hostile::oversize(name) + hostile::truncations(name) +
               hostile::traversalNames(name) + hostile::unsafeContent(name, trap);
  // 2130706433 is 127.0.0.1.
  run.frames.append(
      {2, 17, QByteArray(hostile::kSender) + ":2130706433:1:" + QByteArray::number(m_peer.serverPort())});
  run.frames.append({2, 7, name + ':' + hostile::kSender + ':' + hostile::kDoneText});
  m_runs.push_back(std::move(run));
  if (!m_timer.isActive()) m_timer.start();
}

void HostileService::answered(StandinClient &client, const QString &payload) {
  if (!payload.startsWith(QLatin1String(hostile::kSender) + u':', Qt::CaseInsensitive)) return;
  const QList<QByteArray> streams = hostile::damagedStreams();
  int &sent = m_damaged[client.nick.toCaseFolded()];
  client.sendRaw(streams.at(sent % streams.size()));
  ++sent;
}

void HostileService::step() {
  for (auto it = m_runs.begin(); it != m_runs.end();) {
    Run &run = *it;
    while (run.client && run.client->connected() && run.next < run.frames.size() &&
           run.client->unsentBytes() < kMaxQueued) {
      const hostile::Frame &f = run.frames.at(run.next++);
      if (const auto frame = BuildServerPacket(f.payload, f.type, f.subtype)) run.client->sendRaw(*frame);
    }
    if (run.next >= run.frames.size()) {
      // Said so that a test waiting for the run's last line can tell a run
      // never sent from a line the client lost.
      QTextStream(stdout) << "tavemo-standin hostile: the run for " << run.key << " was sent" << Qt::endl;
      it = m_runs.erase(it);
    } else if (!run.client || !run.client->connected()) {
      it = m_runs.erase(it);
    } else {
      ++it;
    }
  }
  if (m_runs.empty()) m_timer.stop();
}
