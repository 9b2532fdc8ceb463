#pragma once

#include "accountstore.h"
#include "framelog.h"
#include "hostileservice.h"
#include "hub.h"
#include "mailservice.h"
#include "memberservice.h"
#include "newcomers.h"
#include "roomservice.h"
#include "router.h"
#include "sessionservice.h"
#include "tableservice.h"
#include "webpages.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTcpServer>
#include <QTimer>

#include <memory>

struct StandinConfig {
  quint16 port = 5678;  // 0 picks a free port
  int pingIntervalMs = 60000;
  QString dataDir = QStringLiteral("standin-data");
  TableService::Config tables{};
  int webPort = -1;  // the web pages' port: -1 none, 0 any free one
  // Members who join a room get the hostile cases (hostileservice.h).
  bool hostile = false;
  // Connections not signed on that one address may hold at once: the oldest
  // of them is closed to make room for another, so those who never sign on
  // cannot lock out the members who come from the same address.
  int maxPerAddress = 256;
  // Pings a signed-on member may leave unanswered in a row; the next one
  // ends its link.
  int pingMisses = 5;
  // Room and table joins are answered this late, as a slow server answers
  // them, while the member's other messages are answered at once.
  int joinDelayMs = 0;
  // "nick:place", casefolded: that member's joins and creations of that
  // room or table are never answered, as a server that loses them.
  QSet<QString> unanswered{};
};

// Hands out sockets that read straight into their reader's buffer: Qt's own
// read buffer would be 16 KB of fresh memory for each connection.
class UnbufferedListener : public QTcpServer {
 protected:
  void incomingConnection(qintptr descriptor) override;
};

// The development chat server: listens on 127.0.0.1 only and serves any
// number of clients at once.
class StandinServer : public QObject {
  Q_OBJECT

 public:
  explicit StandinServer(StandinConfig config, QObject *parent = nullptr);
  ~StandinServer() override;

  // Every signed-on member gets the first half of a frame, and the server
  // dies at once (SIGKILL): a crash in the middle of a frame, for tests.
  [[noreturn]] void cutMidFrame();
  // Every frame in and out goes to `sink`, passwords hidden.
  void setFrameLog(FrameLog::Sink sink);

  bool start(QString *error = nullptr);
  // Closes every connection and the listener.
  void stop();
  quint16 port() const { return m_listener.serverPort(); }
  // The web pages' port, 0 when they are not served.
  quint16 webPort() const { return m_web ? m_web->port() : 0; }
  // The hostile mode, when it is on.
  HostileService *hostile() const { return m_hostile.get(); }

  Hub &hub() { return m_hub; }
  AccountStore &accounts() { return m_accounts; }

  // Connections waiting to be accepted: a crowd arriving at once all gets in.
  static constexpr int kListenBacklog = 4096;
  // Connections let in per turn of the event loop: a crowd arriving at once
  // comes in over many turns, and the members already on are served between.
  static constexpr int kAcceptBatch = 16;
  // Connections not signed on, in all: a quarter of the files the process
  // may open, and at most this many, so that those who never sign on leave
  // the rest to the members. The oldest makes room for another.
  static constexpr int kMaxNewcomers = 8192;
  // A connection not signed on by then is closed (through the clock's
  // scale): pings reach only signed-on members, and a login takes moments.
  static constexpr int kSignOnDeadlineMs = 60 * 1000;
  // The same once the registration form is open: long enough to fill it in.
  static constexpr int kSignUpDeadlineMs = 10 * 60 * 1000;
  // A connection whose login is being checked at its deadline is looked at
  // again this much later, until the check has answered; a login accepted
  // has this long from then to answer the banner and be signed on.
  static constexpr int kRecheckMs = 1000;
  static constexpr int kBannerAnswerMs = 10 * 1000;

 private:
  void onNewConnection();
  void admitWaiting();
  void admit(QTcpSocket *socket);
  // Closes the oldest connections not signed on from `address`, or from
  // anywhere, that stand in the way of one more; false when those in the
  // way are all logging in.
  bool makeRoom(quint32 address);
  void onPacket(StandinClient *client, int type, int subtype, QByteArrayView payload);
  // A join or creation the configuration leaves unanswered, noted as such.
  bool leftUnanswered(StandinClient &client, msg::Id id, const QString &text);
  // False when the member sends faster than the announced limit: the line
  // is dropped, or the member disconnected.
  bool withinFloodLimit(StandinClient &client, msg::Id id);
  void onClosed(StandinClient *client);
  void signOff(StandinClient &client);
  void pingAll();
  // `afterMs` since the connection came.
  void signOnDeadline(StandinClient &client, int afterMs);

  StandinConfig m_config;
  AccountStore m_accounts;
  Hub m_hub;
  Router m_router;
  std::unique_ptr<FrameLog> m_log;
  Outbox m_outbox;
  SessionService m_session;
  RoomService m_rooms;
  MemberService m_members;
  MailService m_mail;
  TableService m_tables;
  UnbufferedListener m_listener;
  QTimer m_admitTimer;
  QTimer m_pingTimer;
  std::unique_ptr<WebPages> m_web;
  std::unique_ptr<HostileService> m_hostile;
  int m_nextId = 1;
  Newcomers m_newcomers;
  int m_maxNewcomers = kMaxNewcomers;
};
