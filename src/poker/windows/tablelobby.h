#pragma once

#include "mainwindow/windows/peerwindows.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class ChatPassword;
class ChatSettings;
class GameCreateTable;
class GameInvite;
class JoinRequests;
class JoinTypeAhead;
class OutMessage;
class QMessageBox;
class QWidget;
class Sender;
class Session;
class TableWindows;
class gameList;
namespace in {
struct TableInvitation;
}

// The way to a table: the table list, the creation dialog and the
// invitation prompts, with what they share (the already-at-table refusal,
// the password prompt). Windows it makes delete themselves on close; those
// still open go with the lobby.
class TableLobby : public QObject {
  Q_OBJECT
 public:
  struct Services {
    Session *session = nullptr;  // MyNick
    ChatSettings *settings = nullptr;
    Sender *sender = nullptr;
    TableWindows *tables = nullptr;
    // The joins the member asks for, and where the keys typed for them wait.
    JoinRequests *joins = nullptr;
    JoinTypeAhead *typeAhead = nullptr;
    // The prompt the room list shares, and a new prompt of its own; without
    // them the lobby makes its own.
    std::function<ChatPassword *()> sharedPasswordPrompt;
    std::function<ChatPassword *()> newPasswordPrompt;
    // Whether the main window is on screen (not in the tray); shown without it.
    std::function<bool()> mainShown;
    // Without it: EventSounds::current().
    std::function<void(int soundEvent)> playSound;
    // A window made here joins the theme, the transparency and the exit.
    std::function<void(QWidget *)> adopt;
    // The main-window item of `kind` is checked while its window is open.
    std::function<void(ToolWindow kind)> markToolWindow;
  };

  explicit TableLobby(Services services, QObject *parent = nullptr);
  ~TableLobby() override;

  const Services &services() const { return m_services; }

  // The table list, made hidden when not loaded.
  gameList *tableList();
  gameList *loadedTableList() const;
  // The creation dialog, made hidden when not loaded, its name preset.
  GameCreateTable *createTable();
  GameCreateTable *loadedCreateTable() const;
  // As the table list's Create button opens it: shown, restored, checked in
  // the main menu, the name preset.
  void OpenCreateTable();

  // A prompt for the invitation unless it is dropped (ignored inviter,
  // table open, prompt for it on screen, three on screen).
  void ShowTableInvitation(const in::TableInvitation &invitation);
  QList<GameInvite *> loadedInvitations() const;

  bool IsAtTable(const QString &table) const;
  // Brings the open window of `table` forward and says so in a box.
  QMessageBox *RefuseAlreadyAtTable(const QString &table);
  // No window opens for `table`, as too many are open: the server, which
  // seated the member there, is told he left, and a box says why. One box
  // at a time; it names the table refused last.
  QMessageBox *RefuseTooManyTables(const QString &table);
  // The password prompt asks for the table's password and sends the join:
  // the shared one, or one of its own.
  void AskTablePassword(const QString &table, bool ownPrompt);

  // The member asked for a seat at `table` in window `from`: the keys typed
  // there from now on wait for the table's window.
  void joinAsked(const QString &table, QWidget *from) const;
  // The seat asked for at `table` went to the server.
  void joinSent(const QString &table) const;
  QString myNick() const;
  bool send(const OutMessage &message) const;
  void playSound(int soundEvent) const;

 private:
  void adopt(QWidget *window) const;

  Services m_services;
  QPointer<gameList> m_list;
  QPointer<GameCreateTable> m_create;
  QList<QPointer<GameInvite>> m_invites;
  // Prompts made here when the services make none.
  QList<QPointer<ChatPassword>> m_ownPrompts;
  QPointer<ChatPassword> m_sharedPrompt;
  QPointer<QMessageBox> m_tooMany;
};
