#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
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

// A stored password: a salted PBKDF2-HMAC-SHA256 key.
struct PasswordHash {
  QByteArray salt;
  QByteArray hash;
  int iterations = 0;
};

// The members of the stand-in, kept in one JSON file in the data folder,
// readable by its owner only. Passwords are stored only as a salted PBKDF2
// hash. Hashing, and writing the file, run on worker threads so the server
// keeps relaying while members log in and register.
class AccountStore {
 public:
  explicit AccountStore(QString filePath);
  ~AccountStore();

  // Reads the file; a missing file is created with the demo accounts.
  bool load(QString *error = nullptr);
  // Writes the whole file, or leaves the old one untouched. Waits for the
  // writes under way first, so an older copy never lands over this one.
  bool save(QString *error = nullptr);
  // The same for the accounts as they are now, on a worker thread: the loop
  // only copies them. Writes land one at a time in the order asked for;
  // `done` runs on `context`'s thread once the file is committed, with the
  // error, or an empty text, and not at all once `context` is gone.
  void saveLater(QObject *context, std::function<void(const QString &error)> done);
  // Returns once every write asked for is on disk.
  void waitForWrites();

  Account *find(const QString &nick);
  const std::vector<std::unique_ptr<Account>> &all() const { return m_accounts; }
  Account &create(const QString &nick, const QString &password);
  Account &create(const QString &nick, const PasswordHash &password);
  // Drops `account`, which nobody may use any more.
  void remove(const Account &account);

  static void setPassword(Account &account, const QString &password);
  static void setPassword(Account &account, const PasswordHash &password);
  static bool verify(const Account &account, const QString &password);
  static PasswordHash hashPassword(const QString &password);
  // The derivation itself: the same key for the same input whichever
  // library computes it, so stored accounts keep verifying.
  static QByteArray deriveKey(const QString &password, const QByteArray &salt, int iterations);

  // The same work on a worker thread; `done` runs on `context`'s thread,
  // and not at all once `context` is gone. The work waits for a free worker
  // in the order asked, and is dropped undone when by then `context` is gone
  // or `wanted` says nobody waits for it any more.
  void verifyLater(const Account &account, const QString &password, QObject *context,
                   std::function<void(bool)> done, std::function<bool()> wanted = {});
  void hashLater(const QString &password, QObject *context, std::function<void(const PasswordHash &)> done,
                 std::function<bool()> wanted = {});

  // A check that has waited this long for a worker (through the clock's
  // scale) brings in a worker for every core.
  static constexpr int kHurryMs = 10 * 1000;

  struct Demo {
    const char *nick;
    const char *password;
    int level;
    bool allRights;
  };
  static const QList<Demo> &demoAccounts();

  QString filePath() const { return m_path; }
  // How often the file was written, to check that changes share writes.
  int writes() const { return m_writes; }

 private:
  struct HashJob {
    QPointer<QObject> context;
    std::function<bool()> wanted;
    // Runs on a worker; what it returns runs on the loop.
    std::function<std::function<void()>()> work;
    qint64 queuedAt = 0;  // on m_waiting
  };
  Account &add(std::unique_ptr<Account> account);
  void hashWhenFree(HashJob job);
  void startHashing();

  QString m_path;
  std::vector<std::unique_ptr<Account>> m_accounts;
  QHash<QString, Account *> m_byNick;  // the nick case-folded; letter case is all a nick can change
  std::unique_ptr<QObject> m_results;  // where workers deliver, on the server's thread
  QThreadPool m_hashing;
  std::deque<HashJob> m_hashQueue;  // waiting for a free worker
  QElapsedTimer m_waiting;
  int m_hashesRunning = 0;
  QThreadPool m_writing;  // one thread: writes never overlap, and land in order
  std::atomic<int> m_writes = 0;
};
