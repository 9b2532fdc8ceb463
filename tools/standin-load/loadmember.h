#pragma once

#include "connection/framesplitter.h"
#include "connection/outmessage.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTcpSocket>

#include <functional>

// One member of the load: a loopback connection speaking the client's frames
// through the client's own builders and splitter.
class LoadMember : public QObject {
  Q_OBJECT
 public:
  enum class Outcome { Pending, Done, Refused, Lost };

  LoadMember(QString nick, QString password, quint16 port, QObject *parent = nullptr);

  QString nick() const { return m_nick; }
  Outcome outcome() const { return m_outcome; }
  QString why() const { return m_why; }
  qint64 elapsedMs() const { return m_doneAfterMs; }
  // From connectToHost() to the connection accepted, or -1.
  qint64 connectMs() const { return m_connectedAfterMs; }

  // Each starts connecting; the outcome turns Done or fails.
  void registerAccount();
  void signOn();
  // Signs on, then joins `room`: Done once inside.
  void joinRoom(const QString &room);

  void send(const OutMessage &m);
  void close() { m_socket.abort(); }

  // Every frame after the step above is done.
  std::function<void(int type, int subtype, QByteArrayView payload)> onFrame;

 private:
  enum class Goal { Register, SignOn, Join };
  void start(Goal goal);
  void onConnected();
  void onData();
  void handle(int type, int subtype, QByteArrayView payload);
  void finish(Outcome outcome, const QString &why = {});

  QString m_nick;
  QString m_password;
  QString m_room;
  quint16 m_port;
  Goal m_goal = Goal::SignOn;
  QTcpSocket m_socket;
  FrameSplitter m_splitter;
  QElapsedTimer m_clock;
  Outcome m_outcome = Outcome::Pending;
  QString m_why;
  qint64 m_doneAfterMs = -1;
  qint64 m_connectedAfterMs = -1;
};
