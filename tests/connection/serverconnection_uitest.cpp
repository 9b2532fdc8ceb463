/*
 * Shows that an open message box does not hold up the connection: one handler opens the box, a
 * second collects payloads, and the server then sends a ping and a chat line that must both get
 * through while the box is still visible.
 */
#include "support/clientrig.h"
#include "support/scriptedserver.h"
#include "support/testhelpers.h"

#include <QMessageBox>
#include <QPointer>

#include <gtest/gtest.h>

// A box raised by a handler is opened, not run: pings are answered and
// later frames handled while it is up.
TEST(ServerConnectionUi, FramesKeepFlowingWhileABoxIsOpen) {
  ScriptedServer server;
  ClientRig client;
  QPointer<QMessageBox> box;
  QList<QByteArray> lines;
  client.dispatcher.setHandler(4, 3, [&](QByteArrayView payload) -> StepResult {
    box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Attention!"), QString::fromLatin1(payload));
    // The box deletes itself once closed, which turns the QPointer null, so the checks below test
    // box before using it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return std::nullopt;
  });
  client.dispatcher.setHandler(2, 7, [&](QByteArrayView p) -> StepResult {
    lines.append(p.toByteArray());
    return std::nullopt;
  });
  client.connectTo(server.port());
  ASSERT_TRUE(server.expectNext(1, 4, "6.1.0"));

  server.send(4, 3, "Maintenance at noon");
  ASSERT_TRUE(waitUntil([&] { return box && box->isVisible(); }));
  server.send(1, 10, "");
  EXPECT_TRUE(server.expectNext(1, 10, "Pong"));
  server.send(2, 7, "Lobby:ann:hi");
  ASSERT_TRUE(waitUntil([&] { return lines.size() == 1; }));
  EXPECT_TRUE(box && box->isVisible());
  box->accept();
}
