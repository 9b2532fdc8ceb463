#pragma once

#include "connection/keyringbackend.h"

#include <QHash>
#include <QObject>

#include <utility>

// The keyring library's one exported object: the desktop keyring through
// QtKeychain. The jobs it starts are its children, each until the keyring
// answers it, after its caller may have gone. QtKeychain runs one job at a
// time, in the order they were started.
class KeychainBackend : public QObject, public KeyringBackend {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID TAVEMO_KEYRING_IID)
  Q_INTERFACES(KeyringBackend)

 public:
  void read(const QString &service, const QString &key, int timeoutMs, QObject *owner,
            std::function<void(std::optional<QString>)> done) override;
  void write(const QString &service, const QString &key, const QString &password, int timeoutMs,
             QObject *owner, std::function<void(KeyringWrite)> done, std::function<void()> settled) override;
  void remove(const QString &service, const QString &key, int timeoutMs, QObject *owner,
              std::function<void(bool removed)> done) override;
  void probe(const QString &service, int timeoutMs, QObject *owner, std::function<void(bool)> done) override;

 private:
  // The latest save or removal asked for, for each (service, key).
  QHash<std::pair<QString, QString>, quint64> m_lastChange;
};
