/*
 * Runs the chat server's connection life cycle, from the listening socket to the last goodbye.
 * Sockets are taken in small batches, checked against two limits on connections not yet signed on,
 * and wrapped in clients that report back through packetReceived and closed. Each frame passes the
 * flood check and the configured delays before the router hands it to the services, which share
 * one hub. Deadlines, missed pings and floods all end a member the same way: an optional notice,
 * then signOff(), then closeAfterSending(), in that order because a closing client sends nothing
 * more.
 */
#include "standinserver.h"

#include "foundation/clock.h"
#include "foundation/cp1252.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iterator>

namespace {

// A quarter of the soft limit on open files, kept between 1 and `most`: with 8192 as `most`, a
// limit of 1024 gives 256 and one of 100000 gives 8192, not 25000. An unlimited or unreadable
// setting gives `most`.
int newcomerBound(int most) {
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return most;
  return int(std::clamp<rlim_t>(files.rlim_cur / 4, 1, rlim_t(most)));
}

// Whole minutes, rounded down: 60000 gives "a minute" and 600000 gives "10 minutes".
QString minutes(int ms) {
  const int n = ms / 60000;
  return n == 1 ? QStringLiteral("a minute") : QStringLiteral("%1 minutes").arg(n);
}

}  // namespace

void UnbufferedListener::incomingConnection(qintptr descriptor) {
  // As Qt's own does: one that fails is let go as it is taken.
  auto *socket = new QTcpSocket(this);
  socket->setSocketDescriptor(descriptor, QAbstractSocket::ConnectedState,
                              QIODevice::ReadWrite | QIODevice::Unbuffered);
  // An override has to queue the socket itself, or nextPendingConnection() would never return it.
  addPendingConnection(socket);
}

// Members are built in the order the header declares them: the accounts before the hub, the hub
// before the services that keep it. The hooks reach m_rooms, m_members and m_newcomers, which are
// built after m_session, so none may be called until construction is over.
StandinServer::StandinServer(StandinConfig config, QObject *parent)
    : QObject(parent),
      m_config(std::move(config)),
      m_accounts(QDir(m_config.dataDir).filePath(QStringLiteral("accounts.json"))),
      m_hub(m_accounts),
      m_session(m_hub, QDir(m_config.dataDir).filePath(QStringLiteral("motd.html")),
                SessionService::Hooks{
                    [this](StandinClient &c) {
                      // From here on the connection no longer counts against the newcomer limits
                      // and cannot be closed to make room for another.
                      m_newcomers.remove(c);
                      m_members.signedOn(c);
                    },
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
  m_admitTimer.setSingleShot(true);
  connect(&m_admitTimer, &QTimer::timeout, this, &StandinServer::admitWaiting);
  connect(&m_pingTimer, &QTimer::timeout, this, &StandinServer::pingAll);
}

// Clients are children of this object, so QObject would delete them only after the hub, log and
// outbox they use are gone. Stopping here deletes them while those still exist.
StandinServer::~StandinServer() {
  stop();
}

// An empty sink turns logging off. A client keeps the plain pointer it was given when admitted, so
// the log has to be set before connections come in and must outlive them.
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
  // Past this many accepted and not yet taken, Qt stops accepting until
  // the next batch is taken.
  m_listener.setMaxPendingConnections(kAcceptBatch);
  m_maxNewcomers = newcomerBound(kMaxNewcomers);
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
  // At least 1 ms, because a timer with interval 0 would fire on every turn of the event loop.
  m_pingTimer.start(qMax(1, m_config.pingIntervalMs));
  return true;
}

void StandinServer::stop() {
  m_pingTimer.stop();
  m_admitTimer.stop();
  m_listener.close();
  m_hub.flushAccounts();
  // A copy of the list, since the loop removes clients from the hub as it goes.
  const QList<StandinClient *> clients = m_hub.clients();
  for (StandinClient *c : clients) {
    // Cuts the link to onClosed() first, so that a client deleted here cannot be handled a second
    // time. No signOff() runs either: nobody is left to be told.
    c->disconnect(this);
    m_hub.remove(c);
    m_newcomers.remove(*c);
    delete c;
  }
}

// Qt accepts up to a batch while this turn goes on; they are taken in the
// next one, which lets Qt accept the next batch.
void StandinServer::onNewConnection() {
  // Several connections announced in one turn share a single zero-delay timer, and so a single
  // batch.
  if (!m_admitTimer.isActive()) m_admitTimer.start(0);
}

void StandinServer::admitWaiting() {
  for (int i = 0; i < kAcceptBatch; ++i) {
    QTcpSocket *socket = m_listener.nextPendingConnection();
    if (!socket) return;
    admit(socket);
  }
}

void StandinServer::admit(QTcpSocket *socket) {
  if (socket->state() != QAbstractSocket::ConnectedState) {
    // Gone before it was let in: nobody waits for anything it said.
    socket->deleteLater();
    return;
  }
  if (!makeRoom(socket->peerAddress().toIPv4Address())) {
    // Closed at once: a refused connection holds no file.
    if (m_log)
      m_log->note(0, QStringLiteral("refused: every connection from %1 not signed on is logging in")
                         .arg(socket->peerAddress().toString()));
    socket->abort();
    socket->deleteLater();
    return;
  }
  // The client becomes the socket's parent and so its owner. Ids start at 1, which leaves 0 in the
  // log for connections refused before they had one.
  auto *client = new StandinClient(socket, m_nextId++, m_log.get(), &m_outbox, this);
  connect(client, &StandinClient::packetReceived, this, &StandinServer::onPacket);
  connect(client, &StandinClient::closed, this, &StandinServer::onClosed);
  m_hub.add(client);
  m_newcomers.add(*client);
  // With the client as context, the timer dies with it and the captured pointer cannot outlive it.
  // The wait is scaled by the clock, while the unscaled time is passed on for the notice.
  QTimer::singleShot(Clock::interval(kSignOnDeadlineMs), client,
                     [this, client] { signOnDeadline(*client, kSignOnDeadlineMs); });
  if (m_log) m_log->note(client->id(), QStringLiteral("connected"));
}

// Checks the address's own limit first, then the total. abort() reports the closing before it
// returns, and onClosed() takes the client off m_newcomers, so the second check already counts the
// place the first one freed. With 256 allowed per address, the 257th connection closes the oldest
// of that address.
bool StandinServer::makeRoom(quint32 address) {
  const auto closeOldest = [this](StandinClient *oldest) {
    if (!oldest) return false;
    // At once: its file is what the newcomer needs.
    oldest->abort(QStringLiteral("closed to make room: not signed on"));
    return true;
  };
  if (m_newcomers.countFrom(address) >= m_config.maxPerAddress &&
      !closeOldest(m_newcomers.oldestFrom(address)))
    return false;
  return m_newcomers.count() < m_maxNewcomers || closeOldest(m_newcomers.oldest());
}

// Either closes the connection or sets a timer to look again. `afterMs` is the nominal limit, not
// the time really spent: rechecks pass it on unchanged, so the notice names the limit that
// applied.
void StandinServer::signOnDeadline(StandinClient &client, int afterMs) {
  if (client.stage == StandinClient::Stage::SignedOn) return;
  // Its login came in time and waits for a worker, or is being checked, or
  // what it sent behind the login waits to be taken: a crowd's last member
  // is not turned away for the server's own pace.
  if ((client.stage == StandinClient::Stage::Greeting && client.paused()) || client.framesWaiting()) {
    QTimer::singleShot(Clock::interval(kRecheckMs), &client,
                       [this, &client, afterMs] { signOnDeadline(client, afterMs); });
    return;
  }
  // Once the password has been taken it has a while to answer the banner,
  // even when the check answered at the deadline's own turn and the answer
  // already sent waits behind it.
  if (client.stage == StandinClient::Stage::LoggedIn) {
    // What is left is already in scaled time, so it goes to the timer as it is: 10000 ms allowed
    // and 4000 spent gives 6000 more.
    if (const qint64 left = Clock::interval(kBannerAnswerMs) - client.loggedInFor.elapsed(); left > 0) {
      QTimer::singleShot(std::chrono::milliseconds(left), &client,
                         [this, &client, afterMs] { signOnDeadline(client, afterMs); });
      return;
    }
  }
  // Extends once only: 600000 - 60000 gives 540000 ms more, and the next call arrives with the
  // full 600000 and falls through to the closing.
  if (client.signingUp && afterMs < kSignUpDeadlineMs) {
    QTimer::singleShot(Clock::interval(kSignUpDeadlineMs - afterMs), &client,
                       [this, &client] { signOnDeadline(client, kSignUpDeadlineMs); });
    return;
  }
  if (m_log) m_log->note(client.id(), QStringLiteral("not signed on in time"));
  m_hub.attention(client, QStringLiteral("You did not log in within %1.").arg(minutes(afterMs)));
  signOff(client);
  client.closeAfterSending();
}

void StandinServer::onPacket(StandinClient *client, int type, int subtype, QByteArrayView payload) {
  // Unknown pairs, and member messages before sign-on, are dropped.
  if (!withinFloodLimit(*client, msg::Id{type, subtype})) return;
  const QString text = cp1252::toText(payload);
  const msg::Id id{type, subtype};
  if (!m_config.unanswered.isEmpty() && leftUnanswered(*client, id, text)) return;
  if (m_config.joinDelayMs > 0 && (id == msg::in::RoomJoin || id == msg::in::TableJoin)) {
    // The payload view is valid only during this call, so the timer keeps the decoded text. The
    // stage is looked at again because the member may have signed off during the delay.
    QTimer::singleShot(m_config.joinDelayMs, client, [this, client, type, subtype, text] {
      if (client->stage == StandinClient::Stage::SignedOn) m_router.route(*client, type, subtype, text);
    });
    return;
  }
  m_router.route(*client, type, subtype, text);
  // Routing may have changed the stage, so it is read afresh. The client itself still exists even
  // if it closed meanwhile, as onClosed() only schedules its deletion.
  if (m_hostile && client->stage == StandinClient::Stage::SignedOn) {
    if (msg::Id{type, subtype} == msg::in::RoomJoin) m_hostile->joined(*client, text);
    if (msg::Id{type, subtype} == msg::in::PmSend) m_hostile->answered(*client, text);
    if (msg::Id{type, subtype} == msg::in::SessionPong) m_hostile->ponged(*client);
  }
}

void StandinServer::cutMidFrame() {
  const std::optional<StandinClient::Frame> whole = StandinClient::frame(
      msg::out::RoomText, QStringLiteral("Lobby:**ChanHost:this line is cut in the middle by a crash"));
  // Half the frame and 4 bytes more, so 80 bytes would give 44: enough to begin a frame, too few
  // to finish it.
  const QByteArray half = whole ? whole->bytes.left(whole->bytes.size() / 2 + 4) : QByteArray();
  for (StandinClient *client : m_hub.clients())
    if (client->stage == StandinClient::Stage::SignedOn && !half.isEmpty()) client->writeThrough(half, 2000);
  ::kill(::getpid(), SIGKILL);
  // Reached only if the signal could not be sent; it keeps the promise not to return.
  std::abort();
}

// Builds the key the configuration uses from the first field of the message: nick "Ann" joining "
// Lobby" gives "ann:lobby". Rooms end that field with a colon, tables with msg::kField.
bool StandinServer::leftUnanswered(StandinClient &client, msg::Id id, const QString &text) {
  QString place;
  if (id == msg::in::RoomJoin || id == msg::in::RoomCreate)
    place = msg::split(text, ':', 2).value(0);
  else if (id == msg::in::TableJoin || id == msg::in::TableCreate)
    place = msg::split(text, msg::kField, 2).value(0);
  else
    return false;
  if (!m_config.unanswered.contains((client.nick + u':' + place.trimmed()).toCaseFolded())) return false;
  if (m_log) m_log->note(client.id(), QStringLiteral("left unanswered"));
  return true;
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
      // The notice goes out on the first drop only, so a flood is not answered line by line.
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

// Emitted from inside the client's own methods, which still run afterwards, hence deleteLater()
// and not delete.
void StandinServer::onClosed(StandinClient *client) {
  if (m_log) m_log->note(client->id(), QStringLiteral("closed"));
  signOff(*client);
  m_hub.remove(client);
  m_newcomers.remove(*client);
  client->deleteLater();
}

// May be called more than once for a client, as closing after a sign-off leads back here through
// onClosed(). The old stage is read before the hub is given the new one, and rooms, tables and
// members are told only if the client was signed on.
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
    // With 5 misses allowed, five rounds send pings that stay unanswered and the sixth ends the
    // link instead of sending another.
    if (c->missedPongs >= m_config.pingMisses) {
      if (m_log) m_log->note(c->id(), QStringLiteral("no answer to %1 pings").arg(m_config.pingMisses));
      signOff(*c);
      c->closeAfterSending();
      continue;
    }
    ++c->missedPongs;
    ++c->pingsSent;
    c->send(msg::out::SessionPing, QStringLiteral("Ping"));
  }
}
