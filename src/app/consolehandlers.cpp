/*
 * Prints the server's console replies into the console window. A report of the member's own
 * address goes three ways: into the session, into a queued box, and into a follow-up that starts
 * the perform list.
 */
#include "app/consolehandlers.h"

#include "app/connectionlife.h"
#include "app/windowregistry.h"
#include "connection/dispatcher.h"
#include "connection/inrooms.h"
#include "foundation/session.h"
#include "rooms/windows/chatdb.h"

#include <QMessageBox>

ConsoleHandlers::ConsoleHandlers(WindowRegistry *windows, Session *session, QObject *parent)
    : QObject(parent), m_windows(windows), m_session(session) {}

void ConsoleHandlers::registerWith(Dispatcher &d) {
  // The console need not be open: the line waits in it.
  d.on<in::ConsoleReply>([this](const in::ConsoleReply &m) { m_windows->console()->ConsoleAppend(m.text); });
  d.on<in::SessionOwnAddress>([this](const in::SessionOwnAddress &m) {
    // Stored before the box is queued, so the session has the new address even while the box still
    // waits behind an earlier one.
    if (m_session) m_session->LocalAddress = m.localAddress;
    m_addresses.show({.title = QString::fromLatin1(ConnectionLife::kBoxTitle),
                      .text = m.localAddress,
                      .then = [this](QMessageBox::StandardButton) {
                        m_windows->console()->RunPerformList(PerformPlan::Trigger::OwnAddress);
                      }});
  });
}
