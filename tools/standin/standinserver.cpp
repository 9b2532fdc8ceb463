#include "standinserver.h"

#include "foundation/clock.h"
#include "foundation/cp1252.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>

#include <algorithm>
#include <iterator>

StandinServer::StandinServer(StandinConfig config, QObject *parent)
    : QObject(parent),
      m_config(std::move(config)),
      m_accounts(QDir(m_config.dataDir).filePath(QStringLiteral("accounts.json"))),
      m_hub(m_accounts),
      m_session(m_hub, QDir(m_config.dataDir).filePath(QStringLiteral("motd.html")),
                SessionService::Hooks{
                    [this](StandinClient &c) { m_members.signedOn(c); },
                    [this](StandinClient &c) { signOff(c); },
                    [this](StandinClient &c) {
                      m_rooms.renameMember(c);
                      m_hub.tellWatchers(c, 'u');
                    },
                }),
      m_rooms(m_hub),
      m_members(m_hub),
      m_mail(m_hub),
      m_tables(m_hub, m_config.tables) {
  m_session.install(m_router);
  m_rooms.install(m_router);
  m_members.install(m_router);
  m_mail.install(m_router);
  m_tables.install(m_router);
  connect(&m_listener, &QTcpServer::newConnection, this, &StandinServer::onNewConnection);
  connect(&m_pingTimer, &QTimer::timeout, this, &StandinServer::pingAll);
}

StandinServer::~StandinServer() {
  stop();
}

void StandinServer::setFrameLog(FrameLog::Sink sink) {
  m_log = sink ? std::make_unique<FrameLog>(std::move(sink)) : nullptr;
}

bool StandinServer::start(QString *error) {
  // Password hashes and addresses: for the owner's eyes only, whoever made
  // the folder or the file first.
  QDir().mkpath(m_config.dataDir);
  QFile::setPermissions(m_config.dataDir,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  if (!m_accounts.load(error)) return false;
  QFile::setPermissions(m_accounts.filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  m_listener.setListenBacklogSize(kListenBacklog);
  m_listener.setMaxPendingConnections(kListenBacklog);
  if (!m_listener.listen(QHostAddress::LocalHost, m_config.port)) {
    if (error) *error = m_listener.errorString();
    return false;
  }
  if (m_config.webPort >= 0) {
    m_web = std::make_unique<WebPages>();
    if (!m_web->listen(static_cast<quint16>(m_config.webPort), error)) return false;
    m_session.setAdBanner(m_web->address(QStringLiteral("/ads/")));
  }
  if (m_config.hostile) {
    m_hostile = std::make_unique<HostileService>(m_hub);
    if (!m_hostile->start(error)) return false;
  }
  m_pingTimer.start(qMax(1, m_config.pingIntervalMs));
  return true;
}

void StandinServer::stop() {
  m_pingTimer.stop();
  m_listener.close();
  m_hub.flushAccounts();
  const QList<StandinClient *> clients = m_hub.clients();
  for (StandinClient *c : clients) {
    c->disconnect(this);
    m_hub.remove(c);
    forget(*c);
    delete c;
  }
}

void StandinServer::onNewConnection() {
  while (QTcpSocket *socket = m_listener.nextPendingConnection()) {
    int &from = m_connectionsFrom[socket->peerAddress().toIPv4Address()];
    if (from >= m_config.maxPerAddress) {
      // Closed at once: a refused connection holds no file.
      if (m_log)
        m_log->note(0, QStringLiteral("refused: %1 connections from %2 already")
                           .arg(from)
                           .arg(socket->peerAddress().toString()));
      socket->abort();
      socket->deleteLater();
      continue;
    }
    ++from;
    auto *client = new StandinClient(socket, m_nextId++, m_log.get(), &m_outbox, this);
    connect(client, &StandinClient::packetReceived, this, &StandinServer::onPacket);
    connect(client, &StandinClient::closed, this, &StandinServer::onClosed);
    m_hub.add(client);
    QTimer::singleShot(Clock::interval(kSignOnDeadlineMs), client,
                       [this, client] { signOnDeadline(*client); });
    if (m_log) m_log->note(client->id(), QStringLiteral("connected"));
  }
}

void StandinServer::signOnDeadline(StandinClient &client) {
  if (client.stage == StandinClient::Stage::SignedOn) return;
  if (m_log) m_log->note(client.id(), QStringLiteral("not signed on in time"));
  m_hub.attention(client,
                  QStringLiteral("You did not log in within %1 minutes.").arg(kSignOnDeadlineMs / 60000));
  signOff(client);
  client.closeAfterSending();
}

void StandinServer::onPacket(StandinClient *client, int type, int subtype, QByteArrayView payload) {
  // Unknown pairs, and member messages before sign-on, are dropped.
  if (!withinFloodLimit(*client, msg::Id{type, subtype})) return;
  const QString text = cp1252::toText(payload);
  m_router.route(*client, type, subtype, text);
  if (m_hostile && client->stage == StandinClient::Stage::SignedOn) {
    if (msg::Id{type, subtype} == msg::in::RoomJoin) m_hostile->joined(*client, text);
    if (msg::Id{type, subtype} == msg::in::PmSend) m_hostile->answered(*client, text);
    if (msg::Id{type, subtype} == msg::in::SessionPong) m_hostile->ponged(*client);
  }
}

bool StandinServer::withinFloodLimit(StandinClient &client, msg::Id id) {
  // What reaches other members: lines, private messages and invitations.
  using namespace msg::in;
  static constexpr msg::Id counted[] = {RoomSay, PmSend, TableSay, RoomInvite, TableInvite};
  if (client.stage != StandinClient::Stage::SignedOn ||
      std::find(std::begin(counted), std::end(counted), id) == std::end(counted))
    return true;
  switch (client.flood.take(Clock::now().toMSecsSinceEpoch(), Hub::kFloodLimit)) {
    case FloodGuard::Verdict::Pass:
      return true;
    case FloodGuard::Verdict::Drop:
      if (client.flood.firstDrop())
        m_hub.attention(client, QStringLiteral("You are sending too fast: what you send is dropped until you "
                                               "slow down (%1 at once, then one a second).")
                                    .arg(Hub::kFloodLimit));
      return false;
    case FloodGuard::Verdict::Disconnect:
      if (m_log) m_log->note(client.id(), QStringLiteral("disconnected for flooding"));
      m_hub.attention(client, QStringLiteral("You have been disconnected for flooding."));
      signOff(client);
      client.closeAfterSending();
      return false;
  }
  return false;
}

void StandinServer::onClosed(StandinClient *client) {
  if (m_log) m_log->note(client->id(), QStringLiteral("closed"));
  signOff(*client);
  m_hub.remove(client);
  forget(*client);
  client->deleteLater();
}

void StandinServer::forget(const StandinClient &client) {
  const auto from = m_connectionsFrom.find(client.peerAddress());
  if (from != m_connectionsFrom.end() && --*from <= 0) m_connectionsFrom.erase(from);
}

void StandinServer::signOff(StandinClient &client) {
  const bool wasOn = client.stage == StandinClient::Stage::SignedOn;
  m_hub.setSignedOff(client, StandinClient::Stage::Greeting);
  if (!wasOn) return;
  m_rooms.leaveAll(client);
  m_tables.leaveAll(client);
  m_members.signedOff(client);
}

void StandinServer::pingAll() {
  for (StandinClient *c : m_hub.signedOn()) {
    if (c->missedPongs >= kMaxMissedPongs) {
      if (m_log) m_log->note(c->id(), QStringLiteral("no answer to %1 pings").arg(kMaxMissedPongs));
      signOff(*c);
      c->closeAfterSending();
      continue;
    }
    ++c->missedPongs;
    ++c->pingsSent;
    c->send(msg::out::SessionPing, QStringLiteral("Ping"));
  }
}
