#pragma once

#include "hostilecases.h"
#include "hub.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTimer>

#include <vector>

// The hostile mode: a member who joins a room gets, once, every case of
// hostilecases.h, paced so that the server never holds much unsent; the run
// ends with a room line saying so. A timed case is followed by a ping, and
// the run goes on only when the member answers it (or after kPongWaitMs),
// reporting on standard output how long the answer took once the case and
// the ping had left the server (the time to pass 16 MiB over the loopback
// is the system's, not the member's). Each message the member then writes to
// the hostile sender is answered with the next damaged stream, which ends
// the connection. The run offers the member a direct link from the hostile
// sender, whose end sends hostilecases.h's peer files. A trap address that every picture and page of the run
// names reports on standard output any attempt to fetch it.
class HostileService : public QObject {
  Q_OBJECT
 public:
  explicit HostileService(Hub &hub, QObject *parent = nullptr);

  // Opens the trap and the hostile peer; false with the reason when one
  // cannot listen.
  bool start(QString *error);
  quint16 trapPort() const { return m_trap.serverPort(); }
  // Attempts to fetch anything from the trap so far.
  int trapHits() const { return m_trapHits; }

  void joined(StandinClient &client, const QString &payload);
  void answered(StandinClient &client, const QString &payload);
  void ponged(StandinClient &client);

  // Never more than this waits unsent for a member during a run.
  static constexpr qint64 kMaxQueued = 512 * 1024;
  static constexpr int kPongWaitMs = 60000;
  // After an answer the run rests this long, so the member's work left
  // from one timed case (repaints, layouts) is not counted in the next.
  static constexpr int kRestMs = 300;

 private:
  struct Run {
    QPointer<StandinClient> client;
    QString key;  // the member's case-folded nick
    QList<hostile::Frame> frames;
    qsizetype next = 0;
    // The ping after a timed case: its number among the member's pings,
    // when it was written, when the last of it left, and what it followed.
    int awaitedPing = 0;
    QElapsedTimer pingSent;
    QElapsedTimer delivered;
    qint64 deliveredAtMs = 0;  // on the steady clock
    QString timedCase;
    QElapsedTimer answered;  // since the last answer
  };
  void step();
  void reportPong(Run &run, bool answered);

  Hub &m_hub;
  QTcpServer m_trap;
  QTcpServer m_peer;  // the hostile sender's end of a direct link
  int m_trapHits = 0;
  std::vector<Run> m_runs;
  QSet<QString> m_started;        // case-folded nicks whose run began
  QHash<QString, int> m_damaged;  // damaged streams sent, by case-folded nick
  QTimer m_timer;
};
