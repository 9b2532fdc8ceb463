/*
 * Makes the windows through which the member finds, creates or is invited to a table, and answers
 * when a table is already open or can't be opened. The list and the creation dialog are made on
 * first use and handed to the adopt service. QPointers track these windows, so one that has
 * deleted itself reads as null and is made again on the next request. Checks on open tables go
 * through the TableWindows service, and messages to the server through send. Services may be
 * absent, and the code tests for each before using it.
 */
#include "poker/windows/tablelobby.h"

#include "connection/inpoker.h"
#include "connection/outpoker.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/eventsounds.h"
#include "foundation/session.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/plaintext.h"
#include "poker/invitationrules.h"
#include "poker/tableopening.h"
#include "poker/windows/game.h"
#include "poker/windows/gamecreatetable.h"
#include "poker/windows/gameinvite.h"
#include "poker/windows/gamelist.h"
#include "poker/windows/tablechat.h"
#include "poker/windows/tablehandlers.h"
#include "rooms/joinrequests.h"
#include "rooms/windows/chatpassword.h"
#include "rooms/windows/jointypeahead.h"

#include <QLineEdit>

// The lobby only borrows the objects that the services point to; its destructor deletes none of
// them.
TableLobby::TableLobby(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)) {}

// Deletes the windows still open; a QPointer whose window is already gone gives null, which delete
// ignores. The shared password prompt needs no line of its own, since one made here is also in
// m_ownPrompts.
TableLobby::~TableLobby() {
  for (const QPointer<GameInvite> &w : std::as_const(m_invites)) delete w.data();
  for (const QPointer<ChatPassword> &w : std::as_const(m_ownPrompts)) delete w.data();
  delete m_create.data();
  delete m_list.data();
}

void TableLobby::adopt(QWidget *window) const {
  if (m_services.adopt) m_services.adopt(window);
}

void TableLobby::joinAsked(const QString &table, QWidget *from) const {
  if (m_services.joins) m_services.joins->askedTable(table, from);
}

void TableLobby::joinSent(const QString &table) const {
  if (m_services.joins) m_services.joins->sent(JoinPlace::Table, table);
}

QString TableLobby::myNick() const {
  return m_services.session ? m_services.session->MyNick : QString();
}

// False when there is no sender, without trying to send.
bool TableLobby::send(const OutMessage &message) const {
  return m_services.sender && m_services.sender->SendPacket(message);
}

// The service, when set, replaces EventSounds entirely; with neither present the call is silent.
void TableLobby::playSound(int soundEvent) const {
  if (m_services.playSound) {
    m_services.playSound(soundEvent);
  } else if (EventSounds *sounds = EventSounds::current()) {
    sounds->PlayEventSound(soundEvent);
  }
}

gameList *TableLobby::tableList() {
  if (!m_list) {
    m_list = new gameList(*this);
    adopt(m_list);
  }
  return m_list;
}

// Null when no list is loaded; unlike tableList, it never makes one.
gameList *TableLobby::loadedTableList() const {
  return m_list;
}

GameCreateTable *TableLobby::loadedCreateTable() const {
  return m_create;
}

GameCreateTable *TableLobby::createTable() {
  if (!m_create) {
    m_create = new GameCreateTable(m_services.settings, m_services.sender);
    m_create->setJoinRequests(m_services.joins);
    m_create->presetName(myNick());
    adopt(m_create);
  }
  return m_create;
}

void TableLobby::OpenCreateTable() {
  GameCreateTable *dialog = createTable();
  dialog->show();
  // Clears only the minimised bit, so a maximised dialog stays maximised.
  if (dialog->isMinimized()) dialog->setWindowState(dialog->windowState() & ~Qt::WindowMinimized);
  dialog->raise();
  if (m_services.markToolWindow) m_services.markToolWindow(ToolWindow::CreateTable);
  // createTable presets the name only when it makes the dialog; one already loaded gets the
  // current nick here.
  dialog->presetName(myNick());
}

// A closed prompt can still exist until it is deleted, so it is left out and does not count as on
// screen when the next invitation is judged.
QList<GameInvite *> TableLobby::loadedInvitations() const {
  QList<GameInvite *> out;
  for (const QPointer<GameInvite> &w : m_invites)
    if (w && !w->closed()) out.append(w);
  return out;
}

void TableLobby::ShowTableInvitation(const in::TableInvitation &invitation) {
  QStringList onScreen;
  for (const GameInvite *w : loadedInvitations()) onScreen.append(w->table());
  const QStringList ignored = m_services.settings ? m_services.settings->IgnoreList : QStringList();
  const auto verdict = poker::JudgeInvitation(invitation.table, invitation.inviter, ignored,
                                              IsAtTable(invitation.table), onScreen);
  if (verdict != poker::InvitationVerdict::Show) return;
  // Drops the entries of prompts already deleted, so the list does not grow with each invitation.
  m_invites.removeAll(nullptr);
  auto *prompt = new GameInvite(*this, invitation);
  MakeQuiet(prompt);
  m_invites.append(prompt);
  adopt(prompt);
  // Without the service the main window counts as shown.
  const bool mainShown = !m_services.mainShown || m_services.mainShown();
  // In the tray the prompt waits minimised, with the private-message sound.
  if (mainShown) {
    playSound(4);
    prompt->show();
  } else {
    playSound(5);
    prompt->showMinimized();
  }
}

bool TableLobby::IsAtTable(const QString &table) const {
  return m_services.tables && !m_services.tables->FindTableWindow(table).isEmpty();
}

QMessageBox *TableLobby::RefuseAlreadyAtTable(const QString &table) {
  const QList<Game *> open = m_services.tables ? m_services.tables->FindTableWindow(table) : QList<Game *>();
  // Null when no window is open for the table; the box below then appears without a parent.
  Game *window = open.value(0);
  if (window) {
    // Clearing both bits brings the window back at its normal size, even if it was maximised.
    window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    window->show();
    window->raise();
    window->activateWindow();
    // The member addressed the table: what he types at once is its chat's,
    // and the box above it takes none of it.
    if (m_services.typeAhead) m_services.typeAhead->alreadyOpen(window->chat()->input());
  }
  return ShowQuietBox(QMessageBox::NoIcon, QStringLiteral("Error: Already located on table.."),
                      QStringLiteral("You are already located on table: ") + table + QLatin1Char('!'),
                      QMessageBox::Ok, window);
}

QMessageBox *TableLobby::RefuseTooManyTables(const QString &table) {
  // The name came from the server, so it goes back as it came.
  send(out::TableLeave(table));
  const QString text = poker::TooManyTablesText(table);
  // A box the member closed is gone once the event loop deletes it.
  if (m_tooMany && m_tooMany->isVisible()) {
    setPlainBoxText(m_tooMany, BoundedText(text));
    return m_tooMany;
  }
  // The server seated the member: the box comes unasked.
  m_tooMany = ShowQuietBox(QMessageBox::Information, QStringLiteral("Error: Too many tables.."), text);
  return m_tooMany;
}

void TableLobby::AskTablePassword(const QString &table, bool ownPrompt) {
  // A service that is set but returns null means no prompt at all: the fallback below runs only
  // when the service itself is missing.
  const auto &make = ownPrompt ? m_services.newPasswordPrompt : m_services.sharedPasswordPrompt;
  ChatPassword *prompt = make ? make() : nullptr;
  if (!make) {
    // Only the shared prompt is reused; a request for an own prompt makes a new one each time.
    if (!ownPrompt) prompt = m_sharedPrompt;
    if (!prompt) {
      prompt = new ChatPassword(m_services.sender, m_services.settings);
      m_ownPrompts.removeAll(nullptr);
      m_ownPrompts.append(prompt);
      adopt(prompt);
      if (!ownPrompt) m_sharedPrompt = prompt;
    }
  }
  if (prompt) prompt->AskPassword(table, true);
}
