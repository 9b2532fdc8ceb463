#include "connection/secretstore.h"

#include "connection/keyringbackend.h"
#include "foundation/pluginlibrary.h"
#include "foundation/settingsstore.h"

#include <QPluginLoader>
#include <QTimer>

#include <utility>

namespace {

const QString kService = QStringLiteral("Tavemo");

// The keys whose password the keyring may have saved after its caller heard
// it was not, and that are to be deleted from it: a late save is undone
// while the program runs, and, should the program end first, at its next
// start before any password is read.
const QString kUndoSection = QStringLiteral("Users");
const QString kUndoKey = QStringLiteral("KeyringUndo");
const QChar kUndoSeparator(3);

QStringList pendingUndos() {
  return SettingsStore::read(kUndoSection, kUndoKey).split(kUndoSeparator, Qt::SkipEmptyParts);
}

void setUndoPending(const QString &key, bool pending) {
  QStringList keys = pendingUndos();
  if (keys.contains(key) == pending) return;
  if (pending)
    keys.append(key);
  else
    keys.removeAll(key);
  if (keys.isEmpty())
    SettingsStore::remove(kUndoSection, kUndoKey);
  else
    SettingsStore::write(kUndoSection, kUndoKey, keys.join(kUndoSeparator));
}

}  // namespace

void SecretStore::submit(std::function<void()> request) {
  if (m_held)
    m_waiting.append(std::move(request));
  else
    request();
}

void SecretStore::release() {
  m_held = false;
  const QList<std::function<void()>> waiting = std::exchange(m_waiting, {});
  for (const auto &request : waiting) request();
}

void SecretStore::checkKeyring() {
  if (m_checking || m_keyring != Keyring::Unknown) return;
  m_checking = true;
  submit([this] {
    probeKeyring([this](bool present) {
      m_keyring = present ? Keyring::Present : Keyring::Absent;
      Q_EMIT keyringKnown(present);
    });
  });
}

KeychainSecretStore::KeychainSecretStore(QObject *parent) : SecretStore(parent) {}

// The library stays loaded: its jobs may still answer while the store goes.
KeychainSecretStore::~KeychainSecretStore() = default;

KeyringBackend *KeychainSecretStore::backend() {
  if (m_tried) return m_backend;
  m_tried = true;
  m_loader = std::make_unique<QPluginLoader>();
  m_backend = pluginlibrary::loadAs<KeyringBackend>(*m_loader, QStringLiteral("libtavemokeyring.so"),
                                                     TAVEMO_KEYRING_IID, QStringLiteral("keyring library"), &m_error);
  if (!m_backend) {
    qWarning("%s", qPrintable(m_error));
    return nullptr;
  }
  // Queued before the request that loads the library: QtKeychain runs its
  // jobs in order, so no password is read before these are deleted.
  for (const QString &key : pendingUndos())
    m_backend->remove(kService, key, kTimeoutMs, this, [key](bool removed) {
      if (removed) setUndoPending(key, false);
    });
  return m_backend;
}

void KeychainSecretStore::readPassword(const QString &key, ReadDone done) {
  submit([this, key, done] {
    if (KeyringBackend *keyring = backend()) return keyring->read(kService, key, kTimeoutMs, this, done);
    QTimer::singleShot(0, this, [done] {
      if (done) done(std::nullopt);
    });
  });
}

void KeychainSecretStore::writePassword(const QString &key, const QString &password, WriteDone done) {
  submit([this, key, password, done] {
    if (KeyringBackend *keyring = backend()) {
      const auto answered = [key, done](KeyringWrite answer) {
        // Remembered in the settings at once: the program may end before the late answer.
        if (answer != KeyringWrite::NotStored) setUndoPending(key, answer == KeyringWrite::Late);
        if (done) done(answer == KeyringWrite::Stored);
      };
      // Runs whether the store lives or not.
      const auto settled = [key] { setUndoPending(key, false); };
      return keyring->write(kService, key, password, kTimeoutMs, this, answered, settled);
    }
    QTimer::singleShot(0, this, [done] {
      if (done) done(false);
    });
  });
}

void KeychainSecretStore::deletePassword(const QString &key) {
  submit([this, key] {
    if (KeyringBackend *keyring = backend())
      keyring->remove(kService, key, kTimeoutMs, this, [key](bool removed) {
        if (removed) setUndoPending(key, false);
      });
  });
}

void KeychainSecretStore::probeKeyring(std::function<void(bool present)> done) {
  if (KeyringBackend *keyring = backend()) return keyring->probe(kService, kTimeoutMs, this, done);
  QTimer::singleShot(0, this, [done] { done(false); });
}

void MemorySecretStore::probeKeyring(std::function<void(bool present)> done) {
  QTimer::singleShot(0, this, [this, done] { done(available); });
}

void MemorySecretStore::readPassword(const QString &key, ReadDone done) {
  submit([this, key, done] {
    std::optional<QString> answer;
    if (available && secrets.contains(key)) answer = secrets.value(key);
    // Answer later, as a real keyring does.
    QTimer::singleShot(0, this, [done, answer] {
      if (done) done(answer);
    });
  });
}

void MemorySecretStore::writePassword(const QString &key, const QString &password, WriteDone done) {
  submit([this, key, password, done] {
    if (available) secrets.insert(key, password);
    const bool ok = available;
    QTimer::singleShot(0, this, [done, ok] {
      if (done) done(ok);
    });
  });
}

void MemorySecretStore::deletePassword(const QString &key) {
  submit([this, key] { secrets.remove(key); });
}
