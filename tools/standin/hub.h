#pragma once

#include "accountstore.h"
#include "roomregistry.h"
#include "standinclient.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

// What every part of the server shares: the accounts, the rooms and the
// connections, with the look-ups and presence records they all need.
class Hub {
 public:
  // The rate the server announces at sign-on, for the members' meters.
  static constexpr int kFloodLimit = 10;

  explicit Hub(AccountStore &accounts);

  AccountStore &accounts() { return m_accounts; }
  RoomRegistry &rooms() { return m_rooms; }

  void add(StandinClient *client) { m_clients.insert(client); }
  void remove(StandinClient *client);
  QList<StandinClient *> clients() const { return m_clients.values(); }

  // The signed-on connection of a member, or null.
  StandinClient *online(const QString &nick) const;
  // In the order they connected.
  QList<StandinClient *> signedOn() const { return m_signedOn.values(); }
  qsizetype signedOnCount() const { return m_signedOn.size(); }
  // Moves a client past the greeting: its password for `nick` was right.
  void setLoggedIn(StandinClient &client, const QString &nick);
  // The connections past the greeting as `nick`, whatever its letter case.
  QList<StandinClient *> sessionsOf(const QString &nick) const {
    return m_sessions.value(nick.toCaseFolded());
  }
  // Moves a client to or from the signed-on stage.
  void setSignedOn(StandinClient &client);
  void setSignedOff(StandinClient &client, StandinClient::Stage stage);
  // Every signed-on member hears the online count again soon after it
  // changed, once for a burst of sign-ons.
  void onlineCountChanged();

  // Writes the accounts file soon, away from the loop, once for every change
  // made meanwhile, so a crowd registering costs a few writes instead of one
  // per member. `then` runs on the loop once the change is on disk, or
  // `failed` instead when the write failed and the old file stayed. A
  // failure is reported on standard error.
  void saveAccounts(std::function<void()> then = {}, std::function<void()> failed = {});
  // Writes now what is waiting, and returns once everything is on disk.
  void flushAccounts();
  void attention(StandinClient &client, const QString &text) const;

  // Text one member gives that goes into another member's records: without
  // the record separators ":" and ";".
  static QString relayable(QString text);

  // One BuddyStatus record of `subject` for a watcher who files it in `group`.
  QString statusRecord(const StandinClient &subject, QChar code, const QString &group) const;
  // The group a member files `nick` in, or an empty text when not a buddy.
  static QString buddyGroup(const Account &owner, const QString &nick);
  // A live record to every signed-on member who lists `subject` as a buddy.
  void tellWatchers(const StandinClient &subject, QChar code);
  // The one way a member's buddy list changes once the server runs: who
  // watches whom follows it.
  void setBuddies(Account &owner, QStringList buddies);

  // Accounts banned or suspended by a moderator: refused at login until
  // the server restarts.
  void bar(const QString &nick) { m_barred.insert(nick.toCaseFolded()); }
  bool barred(const QString &nick) const { return m_barred.contains(nick.toCaseFolded()); }

  // The nick with its rank mark for a room's user list.
  QString markedNick(const Room &room, const QString &nick);

 private:
  void watch(StandinClient &watcher);
  void unwatch(const StandinClient &watcher);
  void endSession(StandinClient &client);
  void tellCount();
  // Starts writing what is waiting, or leaves it for when the write under
  // way is done.
  void startSave();
  void reportSaveError(const QString &error) const;

  AccountStore &m_accounts;
  RoomRegistry m_rooms;
  QSet<StandinClient *> m_clients;
  // By case-folded nick: those past the greeting, so a login finds the
  // sessions it replaces without a walk through every connection.
  QHash<QString, QList<StandinClient *>> m_sessions;
  QHash<QString, StandinClient *> m_online;  // by case-folded nick
  QMap<int, StandinClient *> m_signedOn;     // by connection id
  // The signed-on members by each case-folded nick on their buddy lists (by
  // connection id), and those nicks by member: a sign-on reaches its
  // watchers without a walk through everyone's list.
  QHash<QString, QMap<int, StandinClient *>> m_watchers;
  QHash<const StandinClient *, QStringList> m_watching;
  QSet<QString> m_barred;  // case-folded nicks
  QTimer m_saveTimer;  // also where finished writes are answered: gone with the hub
  QTimer m_countTimer;
  int m_countFrom = 0;  // the connection id a round of counts goes on from; 0 between rounds
  bool m_countAgain = false;
  struct AfterSave {
    std::function<void()> then;
    std::function<void()> failed;
  };
  // What runs once a save is done.
  void afterSave(const std::vector<AfterSave> &after, const QString &error) const;

  std::vector<AfterSave> m_afterSave;
  bool m_saveWanted = false;
  bool m_writing = false;
};
