#pragma once

#include "accountstore.h"
#include "roomregistry.h"
#include "standinclient.h"

#include <QList>
#include <QString>

// What every part of the server shares: the accounts, the rooms and the
// connections, with the look-ups and presence records they all need.
class Hub {
 public:
  explicit Hub(AccountStore &accounts) : m_accounts(accounts) {}

  AccountStore &accounts() { return m_accounts; }
  RoomRegistry &rooms() { return m_rooms; }

  void add(StandinClient *client) { m_clients.append(client); }
  void remove(StandinClient *client) { m_clients.removeAll(client); }
  const QList<StandinClient *> &clients() const { return m_clients; }

  // The signed-on connection of a member, or null.
  StandinClient *online(const QString &nick) const;
  QList<StandinClient *> signedOn() const;

  // Writes the accounts file; a failure is reported on standard error.
  void saveAccounts();
  void attention(StandinClient &client, const QString &text) const;

  // One BuddyStatus record of `subject` for a watcher who files it in `group`.
  QString statusRecord(const StandinClient &subject, QChar code, const QString &group) const;
  // The group a member files `nick` in, or an empty text when not a buddy.
  static QString buddyGroup(const Account &owner, const QString &nick);
  // A live record to every signed-on member who lists `subject` as a buddy.
  void tellWatchers(const StandinClient &subject, QChar code);

  // The nick with its rank mark for a room's user list.
  QString markedNick(const Room &room, const QString &nick);

 private:
  AccountStore &m_accounts;
  RoomRegistry m_rooms;
  QList<StandinClient *> m_clients;
};
