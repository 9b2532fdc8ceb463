#include "connection/serverconnection.h"

#include "connection/dispatcher.h"
#include "connection/linkerrors.h"
#include "connection/outsession.h"
#include "connection/serverlink.h"
#include "foundation/cp1252.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <algorithm>
#include <utility>

namespace {

// "HTTP/" tells a proxy reply from the server's frames.
constexpr qsizetype kReplyMark = 5;
// A status line that has not ended by then is no reply of a proxy.
constexpr qsizetype kLongestStatusLine = 4096;

// A host text from the settings goes into the request line: nothing in it
// may end the line or add a header.
QByteArray requestHost(const QString &host) {
  QByteArray out;
  for (char c : cp1252::toWire(host)) {
    if (static_cast<unsigned char>(c) > ' ' && c != 0x7f) out.append(c);
  }
  return out;
}

}  // namespace

ServerConnection::ServerConnection(ServerLink *link, Session *session, Dispatcher *dispatcher, ErrorLog *log,
                                   QObject *parent)
    : QObject(parent), m_link(link), m_session(session), m_dispatcher(dispatcher), m_log(log) {
  connect(link, &ServerLink::connected, this, &ServerConnection::OnServerConnect);
  connect(link, &ServerLink::dataArrived, this, &ServerConnection::ReadServerPackets);
  connect(link, &ServerLink::peerClosed, this, &ServerConnection::OnServerClose);
  connect(link, &ServerLink::socketError, this, &ServerConnection::OnServerError);
  connect(link, &ServerLink::outputStalled, this, &ServerConnection::OnOutputStalled);
}

LinkSettings ServerConnection::settings() const {
  return m_settings ? m_settings() : LinkSettings{};
}

void ServerConnection::endAttempt() {
  m_link->close();
  m_purpose = ConnectPurpose::None;
}

void ServerConnection::connectToServer(const QString &host, quint16 port) {
  const LinkSettings s = settings();
  if (s.useProxy)
    m_link->connectTo(s.proxyHost, s.proxyPort);
  else
    m_link->connectTo(host, port);
}

void ServerConnection::OnServerConnect() {
  Q_EMIT onlineClockStart();
  m_splitter = FrameSplitter(m_link->packetTag());
  m_tunnelPending = false;
  m_proxyErrorLogged = false;
  m_loginAsked = false;
  m_loggedIn = false;
  m_lastWasNotice = false;
  const LinkSettings s = settings();
  if (s.useProxy) {
    // A bare HTTP/1.0 request ended by two line feeds; the proxy answers
    // before the server says anything.
    m_tunnelPending = true;
    m_link->sendRaw("CONNECT " + requestHost(s.tunnelHost) + ':' + QByteArray::number(s.tunnelPort) +
                    " HTTP/1.0\n\n");
    return;
  }
  openingStep();
}

void ServerConnection::openingStep() {
  if (m_purpose != ConnectPurpose::SignUp) {
    const OutMessage hello = out::SessionHello();
    m_link->SendPacket(hello);
    return;
  }
  const quint64 attempt = m_link->attempt();
  Q_EMIT signUpStarting();
  if (m_link->attempt() != attempt) return;
  const OutMessage hello = out::SessionSignUpHello();
  m_link->SendPacket(hello);
}

void ServerConnection::ReadServerPackets() {
  const quint64 attempt = m_link->attempt();
  QElapsedTimer slice;
  slice.start();
  int taken = 0;
  for (;;) {
    // A handler may have closed the link, or closed it and started anew.
    if (m_link->attempt() != attempt) return;
    if (m_link->state() != ServerLink::Connected) {
      m_link->close();
      return;
    }
    // Straight from the socket into the splitter: one copy, no allocation;
    // only as much as the bound leaves room for.
    if (const qint64 n = std::min(m_link->bytesAvailable(), roomAhead()); n > 0)
      m_splitter.commit(std::max<qint64>(0, m_link->read(m_splitter.appendSpace(n), n)));
    if (m_splitter.pending().isEmpty()) {
      // Asked with nothing buffered, the splitter lets go of a buffer a
      // large frame grew.
      FrameSplitter::Frame none;
      m_splitter.next(none);
      readerCaughtUp();
      return;
    }

    if (m_tunnelPending && settings().useProxy) {
      if (!handleProxyReply()) {
        // A refusal's page is dropped however long it is, also what of it
        // still waits in the socket.
        if (m_proxyErrorLogged && m_link->bytesAvailable() > 0) continue;
        return;
      }
      continue;
    }
    m_tunnelPending = false;

    if (taken > 0 && slice.nsecsElapsed() > kReadSliceNs) {
      // The frames stay in order in the splitter; the connection's end, if
      // it comes meanwhile, waits until they are taken.
      m_link->readerBehind();
      readOnLater(attempt);
      return;
    }
    // Held while its handler runs: nested reads cannot move its bytes.
    FrameSplitter::Frame frame;
    switch (m_splitter.next(frame)) {
      case FrameSplitter::Status::NeedMore:
        // The rest of the frame may wait in the socket still.
        if (m_link->bytesAvailable() > 0) continue;
        readerCaughtUp();
        return;
      case FrameSplitter::Status::Damaged:
        streamDamaged(m_splitter.damageReason());
        return;
      case FrameSplitter::Status::Frame:
        ++taken;
        noteFrame(frame.type(), frame.subtype());
        if (m_dispatcher) m_dispatcher->DispatchServerPacket(frame.type(), frame.subtype(), frame.payload());
        break;
    }
  }
}

qint64 ServerConnection::roomAhead() const {
  qint64 bound = kMostAhead;
  // A frame larger than the bound is taken whole (not a proxy's reply).
  if (!m_tunnelPending) bound = std::max<qint64>(bound, m_splitter.headFrameSize());
  return std::max<qint64>(0, bound - m_splitter.pending().size());
}

void ServerConnection::readerCaughtUp() {
  m_link->readerCaughtUp();
}

namespace {
const QEvent::Type kReadOn = static_cast<QEvent::Type>(QEvent::registerEventType());
}  // namespace

void ServerConnection::readOnLater(quint64 attempt) {
  m_readOnAttempt = attempt;
  if (m_readOnPosted) return;
  m_readOnPosted = true;
  // Below the paint requests, which Qt posts at low priority: what a slice
  // changed is painted before the next slice.
  QCoreApplication::postEvent(this, new QEvent(kReadOn), Qt::LowEventPriority - 1);
}

void ServerConnection::customEvent(QEvent *event) {
  if (event->type() != kReadOn) return;
  m_readOnPosted = false;
  if (m_link->attempt() == m_readOnAttempt) ReadServerPackets();
}

bool ServerConnection::handleProxyReply() {
  const QByteArrayView buf = m_splitter.pending();
  if (m_proxyErrorLogged) {
    // The rest of a refusal (its page) until the proxy closes.
    m_splitter.discard(buf.size());
    return false;
  }
  if (buf.size() < kReplyMark) return false;
  if (buf.first(kReplyMark).toByteArray().toLower() != "http/") {
    // Not a proxy reply: read it as frames.
    m_tunnelPending = false;
    return true;
  }
  // The status code is read from the whole status line, however the
  // reply arrives.
  const qsizetype lineEnd = buf.indexOf('\n');
  if (lineEnd < 0 && buf.size() < kLongestStatusLine) return false;
  const QByteArrayView statusLine = buf.first(lineEnd < 0 ? buf.size() : lineEnd);
  if (statusLine.size() >= 12 && statusLine.sliced(9, 3) == "200") {
    qsizetype end = buf.indexOf("\r\n\r\n");
    qsizetype endLength = 4;
    const qsizetype bare = buf.indexOf("\n\n");
    if (bare >= 0 && (end < 0 || bare < end)) {
      end = bare;
      endLength = 2;
    }
    if (end < 0) return false;
    m_splitter.discard(end + endLength);
    m_tunnelPending = false;
    const quint64 attempt = m_link->attempt();
    openingStep();
    return m_link->attempt() == attempt;
  }
  // The proxy refused: report it once; the proxy or the member ends the
  // connection.
  m_proxyErrorLogged = true;
  if (m_log) {
    m_log->ShowErrorLog(QStringLiteral("Proxy Connections error!\r\n -> Proxy Host Message: ") +
                        cp1252::toText(buf));
  }
  m_splitter.discard(buf.size());
  return false;
}

void ServerConnection::streamDamaged(const QString &reason) {
  OnServerError(linkerror::kDamagedStream, QStringLiteral("The data from the server is damaged: ") + reason);
}

void ServerConnection::noteFrame(int type, int subtype) {
  // 1/4 and 1/8 are answered with the login; 1/5 is the logged-in state.
  if (type == 1 && (subtype == 4 || subtype == 8)) m_loginAsked = true;
  if (type == 1 && subtype == 5) m_loggedIn = true;
  // The three notices, and the server's own text.
  m_lastWasNotice = type == 4 || (type == 1 && subtype == 7);
}

void ServerConnection::OnServerClose() {
  const bool refused = m_purpose == ConnectPurpose::Login && m_loginAsked && !m_loggedIn;
  m_link->close();
  // A server that says why it ends the session, or refuses the login, is
  // not called again by itself: two copies of one account would otherwise
  // log each other out for ever, and a refused password is refused again.
  if ((refused || m_lastWasNotice) && m_session) m_session->ReconnectWanted = false;
  if (refused) Q_EMIT loginRefused();
  Q_EMIT disconnectedState(true);
}

void ServerConnection::OnOutputStalled() {
  const QString host = m_link->remoteHost();
  const quint16 port = m_link->remotePort();
  m_link->close();
  if (m_log) {
    m_log->ShowErrorLog(QStringLiteral("The server stopped reading what the client sends: more than %1 MiB "
                                       "would have waited unsent, so the connection was closed.\r\n"
                                       "Host: %2\r\nPort: %3")
                            .arg(ServerLink::kMaxUnsentBytes / (1024 * 1024))
                            .arg(host)
                            .arg(port));
  }
  Q_EMIT disconnectedState(true);
}

void ServerConnection::OnServerError(int number, const QString &description) {
  const QString host = m_link->remoteHost();
  const quint16 port = m_link->remotePort();
  m_link->close();
  const bool autoReconnect = m_session && m_session->ReconnectWanted && m_session->AutoReconnectFlag;
  const linkerror::Reaction r = linkerror::reactionFor(number, autoReconnect);
  if (r.restartCountdown) Q_EMIT reconnectCountdownRestart();
  if (r.stopCountdown) Q_EMIT reconnectCountdownStop();
  if (!r.box.isEmpty()) Q_EMIT messageBox(r.box, QString::fromLatin1(kBoxTitle));
  if (r.log && m_log) {
    m_log->ShowErrorLog(description + QStringLiteral("\r\nHost: ") + host + QStringLiteral("\r\nPort: ") +
                            QString::number(port),
                        QString::number(number));
  }
  if (autoReconnect) {
    Q_EMIT trayImageRequested(2);
    return;
  }
  Q_EMIT loginButtonReset();
  Q_EMIT disconnectedState(false);
}
