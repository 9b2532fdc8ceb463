#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class KeyringBackend;
class QPluginLoader;

// Where saved passwords live. Answers come later through the callbacks; an
// empty optional means "no password known" (none stored, or no keyring).
class SecretStore : public QObject {
  Q_OBJECT
 public:
  using ReadDone = std::function<void(std::optional<QString>)>;
  using WriteDone = std::function<void(bool stored)>;

  using QObject::QObject;
  ~SecretStore() override = default;

  virtual void readPassword(const QString &key, ReadDone done) = 0;
  virtual void writePassword(const QString &key, const QString &password, WriteDone done = {}) = 0;
  virtual void deletePassword(const QString &key) = 0;

  // While held, requests wait in order and the store is not touched (the
  // desktop keyring loads its library and opens the session bus when first
  // reached); release() starts them, and every later request at once.
  void hold() { m_held = true; }
  void release();

  // Whether the desktop has a keyring to keep passwords in. Asked once per
  // run, as a request like the others; keyringKnown gives the answer.
  enum class Keyring { Unknown, Present, Absent };
  Keyring keyring() const { return m_keyring; }
  void checkKeyring();

 Q_SIGNALS:
  void keyringKnown(bool present);

 protected:
  // Runs a request now, or at release() while held.
  void submit(std::function<void()> request);
  // Asks whether a keyring answers; `done` runs once, later.
  virtual void probeKeyring(std::function<void(bool present)> done) = 0;

 private:
  bool m_held = false;
  bool m_checking = false;
  Keyring m_keyring = Keyring::Unknown;
  QList<std::function<void()>> m_waiting;
};

// The desktop keyring, through the keyring library loaded at the first
// request. A keyring that fails or does not answer within a few seconds,
// or a missing library, counts as absent: nothing is stored and reads give
// no password. A password the keyring saves after its caller heard it was
// not saved is deleted again: at once while the program runs, or, when the
// program ended first (the key is remembered in the settings), at the next
// start, before any password is read.
class KeychainSecretStore : public SecretStore {
  Q_OBJECT
 public:
  explicit KeychainSecretStore(QObject *parent = nullptr);
  ~KeychainSecretStore() override;

  void readPassword(const QString &key, ReadDone done) override;
  void writePassword(const QString &key, const QString &password, WriteDone done = {}) override;
  void deletePassword(const QString &key) override;

  // Why the keyring library could not be used, once a request found so.
  QString libraryError() const { return m_error; }

  static constexpr int kTimeoutMs = 3000;

 protected:
  void probeKeyring(std::function<void(bool present)> done) override;

 private:
  KeyringBackend *backend();

  std::unique_ptr<QPluginLoader> m_loader;
  KeyringBackend *m_backend = nullptr;
  bool m_tried = false;
  QString m_error;
};

// In memory, for tests; `available` false behaves as a missing keyring.
class MemorySecretStore : public SecretStore {
  Q_OBJECT
 public:
  using SecretStore::SecretStore;

  void readPassword(const QString &key, ReadDone done) override;
  void writePassword(const QString &key, const QString &password, WriteDone done = {}) override;
  void deletePassword(const QString &key) override;

  bool available = true;
  QHash<QString, QString> secrets;

 protected:
  void probeKeyring(std::function<void(bool present)> done) override;
};
