/*
 * Joins the connection classes for a test and turns their signals into lines of text in events, so
 * that a test can compare what happened and in which order. The constructor does all the wiring;
 * connectTo then starts a connection and waitConnected waits for the link to report it.
 */
#include "support/clientrig.h"

#include "support/testhelpers.h"

ClientRig::ClientRig() {
  session.PacketTag = 20;
  // Reads the member at each call, so a test may still change settings after the rig is made.
  connection.setSettingsProvider([this] { return settings; });
  connection.setConnectPurpose(ConnectPurpose::Login);
  keepAlive.registerWith(dispatcher);
  // Each slot below copies record, which holds this rig's address, so the rig must stay where it
  // was made.
  auto record = [this](const QString &e) { events.append(e); };
  QObject::connect(&connection, &ServerConnection::signUpStarting, [=] { record("signUpStarting"); });
  QObject::connect(&connection, &ServerConnection::disconnectedState,
                   [=](bool notify) { record(notify ? "disconnected(true)" : "disconnected(false)"); });
  QObject::connect(&connection, &ServerConnection::loginButtonReset, [=] { record("loginButtonReset"); });
  QObject::connect(&connection, &ServerConnection::reconnectCountdownRestart,
                   [=] { record("countdownRestart"); });
  QObject::connect(&connection, &ServerConnection::reconnectCountdownStop, [=] { record("countdownStop"); });
  QObject::connect(&connection, &ServerConnection::trayImageRequested,
                   [=](int image) { record(QStringLiteral("tray(%1)").arg(image)); });
  QObject::connect(&connection, &ServerConnection::messageBox,
                   [=](const QString &text, const QString &title) {
                     record(QStringLiteral("box(%1|%2)").arg(text, title));
                   });
  QObject::connect(&keepAlive, &KeepAlive::pingTimedOut, [=] { record("pingTimedOut"); });
  QObject::connect(&connection, &ServerConnection::loginRefused, [=] { record("loginRefused"); });
}

void ClientRig::connectTo(quint16 port, const QString &host) {
  connection.connectToServer(host, port);
}

bool ClientRig::waitConnected(int timeoutMs) {
  return waitUntil([this] { return link.state() == ServerLink::Connected; }, timeoutMs);
}
