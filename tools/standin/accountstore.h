#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

struct MailItem {
  QString from;
  QString date;  // as the inbox shows it, "M/d/yyyy - h:mm:ss AP"
  QString subject;
  QString body;
};

struct Account {
  QString nick;  // letter case as the member chose it
  QByteArray salt;
  QByteArray hash;
  int iterations = 0;

  QString email, firstName, lastName, homepage, location, gender, lineSpeed, birthday;
  QString referralType, referral;

  std::array<bool, 7> rights{};
  int level = 1;  // 1 plain member .. 5 ("@³" in room lists)
  int score = 0;
  QString profile;
  QStringList buddies;  // "group.nick" entries in the member's order
  QList<MailItem> mail;
};

// The members of the stand-in, kept in one JSON file in the data folder.
// Passwords are stored only as a salted PBKDF2 hash.
class AccountStore {
 public:
  explicit AccountStore(QString filePath);

  // Reads the file; a missing file is created with the demo accounts.
  bool load(QString *error = nullptr);
  // Writes the whole file, or leaves the old one untouched.
  bool save(QString *error = nullptr);

  Account *find(const QString &nick);
  const std::vector<std::unique_ptr<Account>> &all() const { return m_accounts; }
  Account &create(const QString &nick, const QString &password);

  static void setPassword(Account &account, const QString &password);
  static bool verify(const Account &account, const QString &password);

  struct Demo {
    const char *nick;
    const char *password;
    int level;
    bool allRights;
  };
  static const QList<Demo> &demoAccounts();

  QString filePath() const { return m_path; }

 private:
  QString m_path;
  std::vector<std::unique_ptr<Account>> m_accounts;
};
