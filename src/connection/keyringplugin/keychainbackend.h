#pragma once

#include "connection/keyringbackend.h"

#include <QObject>

// The keyring library's one exported object: the desktop keyring through
// QtKeychain. The jobs it starts are its children, each until the keyring
// answers it, after its caller may have gone.
class KeychainBackend : public QObject, public KeyringBackend {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID TAVEMO_KEYRING_IID)
  Q_INTERFACES(KeyringBackend)

 public:
  void read(const QString &service, const QString &key, int timeoutMs, QObject *owner,
            std::function<void(std::optional<QString>)> done) override;
  void write(const QString &service, const QString &key, const QString &password, int timeoutMs,
             QObject *owner, std::function<void(bool)> done) override;
  void remove(const QString &service, const QString &key, int timeoutMs, QObject *owner) override;
  void probe(const QString &service, int timeoutMs, QObject *owner, std::function<void(bool)> done) override;
};
