/*
 * Opens poker table windows and keeps track of them, and makes the card pictures and the lobby on
 * first use. Tables are held by tracked pointers, which turn null when a window is deleted;
 * loadedTables() also leaves out windows that have closed but still exist, and the searches, the
 * closing and the name lookup all build on it. Table windows and lobby get their links to the rest
 * of the program as services when they are made.
 */
#include "app/pokerfamily.h"

#include "app/windowregistry.h"
#include "foundation/eventsounds.h"
#include "mainwindow/windows/chatmain.h"
#include "poker/windows/frmcards.h"
#include "poker/windows/game.h"
#include "poker/windows/tablelobby.h"
#include "privatemessages/windows/chatpm.h"
#include "rooms/windows/chatsmile.h"

PokerFamily::PokerFamily(WindowRegistry &windows, WindowKeeper &keeper) : WindowFamily(windows, keeper) {}

PokerFamily::~PokerFamily() = default;

// Makes a new window at every call and does not look for one already open; a caller that wants to
// reuse a table asks FindTableWindow() first.
Game *PokerFamily::OpenTableWindow() {
  Game::Services services;
  services.session = m_services.session;
  services.settings = m_services.settings;
  services.sender = m_services.sender;
  // The tables share one card store by plain pointer, so it has to outlive them.
  services.cards = cardStore();
  services.chatBudget = m_windows.chatBudget();
  ChatMain *mainWindow = m_windows.main();
  services.magnet = mainWindow->Magnet();
  services.magnetParent = mainWindow;
  if (EventSounds *sounds = m_services.sounds)
    services.playSound = [sounds](int soundEvent) { sounds->PlayEventSound(soundEvent); };
  services.openPrivate = [this](const QString &nick) { m_windows.pm()->OpenPMTab(nick); };
  services.isBuddy = [this](const QString &nick) { return m_windows.isBuddy(nick); };
  services.joins = &m_windows.joinRequests();
  // The table passes itself in, so its name is read when the picker opens; at this point the
  // window does not exist yet.
  services.openSmileys = [this](Game *table, const QPoint &at) {
    m_windows.smileyPicker()->SetSmileTarget({SmileyAim::Owner::Table, 0, table->TableName()}, at);
  };
  auto *table = new Game(services);
  // Tables come and go all evening: forget the ones already gone.
  m_keeper.keepAnew(table);
  m_tables.removeAll(nullptr);
  m_tables.append(table);
  return table;
}

QList<Game *> PokerFamily::FindTableWindow(const QString &table) const {
  QList<Game *> found;
  for (Game *g : loadedTables())
    if (g->isNamed(table)) found.append(g);
  return found;
}

QList<Game *> PokerFamily::loadedTables() const {
  QList<Game *> out;
  // A window that closed is on its way out, even before it is deleted.
  for (const QPointer<Game> &g : m_tables)
    if (g && !g->closed()) out.append(g);
  return out;
}

void PokerFamily::RefuseTable(const QString &table) {
  m_windows.joinTypeAhead().missed(JoinPlace::Table, table, JoinTypeAhead::Miss::CannotOpen);
  tableLobby()->RefuseTooManyTables(table);
}

void PokerFamily::closeAllTables() {
  // Loops over a list of its own, so a change to m_tables while a window closes does not disturb
  // the loop.
  for (Game *g : loadedTables()) g->close();
}

QString PokerFamily::openTableName() const {
  // Tables without a name are passed over: with a nameless first window and a named second one,
  // the second name is returned.
  for (Game *g : loadedTables())
    if (!g->TableName().isEmpty()) return g->TableName();
  return {};
}

const frmCards *PokerFamily::cardStore() {
  if (!m_cards) m_cards = std::make_unique<frmCards>();
  return m_cards.get();
}

TableLobby *PokerFamily::tableLobby() {
  if (!m_lobby) {
    TableLobby::Services s;
    s.session = m_services.session;
    s.settings = m_services.settings;
    s.sender = m_services.sender;
    s.tables = &m_windows;
    s.joins = &m_windows.joinRequests();
    s.typeAhead = &m_windows.joinTypeAhead();
    s.sharedPasswordPrompt = [this] { return m_windows.passwordPrompt(); };
    s.newPasswordPrompt = [this] { return m_windows.newPasswordPrompt(); };
    s.mainShown = [this] { return m_windows.mainVisible(); };
    if (EventSounds *sounds = m_services.sounds)
      s.playSound = [sounds](int soundEvent) { sounds->PlayEventSound(soundEvent); };
    s.adopt = [this](QWidget *window) { m_keeper.adopt(window); };
    s.markToolWindow = [this](ToolWindow kind) { m_windows.main()->WatchToolWindow(kind); };
    m_lobby = std::make_unique<TableLobby>(std::move(s));
  }
  return m_lobby.get();
}

void PokerFamily::dropLobby() {
  // A later call of tableLobby() would build a new lobby, so nothing should ask for it once this
  // has run.
  m_lobby.reset();
}
