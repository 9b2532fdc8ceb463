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
#define TAVEMO_KEYRING_IID "org.tavemo.Keyring/1.2"

// How a save answered its caller.
enum class KeyringWrite {
  Stored,
  NotStored,
  Late,  // no answer by the deadline: not stored, as far as the caller knows
};

class KeyringBackend {
 public:
  virtual ~KeyringBackend() = default;
  virtual void read(const QString &service, const QString &key, int timeoutMs, QObject *owner,
                    std::function<void(std::optional<QString>)> done) = 0;
  // A save the keyring makes after its caller heard Late is deleted again,
  // unless a newer save or removal of the key was asked for meanwhile (the
  // keyring runs that one after it). `settled` runs once the late answer
  // came and the keyring keeps no password from it (not saved after all,
  // or deleted again): on the event loop, whether `owner` lives or not.
  virtual void write(const QString &service, const QString &key, const QString &password, int timeoutMs,
                     QObject *owner, std::function<void(KeyringWrite)> done, std::function<void()> settled) = 0;
  // `done` (may be empty): true once the keyring keeps no password for the key.
  virtual void remove(const QString &service, const QString &key, int timeoutMs, QObject *owner,
                      std::function<void(bool removed)> done) = 0;
  // Whether a keyring answers at all: true when it does, even without an
  // entry to give.
  virtual void probe(const QString &service, int timeoutMs, QObject *owner, std::function<void(bool)> done) = 0;
};

Q_DECLARE_INTERFACE(KeyringBackend, TAVEMO_KEYRING_IID)
