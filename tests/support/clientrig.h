#pragma once

#include "connection/dispatcher.h"
#include "connection/keepalive.h"
#include "connection/serverconnection.h"
#include "connection/serverlink.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"

#include <QList>
#include <QString>

// The client's connection parts wired together as the program wires them,
// with every signal for the windows recorded.
struct ClientRig {
  ErrorLog log;
  Session session;
  Dispatcher dispatcher{&log};
  ServerLink link;
  ServerConnection connection{&link, &session, &dispatcher, &log};
  KeepAlive keepAlive{&connection, &session};
  LinkSettings settings;

  QStringList events;  // one line per window signal, in order

  ClientRig();
  void connectTo(quint16 port, const QString &host = QStringLiteral("127.0.0.1"));
  bool waitConnected(int timeoutMs = 5000);
};
