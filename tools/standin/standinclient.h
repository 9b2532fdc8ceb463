#pragma once

#include "connection/framesplitter.h"
#include "connection/serverpacket.h"
#include "floodguard.h"
#include "protocol.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

#include <optional>

class FrameLog;
class StandinClient;

// The connections with output waiting in this turn of the event loop,
// written out together as the turn ends. An event posted for the writing
// would cost a turn of its own, and with it another poll over every socket.
class Outbox : public QObject {
 public:
  void add(StandinClient *client);

 private:
  void flush();

  QPointer<QAbstractEventDispatcher> m_loop;
  QList<QPointer<StandinClient>> m_waiting;
};

// One client connection: frames in and out, and what the server knows about
// the member on it.
class StandinClient : public QObject {
  Q_OBJECT

 public:
  enum class Stage {
    Greeting,  // connected, not logged in
    LoggedIn,  // password accepted, the ad banner not yet acknowledged
    SignedOn,  // a member other members see
  };

  StandinClient(QTcpSocket *socket, int id, FrameLog *log, Outbox *outbox, QObject *parent = nullptr);
  ~StandinClient() override;

  // Output waiting for a member that does not read past this ends its
  // connection: the server never holds more for one member.
  static constexpr qint64 kMaxUnsentBytes = 8 * 1024 * 1024;
  // A closing connection whose peer does not take what is left is cut off
  // after this long (through the clock's scale).
  static constexpr int kCloseDeadlineMs = 5000;

  // A message as it goes on the wire: made once, however many members get it.
  struct Frame {
    msg::Id id;
    QByteArray payload;  // for the frame log
    QByteArray bytes;
  };
  static std::optional<Frame> frame(msg::Id id, const QString &payload);

  int id() const { return m_id; }
  void send(msg::Id id, const QString &payload);
  void send(const Frame &frame);
  // Bytes exactly as given, whatever they say: for the hostile mode.
  void sendRaw(const QByteArray &bytes);
  qint64 unsentBytes() const { return m_out.size() + (m_socket ? m_socket->bytesToWrite() : 0); }
  // Sends what is queued, then closes; cut off at the deadline.
  void closeAfterSending();
  // Closes at once, dropping what is queued: the file is free on return.
  void abort(const QString &why);
  // Stops handing out frames until resume(), for a member whose previous
  // frame waits for a worker: its frames keep their order. Pauses nest.
  void pause() { ++m_paused; }
  void resume();
  bool paused() const { return m_paused > 0; }
  // Frames the member sent, behind a pause that has ended, wait for a later
  // turn of the loop to be handed out: they came in time, whenever the
  // server takes them.
  bool framesWaiting() const { return m_takeQueued; }
  // The peer's IPv4 address as one number, most significant byte first,
  // as it connected: it stays known once the connection is closed.
  quint32 peerAddress() const { return m_peerAddress; }
  bool connected() const;
  // Connected and not on its way out: what a late answer of a worker
  // checks before it acts for the member.
  bool isOpen() const { return connected() && !m_closing; }
  // Writes what this turn queued.
  void flush();
  // Writes what is queued and `bytes` through to the socket, waiting up to
  // `ms`: for a server about to die in the middle of a frame.
  void writeThrough(const QByteArray &bytes, int ms);

  Stage stage = Stage::Greeting;
  QString nick;  // the account's nick once logged in
  // Since the password was accepted: the banner's answer is due a while
  // after that, whenever the sign-on deadline falls.
  QElapsedTimer loggedInFor;
  // The registration form is open on the other side.
  bool signingUp = false;
  QString version;
  bool away = false;
  QString awayText;
  int missedPongs = 0;
  // Pings sent and pongs come back since the connection began: the client
  // answers in order, so the n-th pong answers the n-th ping.
  int pingsSent = 0;
  int pongsReceived = 0;
  qsizetype onlineCountShown = -1;
  // Lines this member sends to others, against the announced limit.
  FloodGuard flood;

 Q_SIGNALS:
  // The payload is valid during the call only.
  void packetReceived(StandinClient *client, int type, int subtype, QByteArrayView payload);
  void closed(StandinClient *client);

 private:
  void onReadyRead();
  void takeFrames();
  void onDisconnected();
  void dropSlowReader();
  void queue(const QByteArray &bytes);

  QPointer<QTcpSocket> m_socket;
  quint32 m_peerAddress;  // 0 when not IPv4
  int m_id;
  FrameLog *m_log;
  Outbox *m_outbox;
  FrameSplitter m_splitter;
  // What this turn of the event loop has for the member: written at its end,
  // in one go.
  QByteArray m_out;
  bool m_inOutbox = false;
  int m_paused = 0;
  bool m_takeQueued = false;
  bool m_closing = false;
  bool m_reported = false;
  // Raw bytes queued on purpose (the hostile mode's frames, up to the
  // largest a frame may be): they do not make the member a slow reader.
  qint64 m_rawQueued = 0;
};
