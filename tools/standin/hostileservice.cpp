/*
 * Builds one queue of prepared frames per member nick and drains it from a shared timer, so a slow
 * client holds back its own run and not the others. joined() fills the queue, step() sends from it
 * until a timed frame makes it wait, and ponged() or the time limit in step() ends the wait
 * through reportPong(). answered() works apart from the queue, keeping a count per nick. start()
 * has to succeed before the first joined(), because the ports of both listeners are written into
 * the frames there.
 */
#include "hostileservice.h"

#include "foundation/cp1252.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTextStream>

#include <chrono>

namespace {
// A delivery is noticed on a tick, so the measured start of an answer can lag by about this much.
constexpr int kStepMs = 2;

qint64 monotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

HostileService::HostileService(Hub &hub, QObject *parent) : QObject(parent), m_hub(hub) {
  m_timer.setInterval(kStepMs);
  connect(&m_timer, &QTimer::timeout, this, &HostileService::step);
  connect(&m_trap, &QTcpServer::newConnection, this, [this] {
    // Takes every connection waiting, until null. A hit counts on connecting, before any request
    // is read.
    while (QTcpSocket *socket = m_trap.nextPendingConnection()) {
      ++m_trapHits;
      QTextStream(stdout) << "tavemo-standin hostile: trap fetched (" << m_trapHits << ")" << Qt::endl;
      socket->abort();
      socket->deleteLater();
    }
  });
  connect(&m_peer, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket *socket = m_peer.nextPendingConnection()) {
      // The socket would otherwise belong to the listener. It is freed once the connection ends,
      // which this side does not start.
      socket->setParent(this);
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      socket->write(hostile::peerFiles());
    }
  });
}

// Port 0 lets the system pick free ports, which joined() reads back later.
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
  // Marked only once the room is found, so a join naming an unknown room leaves the nick free to
  // start a run later.
  m_started.insert(key);
  const QByteArray name = cp1252::toWire(room->name);
  const QByteArray trap = "http://127.0.0.1:" + QByteArray::number(m_trap.serverPort());
  Run run;
  run.client = &client;
  run.key = key;
  // The unsafe content last: the views keep it, past the huge lines.
  const QList<hostile::Frame> longLists = hostile::longLists(name);
  run.frames = hostile::strangePairs() + longLists + hostile::oversize(name) + hostile::truncations(name) +
               hostile::traversalNames(name) + hostile::unsafeContent(name, trap);
  QTextStream(stdout) << "tavemo-standin hostile: " << longLists.size() << " timed cases for " << key
                      << Qt::endl;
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
  // A new nick starts at 0. The count belongs to the nick and not the connection, so it carries on
  // after a reconnect: with two streams, the messages get 0, 1, 0 and so on.
  int &sent = m_damaged[client.nick.toCaseFolded()];
  client.sendRaw(streams.at(sent % streams.size()));
  ++sent;
}

// Pings are matched by count: a run awaiting ping 5 goes on once pongsReceived is 5 or more, so
// the caller must count the pong first.
void HostileService::ponged(StandinClient &client) {
  for (Run &run : m_runs)
    if (run.client == &client && run.awaitedPing > 0 && client.pongsReceived >= run.awaitedPing)
      reportPong(run, true);
}

void HostileService::reportPong(Run &run, bool answered) {
  QTextStream out(stdout);
  out << "tavemo-standin hostile: ";
  if (answered)
    // The span on the machine's monotonic clock too, which a test on the
    // same machine reads, to tell how much of it the client had to itself.
    out << "pong after " << (run.delivered.isValid() ? run.delivered.elapsed() : 0) << " ms for "
        << run.timedCase << " (" << run.pingSent.elapsed() << " ms after it was sent; monotonic "
        << (run.delivered.isValid() ? run.deliveredAtMs : monotonicMs()) << " to " << monotonicMs() << " ms)";
  else
    out << "no pong in " << kPongWaitMs << " ms for " << run.timedCase;
  out << Qt::endl;
  // Zero lets step() send again. This happens after a timeout too, so the rest period follows
  // either outcome.
  run.awaitedPing = 0;
  run.delivered.invalidate();
  run.answered.start();
}

void HostileService::step() {
  for (auto it = m_runs.begin(); it != m_runs.end();) {
    Run &run = *it;
    // An empty send buffer stands for delivery. If the pong comes before a tick sees that,
    // reportPong() gives 0 ms.
    if (run.awaitedPing > 0 && !run.delivered.isValid() && run.client && run.client->unsentBytes() == 0) {
      run.delivered.start();
      run.deliveredAtMs = monotonicMs();
    }
    if (run.awaitedPing > 0 && run.pingSent.elapsed() > kPongWaitMs) reportPong(run, false);
    const bool resting = run.answered.isValid() && run.answered.elapsed() < kRestMs;
    // The backlog is checked before each frame, so one large frame may exceed the limit, and the
    // next then waits until it has drained below.
    while (run.client && run.client->connected() && run.awaitedPing == 0 && !resting &&
           run.next < run.frames.size() && run.client->unsentBytes() < kMaxQueued) {
      // Advances before building, so a frame that cannot be built is skipped, along with its ping,
      // and not tried again.
      const hostile::Frame &f = run.frames.at(run.next++);
      const auto frame = BuildServerPacket(f.payload, f.type, f.subtype);
      if (!frame) continue;
      run.client->sendRaw(*frame);
      if (!f.timed) continue;
      // Measured from here: the time to take the list in, and to answer.
      // Raw, as the list went: past it the server holds more than it lets
      // a member leave unread.
      if (const auto ping =
              BuildServerPacket("Ping", msg::out::SessionPing.type, msg::out::SessionPing.subtype))
        run.client->sendRaw(*ping);
      // The raw ping is counted here by hand, which gives it the number ponged() compares with.
      run.awaitedPing = ++run.client->pingsSent;
      run.pingSent.start();
      run.timedCase = QStringLiteral("%1/%2 of %3 bytes").arg(f.type).arg(f.subtype).arg(f.payload.size());
    }
    // Tested before the connection, so a run whose last frame was handed over is reported even if
    // the member has since left.
    if (run.next >= run.frames.size() && run.awaitedPing == 0) {
      // Said so that a test waiting for the run's last line can tell a run
      // never sent from a line the client lost.
      QTextStream(stdout) << "tavemo-standin hostile: the run for " << run.key << " was sent" << Qt::endl;
      it = m_runs.erase(it);
    } else if (!run.client || !run.client->connected()) {
      // The nick stays in m_started, so an interrupted run does not begin again on the next join.
      it = m_runs.erase(it);
    } else {
      ++it;
    }
  }
  if (m_runs.empty()) m_timer.stop();
}
