#pragma once

#include "connection/framesplitter.h"
#include "connection/outmessage.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTcpSocket>

#include <functional>

// One member of the load: a loopback connection speaking the client's frames
// through the client's own builders and splitter. Its connection is opened
// by the caller, so a crowd's can all be opened before any is served.
class LoadMember : public QObject {
  Q_OBJECT
 public:
  enum class Outcome { Pending, Done, Refused, Lost };
  enum class Goal { Register, SignOn, Join };

  LoadMember(QString nick, QString password, QObject *parent = nullptr);

  QString nick() const { return m_nick; }
  Outcome outcome() const { return m_outcome; }
  QString why() const { return m_why; }
  qint64 elapsedMs() const { return m_doneAfterMs; }

  // What the member is to do: Join signs on, then joins `room`.
  void setGoal(Goal goal, const QString &room = {});
  // What the member says as soon as it is connected.
  QByteArray opening() const;
  // Goes on over `descriptor`, a connected socket that has already said
  // opening(), or fails with `why` when it is -1. The outcome turns Done or
  // fails.
  void start(qintptr descriptor, const QString &why = {});

  void send(const OutMessage &m);
  void close() { m_socket.abort(); }

  // Every frame after the step above is done.
  std::function<void(int type, int subtype, QByteArrayView payload)> onFrame;

 private:
  void onData();
  void handle(int type, int subtype, QByteArrayView payload);
  void finish(Outcome outcome, const QString &why = {});

  QString m_nick;
  QString m_password;
  QString m_room;
  Goal m_goal = Goal::SignOn;
  QTcpSocket m_socket;
  FrameSplitter m_splitter;
  QElapsedTimer m_clock;
  Outcome m_outcome = Outcome::Pending;
  QString m_why;
  qint64 m_doneAfterMs = -1;
};
