#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class SecretStore;

struct SavedAccount {
  QString name;
  QString password;

  bool operator==(const SavedAccount &) const = default;
};

namespace savedaccounts {

// The row that stands for "no account": selecting it means signing up.
inline const QString kPlaceholder = QStringLiteral("*New_User*");
bool isPlaceholder(const QString &name);

// The stored form: per account the name, code 2, the password, code 3.
// Empty pieces are skipped; a piece without code 2 is a name with no
// password; fields after the second are dropped.
QList<SavedAccount> decode(const QString &stored);
// Placeholder rows are never written.
QString encode(const QList<SavedAccount> &rows);

// Codes 2 and 3 would break the stored form.
bool isStorableText(const QString &text);

}  // namespace savedaccounts

// The login window's account list: the saved accounts, then the
// placeholder. Names persist in the settings store; the passwords go to the
// keyring (the stored form keeps an empty password field), and where no
// keyring answers they are kept only for this run.
class SavedAccountList : public QObject {
  Q_OBJECT
 public:
  explicit SavedAccountList(SecretStore *secrets, QObject *parent = nullptr);

  // Reads the stored list and asks the keyring for each password.
  void load();
  // Writes the whole list, the empty one too, so a removal persists.
  void SaveAccountList();

  const QList<SavedAccount> &rows() const { return m_rows; }
  int count() const { return static_cast<int>(m_rows.size()); }
  // First row whose name equals `name` ignoring case, or -1.
  int find(const QString &name) const;
  // The keyring has not answered yet for this row's password.
  bool passwordPending(int row) const;
  // The row's password is the one the keyring keeps (not one typed since).
  bool passwordFromKeyring(int row) const;

  void insertTop(const QString &name, const QString &password);
  void update(int row, const QString &name, const QString &password);
  void remove(int row);

  // The server sent a new password for the account being used. Returns
  // false when no row has that nick.
  bool UpdateStoredPassword(const QString &myNick, const QString &value);
  // A sign-up succeeded: the row of that nick takes the server's spelling and
  // password, or a new row goes on top. Saved in both cases. Returns the row.
  int StoreRegisteredAccount(const QString &nick, const QString &password);

  static QString storeKey();
  // The list as stored, without the placeholder.
  static QString storedText();
  static QString secretKey(const QString &name);

 Q_SIGNALS:
  void rowsChanged();
  // A password arrived from the keyring after load().
  void passwordArrived(int row);
  // The keyring answered for this name, with a password or without one.
  void passwordLookupDone(const QString &name);
  // The password of this account, which the settings held until a save
  // moved it to the keyring, was not kept: the keyring did not take it (no
  // keyring, an error, or no answer in time; a late save is deleted again).
  // It is known for this run only.
  void passwordNotKept(const QString &name);

 private:
  SecretStore *m_secrets;
  QList<SavedAccount> m_rows;
  QSet<QString> m_forgotten;  // lower-cased names removed since the last save
  QSet<QString> m_pending;    // lower-cased names whose keyring answer is awaited
  QSet<QString> m_fromKeyring;  // lower-cased names whose password came from the keyring
  QSet<QString> m_inSettings;   // lower-cased names whose password the settings still hold
};
