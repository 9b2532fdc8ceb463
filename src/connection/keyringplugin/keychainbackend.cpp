#include "connection/keyringplugin/keychainbackend.h"

#include <QTimer>

#include <memory>
#include <utility>

#include <qt6keychain/keychain.h>

namespace {

// The key the probe reads: no account's key (those start with a folder path).
const QString kProbeKey = QStringLiteral("keyring-check");

// Whether a job's caller has heard from it, and whether that was at the deadline.
struct Answered {
  bool settled = false;
  bool atDeadline = false;
};

// Runs a keychain job with our own deadline: a keyring service that never
// answers would otherwise hold the caller for close to a minute. The job
// outlives the deadline and its caller, since the keyring's own library calls
// back into it until it finishes: it belongs to the backend, which stays as
// long as the library is loaded, and deletes itself after its finished. The
// caller hears from it only while `owner` lives.
template <typename Job, typename OnFinish>
std::shared_ptr<const Answered> runJob(Job *job, int timeoutMs, QObject *owner, OnFinish onFinish) {
  job->setAutoDelete(true);
  // Where no keyring answers, passwords are not kept anywhere else.
  job->setInsecureFallback(false);
  auto answered = std::make_shared<Answered>();
  QObject::connect(job, &QKeychain::Job::finished, owner, [job, answered, onFinish] {
    if (std::exchange(answered->settled, true)) return;
    onFinish(job, job->error());
  });
  QTimer::singleShot(timeoutMs, owner, [answered, onFinish] {
    if (std::exchange(answered->settled, true)) return;
    answered->atDeadline = true;
    onFinish(nullptr, QKeychain::OtherError);
  });
  job->start();
  return answered;
}

}  // namespace

void KeychainBackend::read(const QString &service, const QString &key, int timeoutMs, QObject *owner,
                           std::function<void(std::optional<QString>)> done) {
  auto *job = new QKeychain::ReadPasswordJob(service, this);
  job->setKey(key);
  runJob(job, timeoutMs, owner, [done](QKeychain::ReadPasswordJob *j, QKeychain::Error error) {
    if (done) done(error == QKeychain::NoError && j ? std::optional<QString>(j->textData()) : std::nullopt);
  });
}

void KeychainBackend::write(const QString &service, const QString &key, const QString &password,
                            int timeoutMs, QObject *owner, std::function<void(KeyringWrite)> done,
                            std::function<void()> settled) {
  const quint64 request = ++m_lastChange[{service, key}];
  auto *job = new QKeychain::WritePasswordJob(service, this);
  job->setKey(key);
  job->setTextData(password);
  const auto answered = runJob(job, timeoutMs, owner, [done](QKeychain::WritePasswordJob *j, QKeychain::Error error) {
    if (!done) return;
    if (!j)
      done(KeyringWrite::Late);
    else
      done(error == QKeychain::NoError ? KeyringWrite::Stored : KeyringWrite::NotStored);
  });
  // A password saved after its caller heard at the deadline that it was not
  // is taken out again, so what the caller heard stays true; unless a newer
  // save or removal of it was asked for since, which the keyring runs after.
  connect(job, &QKeychain::Job::finished, this, [this, job, answered, service, key, request, timeoutMs, settled] {
    if (!answered->atDeadline) return;
    if (job->error() != QKeychain::NoError) {
      if (settled) settled();
    } else if (m_lastChange.value({service, key}) == request) {
      remove(service, key, timeoutMs, this, [settled](bool removed) {
        if (removed && settled) settled();
      });
    }
  });
}

void KeychainBackend::remove(const QString &service, const QString &key, int timeoutMs, QObject *owner,
                             std::function<void(bool removed)> done) {
  ++m_lastChange[{service, key}];
  auto *job = new QKeychain::DeletePasswordJob(service, this);
  job->setKey(key);
  runJob(job, timeoutMs, owner, [done](QKeychain::DeletePasswordJob *j, QKeychain::Error error) {
    if (done) done(j && (error == QKeychain::NoError || error == QKeychain::EntryNotFound));
  });
}

void KeychainBackend::probe(const QString &service, int timeoutMs, QObject *owner,
                            std::function<void(bool)> done) {
  auto *job = new QKeychain::ReadPasswordJob(service, this);
  job->setKey(kProbeKey);
  runJob(job, timeoutMs, owner, [done](QKeychain::ReadPasswordJob *, QKeychain::Error error) {
    if (done) done(error == QKeychain::NoError || error == QKeychain::EntryNotFound);
  });
}
