/*
 * Two independent timers drive this code. The watchdog tick raises PingMisses and a ping sets it
 * back to 0; when the count reaches the limit, the attempt is ended, the session is marked for
 * reconnecting and the signal goes out. The other timer advances OnlineTime, which is kept as
 * text, and emits it.
 */
#include "connection/keepalive.h"

#include "connection/dispatcher.h"
#include "connection/insession.h"
#include "connection/outsession.h"
#include "connection/serverconnection.h"
#include "connection/serverlink.h"
#include "connection/wirefields.h"
#include "foundation/clock.h"
#include "foundation/session.h"

KeepAlive::KeepAlive(ServerConnection *connection, Session *session, QObject *parent)
    : QObject(parent), m_connection(connection), m_session(session) {
  connect(&m_watchdog, &QTimer::timeout, this, &KeepAlive::PingWatchdogTick);
  connect(&m_clock, &QTimer::timeout, this, &KeepAlive::OnlineClockTick);
  if (connection)
    connect(connection, &ServerConnection::onlineClockStart, this, &KeepAlive::startOnlineClock);
}

void KeepAlive::registerWith(Dispatcher &dispatcher) {
  dispatcher.on<in::SessionPing>([this](const in::SessionPing &) { onPing(); });
}

void KeepAlive::startWatchdog() {
  PingMisses = 0;
  m_watchdog.start(Clock::interval(kWatchdogMs));
}

void KeepAlive::stopWatchdog() {
  m_watchdog.stop();
}

void KeepAlive::onPing() {
  if (m_connection) {
    const OutMessage pong = out::SessionPong();
    m_connection->link()->SendPacket(pong);
  }
  // Reset even without a connection to answer on; the timer itself is not restarted.
  PingMisses = 0;
}

void KeepAlive::PingWatchdogTick() {
  ++PingMisses;
  // Ticks 1 to 4 only count. The fifth makes this 5 >= 5 and times out.
  if (PingMisses >= kMissesAllowed) {
    PingMisses = 0;
    m_watchdog.stop();
    OnPingTimeout();
  }
}

void KeepAlive::OnPingTimeout() {
  if (m_connection) m_connection->endAttempt();
  if (m_session) {
    // A failed relogin is then handled silently by the error handler.
    m_session->ReconnectWanted = true;
    m_session->AutoReconnectFlag = true;
    m_session->LoggedIn = false;
  }
  // Emitted last, so directly connected slots find the attempt ended and the flags already set.
  Q_EMIT pingTimedOut();
  m_watchdog.stop();
}

void KeepAlive::startOnlineClock() {
  // Nothing is emitted here; the first text is the first tick's "00:00:00:01".
  OnlineTime = QString::fromLatin1(kClockZero);
  m_clock.start(Clock::interval(kClockMs));
}

void KeepAlive::StopOnlineClock() {
  m_clock.stop();
  Q_EMIT onlineClockText(QString::fromLatin1(kClockZero));
}

void KeepAlive::OnlineClockTick() {
  OnlineTime = nextOnlineTime(OnlineTime);
  Q_EMIT onlineClockText(OnlineTime);
}

QString KeepAlive::nextOnlineTime(const QString &time) {
  const QList<QByteArray> parts = wire::split(time.toLatin1(), ':', 4);
  auto field = [&](int i) { return i < parts.size() ? parts.at(i) : QByteArray(); };
  auto value = [](const QByteArray &text) { return wire::toWholeFloor(text).value_or(0); };
  // The days stay text so that "00" is passed on unchanged until a day is carried.
  QString d = QString::fromLatin1(field(0));
  qint64 h = value(field(1)), m = value(field(2)), s = value(field(3)) + 1;
  // Carries must run from seconds up to hours, since each can trigger the next. "00:23:59:59"
  // becomes s = 60, then m = 60, then h = 24, and ends as "1:00:00:00".
  if (s >= 60) {
    s = 0;
    ++m;
  }
  if (m >= 60) {
    m = 0;
    ++h;
  }
  if (h >= 24) {
    h = 0;
    d = QString::number(value(field(0)) + 1);
  }
  auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
  return d + u':' + two(h) + u':' + two(m) + u':' + two(s);
}
