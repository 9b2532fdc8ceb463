#include "directconnect/directconnection.h"

#include "directconnect/filereceiver.h"
#include "directconnect/filesender.h"
#include "directconnect/imageprobe.h"
#include "directconnect/peersocket.h"
#include "directconnect/portrange.h"
#include "directconnect/receivednames.h"
#include "foundation/clock.h"
#include "foundation/keptfile.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <utility>

namespace {
// Bytes taken from the socket at a time.
constexpr qint64 kReadPiece = 256 * 1024;
}  // namespace

DirectConnection::DirectConnection(const QString &partner, const DirectEnv &env, QObject *parent)
    : QObject(parent),
      m_partner(partner),
      m_env(env),
      m_socket(new PeerSocket(this)),
      m_sender(new FileSender(m_socket, this)),
      m_receiver(new FileReceiver(this)) {
  m_receiver->setFolder(m_env.downloadFolder);
  m_receiver->setPacketTag(m_env.packetTag);
  m_search.setInterval(0);
  connect(&m_search, &QTimer::timeout, this, &DirectConnection::searchStep);
  connect(&m_blink, &QTimer::timeout, this, &DirectConnection::BlinkOffer);
  connect(&m_transferTimer, &QTimer::timeout, this, &DirectConnection::TransferTick);
  m_offerTimeout.setSingleShot(true);
  connect(&m_offerTimeout, &QTimer::timeout, this, &DirectConnection::OfferTimedOut);

  connect(m_socket, &PeerSocket::connectionRequest, this, &DirectConnection::OnLinkRequest);
  connect(m_socket, &PeerSocket::connected, this, &DirectConnection::OnLinkConnected);
  // What the socket still holds came before its end.
  connect(m_socket, &PeerSocket::peerClosed, this, [this] { endAfterTaking([this] { OnLinkClosed(); }); });
  connect(m_socket, &PeerSocket::socketError, this, [this](int number, const QString &description) {
    endAfterTaking([this, number, description] { OnLinkError(number, description); });
  });
  connect(m_socket, &PeerSocket::dataArrived, this, &DirectConnection::OnLinkData);
  connect(m_socket, &PeerSocket::stateChanged, this, &DirectConnection::statusChanged);
  connect(m_socket, &PeerSocket::intruderRefused, this, [this](const QString &address) {
    Q_EMIT errorLogged(QStringLiteral("Refused a direct connection from ") + address +
                       QStringLiteral(": not the address the server gave for ") + m_partner);
  });

  connect(m_sender, &FileSender::progress, this, &DirectConnection::OnSendProgress);
  connect(m_sender, &FileSender::delivered, this, &DirectConnection::OnSendComplete);
  connect(m_sender, &FileSender::stopped, this, &DirectConnection::OnSendStopped);
  connect(m_sender, &FileSender::stalled, this, &DirectConnection::OnSendStalled);

  connect(m_receiver, &FileReceiver::fileReceived, this, &DirectConnection::OnFileReceived);
  connect(m_receiver, &FileReceiver::finishStarted, this, [this] { m_waitingLines.append(std::nullopt); });
  connect(m_receiver, &FileReceiver::badName, this, [this] { line(pmline::badFilename(m_partner)); });
  connect(m_receiver, &FileReceiver::tooLarge, this, [this](qint64 length) {
    OnStoreFailed(QStringLiteral("The file (") + QString::number(length) +
                  QStringLiteral(" bytes) is larger than this client accepts"));
  });
  connect(m_receiver, &FileReceiver::storeFailed, this, &DirectConnection::OnStoreFailed);
  connect(m_receiver, &FileReceiver::refused, this, &DirectConnection::errorLogged);
}

DirectConnection::~DirectConnection() = default;

QString DirectConnection::myNick() const {
  return m_env.myNick ? m_env.myNick() : QString();
}
LinkOptions DirectConnection::options() const {
  return m_env.options ? m_env.options() : LinkOptions{};
}
bool DirectConnection::serverConnected() const {
  return m_env.serverConnected && m_env.serverConnected();
}

void DirectConnection::sendSignal(out::LinkCode code, const QString &argument) {
  if (m_env.SendPacket) m_env.SendPacket(out::DirectSignal(m_partner, code, argument));
}

int DirectConnection::socketState() const {
  return m_socket->state();
}
int DirectConnection::localPort() const {
  return m_socket->localPort();
}
QString DirectConnection::statusText() const {
  return linkStatusText(socketState(), localPort());
}
bool DirectConnection::closeMenuVisible() const {
  return socketState() == SocketState::kConnected;
}

bool DirectConnection::acceptsDrops() const {
  return m_link == LinkState::Close && m_transfer == TransferState::SendFile && m_socket->isConnected();
}

TransferCounters DirectConnection::incoming() const {
  TransferCounters c;
  c.value = m_receiver->frameReceived();
  c.maximum = m_receiver->frameLength();
  c.total = c.value;
  c.tick = m_inTick;
  return c;
}

void DirectConnection::setStates(LinkState link, TransferState transfer, IdleWording idle) {
  m_link = link;
  m_transfer = transfer;
  m_idle = idle;
  if (link == LinkState::Accept) {
    if (!m_blink.isActive()) m_blink.start(Clock::interval(kBlinkMs));
  } else {
    m_blink.stop();
  }
  // Each request and each offer gets its full time; every other step ends it.
  if (link == LinkState::Cancel)
    m_offerTimeout.start(Clock::interval(kOfferTimeoutMs));
  else if (link == LinkState::Accept)
    m_offerTimeout.start(Clock::interval(kOfferTimeoutMs + kOfferGraceMs));
  else
    m_offerTimeout.stop();
  Q_EMIT changed();
}

void DirectConnection::setTransfer(TransferState transfer) {
  m_transfer = transfer;
  Q_EMIT changed();
}

// ---- the member's click -------------------------------------------------

void DirectConnection::LinkClick() {
  if (m_partner.compare(myNick(), Qt::CaseInsensitive) == 0) {
    Q_EMIT boxRequested({QStringLiteral("You may not connect with yourself!"), QStringLiteral("Error"),
                         LinkBox::Icon::Critical, 0});
    return;
  }
  switch (m_link) {
    case LinkState::Connect:
      RequestLink();
      return;
    case LinkState::Accept:
      AcceptOffer();
      return;
    case LinkState::Cancel:
    case LinkState::Accepting:
      CancelLink();
      return;
    case LinkState::Close:
      CloseLink();
      return;
  }
}

void DirectConnection::RequestLink() {
  // A click while the search runs would start a second search on the same socket.
  if (m_searching) return;
  if (!serverConnected()) return;
  dropLink();
  const auto lower = rangeBound(options().lowerRange);
  if (!lower) {
    noFreePort();
    return;
  }
  m_nextPort = std::max<qint64>(*lower, 0);
  m_searching = true;
  m_search.start();
}

// One port per pass, from the event loop, so the window stays responsive
// through a long range. The upper bound is read again in every pass.
void DirectConnection::searchStep() {
  const qint64 port = m_nextPort++;
  const auto upper = rangeBound(options().upperRange);
  if (!upper || port > *upper || port > kHighestPort) {
    stopSearch();
    noFreePort();
    return;
  }
  if (!m_socket->listen(port)) return;
  stopSearch();
  const int listening = m_socket->localPort();
  sendSignal(out::LinkCode::Offer, QString::number(listening));
  line(pmline::requesting(myNick(), listening));
  setStates(LinkState::Cancel, TransferState::Requesting);
}

void DirectConnection::stopSearch() {
  m_search.stop();
  m_searching = false;
}

void DirectConnection::noFreePort() {
  Q_EMIT boxRequested(
      {QStringLiteral("Cannot find free port within Port Range, Check Configuration Settings"),
       QStringLiteral("No Free Port Found for Connection"), LinkBox::Icon::None, 4});
}

void DirectConnection::AcceptOffer() {
  if (!serverConnected()) {
    // The partner is not told; the offer is dropped.
    setStates(LinkState::Connect, TransferState::Connect);
    return;
  }
  sendSignal(out::LinkCode::Accept);
  setStates(LinkState::Accepting, TransferState::Accepting);
  dropLink();
  const qsizetype colon = m_offerAddress.indexOf(u':');
  const QString host = colon < 0 ? m_offerAddress : m_offerAddress.left(colon);
  const QString port = colon < 0 ? QString() : m_offerAddress.mid(colon + 1);
  line(pmline::establishing(myNick(), port));
  m_socket->connectTo(host, port);
}

void DirectConnection::CancelLink() {
  dropLink();
  line(pmline::canceled(myNick()));
  setStates(LinkState::Connect, TransferState::Connect);
  sendSignal(out::LinkCode::Cancel);
}

void DirectConnection::CloseLink() {
  m_link = LinkState::Connect;
  OnLinkClosed();
}

void DirectConnection::AboutToClose(bool tellPartner) {
  stopSearch();
  // A pending request, offer or acceptance would otherwise wait on the
  // partner's side with nothing to end it. An open link ends there through
  // its socket's close ("Connection Has Been Lost..").
  const bool pending =
      m_link == LinkState::Cancel || m_link == LinkState::Accept || m_link == LinkState::Accepting;
  if (tellPartner && pending) sendSignal(out::LinkCode::Cancel);
  m_offerTimeout.stop();
  m_blink.stop();
  m_transferTimer.stop();
  m_sender->reset();
  m_receiver->reset();
  m_abortsAt.clear();
  m_linkEnd = nullptr;
  m_socket->close();
}

// ---- the partner's notices ----------------------------------------------

void DirectConnection::ShowOffer(const QString &address) {
  // The offer takes the place of a request still looking for its port.
  stopSearch();
  line(pmline::offered(m_partner));
  m_offerAddress = address;
  setStates(LinkState::Accept, TransferState::Accept);
  if (options().autoAccept) {
    QTimer::singleShot(0, this, [this] {
      if (m_link == LinkState::Accept) AcceptOffer();
    });
  }
}

void DirectConnection::ResetOffer(const QString &notice) {
  line(pmline::offerEnded(m_partner, notice));
  // Our request ended with the partner's answer: stop listening for it.
  if (m_socket->state() == SocketState::kListening) m_socket->close();
  setStates(LinkState::Connect, TransferState::Connect, IdleWording::Share);
}

void DirectConnection::ShowPeerAccepting(const QString &senderAddress) {
  line(pmline::peerAccepting(m_partner));
  m_socket->setExpectedPeer(senderAddress);
}

void DirectConnection::OnPeerAbort() {
  if (!m_socket->isConnected()) return;
  // The partner wrote the aborted frame before it sent the notice, yet the
  // notice may come first from the event loop: what has arrived is taken
  // before the reset, or a head of that frame read after it would open the
  // frame anew and its length would swallow the next file.
  m_abortsAt.append(m_taken + m_socket->bytesArrived());
  if (!m_turnDue) takeTurn();
}

void DirectConnection::abortIncoming() {
  m_receiver->reset();
  m_inTick = 0;
  line(pmline::peerAbort(m_partner));
  Q_EMIT progressChanged();
}

// Our request or the partner's offer waited its time with no answer. The
// partner is told as by a cancel, so both sides end.
void DirectConnection::OfferTimedOut() {
  if (m_link == LinkState::Cancel) {
    dropLink();
    line(pmline::requestTimedOut(myNick()));
    setStates(LinkState::Connect, TransferState::Connect);
    sendSignal(out::LinkCode::Cancel);
  } else if (m_link == LinkState::Accept) {
    line(pmline::offerTimedOut(m_partner));
    // A request of ours that the offer crossed listens no longer either.
    if (m_socket->state() == SocketState::kListening) m_socket->close();
    setStates(LinkState::Connect, TransferState::Connect, IdleWording::Share);
    sendSignal(out::LinkCode::Cancel);
  }
}

void DirectConnection::BlinkOffer() {
  if (m_transfer == TransferState::AcceptBlink)
    setTransfer(TransferState::Accept);
  else if (m_transfer == TransferState::Accept)
    setTransfer(TransferState::AcceptBlink);
}

// ---- the socket's events ------------------------------------------------

void DirectConnection::dropLink() {
  ++m_linksDropped;
  m_socket->close();
  m_sender->reset();
  m_receiver->reset();
  m_transferTimer.stop();
  m_abortPending = false;
  m_abortsAt.clear();
  m_linkEnd = nullptr;
  m_out = {};
  m_inTick = 0;
  m_outProgress = {};
  m_inProgress = {};
  Q_EMIT progressChanged();
}

void DirectConnection::linkUp(const PmLine &l) {
  // Whatever an earlier link left half-received or half-sent is gone.
  m_sender->reset();
  m_receiver->reset();
  m_receiver->setMaxFrame(options().maxReceiveBytes);
  m_abortPending = false;
  m_out = {};
  m_inTick = 0;
  line(l);
  setStates(LinkState::Close, TransferState::SendFile);
  m_transferTimer.start(Clock::interval(kTransferTickMs));
  Q_EMIT progressChanged();
}

void DirectConnection::OnLinkRequest() {
  if (m_socket->acceptRequest()) linkUp(pmline::established());
}

void DirectConnection::OnLinkConnected() {
  linkUp(pmline::connected());
}

void DirectConnection::OnLinkClosed() {
  dropLink();
  line(pmline::lost());
  setStates(LinkState::Connect, TransferState::Connect);
}

void DirectConnection::OnLinkError(int, const QString &description) {
  dropLink();
  line(pmline::linkError(description));
  setStates(LinkState::Connect, TransferState::Connect);
  sendSignal(out::LinkCode::Failed, description);
}

void DirectConnection::OnLinkData() {
  // The turn already due takes these bytes too.
  if (m_turnDue) return;
  takeTurn();
}

// One turn takes a bounded share, so a file at the network's speed never
// holds the windows. No further signal comes for bytes the socket holds
// already: the rest is taken in the next turn. A partner's abort and the
// link's end wait for the bytes that came before them.
void DirectConnection::takeTurn() {
  QElapsedTimer turn;
  turn.start();
  qint64 taken = 0;
  for (;;) {
    while (!m_abortsAt.isEmpty() && m_abortsAt.constFirst() <= m_taken) {
      m_abortsAt.removeFirst();
      abortIncoming();
    }
    if (m_socket->bytesAvailable() <= 0) break;
    if (taken >= kTurnBytes || turn.elapsed() >= kTurnMs) {
      m_turnDue = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            m_turnDue = false;
            takeTurn();
          },
          Qt::QueuedConnection);
      Q_EMIT progressChanged();
      return;
    }
    qint64 piece = std::min(kReadPiece, kTurnBytes - taken);
    if (!m_abortsAt.isEmpty()) piece = std::min(piece, m_abortsAt.constFirst() - m_taken);
    const QByteArray data = m_socket->read(piece);
    if (data.isEmpty() || !take(data)) break;
    taken += data.size();
  }
  if (m_linkEnd) {
    std::exchange(m_linkEnd, nullptr)();
    return;
  }
  Q_EMIT progressChanged();
}

void DirectConnection::endAfterTaking(std::function<void()> end) {
  if (m_linkEnd) return;
  m_linkEnd = std::move(end);
  if (!m_turnDue) takeTurn();
}

bool DirectConnection::take(const QByteArray &data) {
  const quint64 link = m_linksDropped;
  m_taken += data.size();
  m_inTick += data.size();
  m_receiver->feed(data);
  return m_linksDropped == link;  // a failed store ends the link
}

// ---- sending ------------------------------------------------------------

DirectConnection::SendClick DirectConnection::SendOrAbortClick() {
  switch (m_transfer) {
    case TransferState::SendFile:
      return SendClick::ChooseFile;
    case TransferState::Sending:
      m_sender->abort();  // too late once the whole frame is handed over: it then ends as sent
      setTransfer(TransferState::AbortClicked);
      return SendClick::Aborting;
    default:
      return SendClick::Nothing;
  }
}

bool DirectConnection::GoForIt(const QString &path) {
  return SendFile(path, QFileInfo(path).fileName());
}

bool DirectConnection::SendFile(const QString &path, const QString &given) {
  if (m_link != LinkState::Close || m_transfer != TransferState::SendFile) return false;
  // A letter and its accent apart ("e" and U+0301, as some systems store
  // names) go as the one letter they show as, which the link can carry.
  const QString name = given.normalized(QString::NormalizationForm_C);
  switch (m_sender->start(path, name, m_env.packetTag)) {
    case FileSender::Start::Started:
      m_out = {};
      m_out.maximum = m_sender->frameSize();
      setTransfer(TransferState::Sending);
      Q_EMIT progressChanged();
      return true;
    case FileSender::Start::BadName:
      Q_EMIT boxRequested({QStringLiteral("Your partner's program cannot receive a file named \"%1\": %2.\n\n"
                                          "Rename the file and send it again.")
                               .arg(name, sentNameRefusal(name)),
                           QStringLiteral("Error: File Name.."), LinkBox::Icon::Critical, 0});
      return false;
    case FileSender::Start::Empty:
      Q_EMIT boxRequested({QStringLiteral("The File is Empty..."), QStringLiteral("Error: Empty File.."),
                           LinkBox::Icon::Critical, 0});
      return false;
    case FileSender::Start::Unreadable:
      Q_EMIT boxRequested({QStringLiteral("The File could not be Opened..."),
                           QStringLiteral("Error: Unreadable File.."), LinkBox::Icon::Critical, 0});
      return false;
    case FileSender::Start::TooLarge:
      Q_EMIT boxRequested({QStringLiteral("The File is too Large..."), QStringLiteral("Error: Large File.."),
                           LinkBox::Icon::Critical, 0});
      return false;
    case FileSender::Start::NotConnected:
      return false;
  }
  return false;
}

DirectConnection::Drop DirectConnection::DropFiles(const QStringList &paths) {
  if (!acceptsDrops() || paths.isEmpty()) return Drop::Ignored;
  if (paths.size() >= 2) {
    Q_EMIT boxRequested({QStringLiteral("You may only drag 1 file at a time"),
                         QStringLiteral("Transfer Error:"), LinkBox::Icon::Information, 0});
    return Drop::Refused;
  }
  const QFileInfo info(paths.first());
  if (!info.fileName().contains(u'.') || info.isDir()) {
    Q_EMIT boxRequested({QStringLiteral("Directories can't be transfered"), QStringLiteral("Transfer Error:"),
                         LinkBox::Icon::Exclamation, 0});
    return Drop::Refused;
  }
  // The drop returns at once; the send starts from the event loop.
  const QString path = paths.first();
  QTimer::singleShot(0, this, [this, path] { GoForIt(path); });
  return Drop::Sending;
}

void DirectConnection::OnSendProgress(qint64 bytes) {
  m_out.tick += bytes;
  m_out.total += bytes;
  m_out.value = m_sender->written();
  Q_EMIT progressChanged();
}

void DirectConnection::OnSendComplete() {
  const QString path = m_sender->path();
  const QString name = m_sender->name();
  const ImageInfo info = isPictureExtension(extensionOf(name)) ? ReadImageInfo(path) : ImageInfo{};
  line(pmline::sentFile(myNick(), path, name, info));
  m_out = {};
  m_outProgress = {};
  if (m_transfer == TransferState::Sending || m_transfer == TransferState::AbortClicked)
    setTransfer(TransferState::SendFile);
  Q_EMIT progressChanged();
}

void DirectConnection::OnSendStopped(const QString &reason) {
  if (!reason.isEmpty()) Q_EMIT errorLogged(reason + QStringLiteral(": ") + m_sender->path());
  // The next quiet tick tells the partner and frees the slot for the next file.
  m_abortPending = true;
  if (m_link == LinkState::Close) setTransfer(TransferState::AbortStopped);
}

// Bytes that cannot leave would go ahead of the next file: the link ends.
void DirectConnection::OnSendStalled() {
  line(pmline::ownAbort(myNick()));
  sendSignal(out::LinkCode::Abort);
  OnLinkClosed();
}

void DirectConnection::completeAbort() {
  m_abortPending = false;
  if (m_link == LinkState::Close) m_transfer = TransferState::AbortFinishing;
  m_out = {};
  m_sender->reset();
  m_outProgress = {};
  line(pmline::ownAbort(myNick()));
  sendSignal(out::LinkCode::Abort);
  if (m_link == LinkState::Close) setTransfer(TransferState::SendFile);
  Q_EMIT progressChanged();
}

void DirectConnection::TransferTick() {
  // An abort completes once the socket has written everything it held and
  // a whole tick passed without it writing more.
  if (m_abortPending && m_out.tick == 0 && m_socket->bytesToWrite() == 0) {
    completeAbort();
    return;
  }
  m_outProgress = progressText(m_out, QStringLiteral(" (") + m_sender->name() + u')');
  m_out.tick = 0;
  m_inProgress = progressText(incoming(), m_receiver->incomingLabel());
  m_inTick = 0;
  Q_EMIT progressChanged();
}

// ---- receiving ----------------------------------------------------------

void DirectConnection::line(const PmLine &l) {
  if (m_waitingLines.isEmpty())
    Q_EMIT lineAdded(l);
  else
    m_waitingLines.append(l);
}

void DirectConnection::settleFinish(const PmLine &l) {
  for (std::optional<PmLine> &waiting : m_waitingLines) {
    if (!waiting) {
      waiting = l;
      break;
    }
  }
  while (!m_waitingLines.isEmpty() && m_waitingLines.constFirst()) Q_EMIT lineAdded(*m_waitingLines.takeFirst());
}

void DirectConnection::OnFileReceived(const QString &path, const QString &name,
                                      std::shared_ptr<const KeptFile> kept) {
  const bool picture = isPictureExtension(extensionOf(name));
  // The file at the path may be a later one of the same name by now.
  const ImageInfo info = picture ? ReadImageInfo(kept ? kept->path() : path) : ImageInfo{};
  PmLine l = pmline::receivedFile(m_partner, path, name, info);
  // Only a picture is shown from its bytes.
  if (picture) l.kept = std::move(kept);
  settleFinish(l);
  Q_EMIT progressChanged();
}

void DirectConnection::OnStoreFailed(const QString &description) {
  // A file being finished failed, or the frame coming in: the receiver
  // counts its finishing files down before it says which.
  const qsizetype finishes = std::count(m_waitingLines.cbegin(), m_waitingLines.cend(), std::nullopt);
  if (finishes > m_receiver->finishing())
    settleFinish(pmline::failure(description));
  else
    line(pmline::failure(description));
  OnLinkClosed();
}
