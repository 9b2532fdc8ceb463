#pragma once

#include <QString>
#include <QtPlugin>

#include <functional>
#include <optional>

class QObject;

// The desktop keyring, behind the keyring library (libtavemokeyring.so) that
// the program loads at its first saved password instead of linking the
// keyring's own library. Each request answers once, later, on the event
// loop of `owner`, and not at all once `owner` has gone; a keyring that
// fails or gives no answer within `timeoutMs` answers as absent (no
// password, not stored).
#define TAVEMO_KEYRING_IID "org.tavemo.Keyring/1.1"

class KeyringBackend {
 public:
  virtual ~KeyringBackend() = default;
  virtual void read(const QString &service, const QString &key, int timeoutMs, QObject *owner,
                    std::function<void(std::optional<QString>)> done) = 0;
  virtual void write(const QString &service, const QString &key, const QString &password, int timeoutMs,
                     QObject *owner, std::function<void(bool)> done) = 0;
  virtual void remove(const QString &service, const QString &key, int timeoutMs, QObject *owner) = 0;
  // Whether a keyring answers at all: true when it does, even without an
  // entry to give.
  virtual void probe(const QString &service, int timeoutMs, QObject *owner, std::function<void(bool)> done) = 0;
};

Q_DECLARE_INTERFACE(KeyringBackend, TAVEMO_KEYRING_IID)
