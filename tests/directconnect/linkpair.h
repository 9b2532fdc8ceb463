#pragma once

// Two members' direct links in one process, with a stand-in for the
// server's relay of the signalling: every DirectSignal one side sends
// reaches the other as the DirectNotice the server would make of it, with
// the sender's address 127.0.0.1.
#include "connection/inprivate.h"
#include "connection/outrooms.h"
#include "directconnect/directconnection.h"
#include "directconnect/noticeroute.h"
#include "directconnect/peersocket.h"
#include "foundation/cp1252.h"
#include "support/filebytes.h"
#include "support/testhelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

struct Endpoint {
  QString nick;
  QString partner;
  QTemporaryDir downloads;
  LinkOptions options;
  bool serverUp = true;
  QStringList ignore;
  QList<OutMessage> sent;
  QList<PmLine> lines;
  QList<LinkBox> boxes;
  QStringList log;
  std::function<void(const OutMessage &)> relay;
  std::unique_ptr<DirectConnection> link;

  // Port 0: the system picks a free port, so tests running side by side
  // never meet on one.
  Endpoint(const QString &own, const QString &other) : nick(own), partner(other) {
    options.lowerRange = options.upperRange = QStringLiteral("0");
    remake();
  }

  void remake() {
    DirectEnv env;
    env.serverConnected = [this] { return serverUp; };
    env.SendPacket = [this](const OutMessage &m) {
      if (!serverUp) return;
      sent.append(m);
      if (relay) relay(m);
    };
    env.myNick = [this] { return nick; };
    env.options = [this] { return options; };
    env.downloadFolder = downloads.path();
    link = std::make_unique<DirectConnection>(partner, env);
    QObject::connect(link.get(), &DirectConnection::lineAdded, [this](const PmLine &l) { lines.append(l); });
    QObject::connect(link.get(), &DirectConnection::boxRequested,
                     [this](const LinkBox &b) { boxes.append(b); });
    QObject::connect(link.get(), &DirectConnection::errorLogged, [this](const QString &t) { log.append(t); });
  }

  QStringList lineTexts() const {
    QStringList out;
    for (const auto &l : lines) out << l.label + u' ' + l.html;
    return out;
  }
  bool hasLine(const QString &html) const {
    for (const auto &l : lines)
      if (l.html == html) return true;
    return false;
  }
  // The link codes this side sent, as "code:argument".
  QStringList signalsSent() const {
    QStringList out;
    for (const auto &m : sent) {
      const QString p = cp1252::toText(m.payload);
      out << p.mid(p.indexOf(u':') + 1);
    }
    return out;
  }
  // Files in the download folder, spool files included.
  QStringList downloaded() const {
    return QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
  }
  // The conversation says the file arrived: it has its name, every byte on disk.
  bool received(const QString &name) const {
    for (const auto &l : lines)
      if (!l.filePath.isEmpty() && QFileInfo(l.filePath).fileName() == name &&
          QFileInfo(l.filePath).absolutePath() == QFileInfo(downloads.path()).absoluteFilePath())
        return true;
    return false;
  }
  LinkState state() const { return link->linkState(); }
  TransferState transfer() const { return link->transferState(); }
};

class Relay {
 public:
  Relay(Endpoint &a, Endpoint &b) : m_a(a), m_b(b) {
    a.relay = [this](const OutMessage &m) { pass(m_a, m_b, m); };
    b.relay = [this](const OutMessage &m) { pass(m_b, m_a, m); };
  }
  // Held notices wait until release().
  void hold(bool on) { m_hold = on; }
  void release() {
    m_hold = false;
    for (auto &f : std::exchange(m_held, {})) f();
  }

  // What the receiving client does with a notice: the dispatcher's route,
  // then the conversation's operation.
  static void apply(Endpoint &to, const QByteArray &payload) {
    const auto parsed = in::DirectNotice::parse(payload);
    if (!parsed.value) return;
    const NoticeRoute r = routeDirectNotice(*parsed.value, to.ignore);
    switch (r.action) {
      case NoticeRoute::Action::None:
        return;
      case NoticeRoute::Action::Offer:
        to.link->ShowOffer(r.offerAddress);
        return;
      case NoticeRoute::Action::Reset:
      case NoticeRoute::Action::Failed:
        if (r.reasonMissing) return;
        to.link->ResetOffer(r.notice);
        return;
      case NoticeRoute::Action::PeerAbort:
        to.link->OnPeerAbort();
        return;
      case NoticeRoute::Action::PeerAccepting:
        to.link->ShowPeerAccepting(r.senderAddress);
        return;
    }
  }

 private:
  void pass(Endpoint &from, Endpoint &to, const OutMessage &m) {
    if (m.type != 2 || m.subtype != 15) return;
    const QByteArray rest = m.payload.mid(m.payload.indexOf(':') + 1);
    const QByteArray notice = cp1252::toWire(from.nick) + ":2130706433:" + rest;
    auto deliver = [&to, notice] { apply(to, notice); };
    if (m_hold)
      m_held.append(deliver);
    else
      QTimer::singleShot(0, to.link.get(), deliver);
  }

  Endpoint &m_a;
  Endpoint &m_b;
  bool m_hold = false;
  QList<std::function<void()>> m_held;
};

// Alice asks, Bob accepts; both end connected.
inline bool linkUp(Endpoint &alice, Endpoint &bob) {
  alice.link->LinkClick();
  if (!waitUntil([&] { return bob.state() == LinkState::Accept; })) return false;
  bob.link->LinkClick();
  return waitUntil([&] {
    return alice.state() == LinkState::Close && bob.state() == LinkState::Close &&
           alice.link->socketState() == 7 && bob.link->socketState() == 7;
  });
}



