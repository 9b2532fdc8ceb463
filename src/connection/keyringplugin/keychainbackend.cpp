#include "connection/keyringplugin/keychainbackend.h"

#include <QTimer>

#include <memory>
#include <utility>

#include <qt6keychain/keychain.h>

namespace {

// The key the probe reads: no account's key (those start with a folder path).
const QString kProbeKey = QStringLiteral("keyring-check");

// Runs a keychain job with our own deadline: a keyring service that never
// answers would otherwise hold the caller for close to a minute. The job
// outlives the deadline and its caller, since the keyring's own library calls
// back into it until it finishes: it belongs to the backend, which stays as
// long as the library is loaded, and deletes itself after its finished. The
// caller hears from it only while `owner` lives.
template <typename Job, typename OnFinish>
void runJob(Job *job, int timeoutMs, QObject *owner, OnFinish onFinish) {
  job->setAutoDelete(true);
  // Where no keyring answers, passwords are not kept anywhere else.
  job->setInsecureFallback(false);
  auto settled = std::make_shared<bool>(false);
  QObject::connect(job, &QKeychain::Job::finished, owner, [job, settled, onFinish] {
    if (std::exchange(*settled, true)) return;
    onFinish(job, job->error());
  });
  QTimer::singleShot(timeoutMs, owner, [settled, onFinish] {
    if (std::exchange(*settled, true)) return;
    onFinish(nullptr, QKeychain::OtherError);
  });
  job->start();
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
                            int timeoutMs, QObject *owner, std::function<void(bool)> done) {
  auto *job = new QKeychain::WritePasswordJob(service, this);
  job->setKey(key);
  job->setTextData(password);
  runJob(job, timeoutMs, owner, [done](QKeychain::WritePasswordJob *, QKeychain::Error error) {
    if (done) done(error == QKeychain::NoError);
  });
}

void KeychainBackend::remove(const QString &service, const QString &key, int timeoutMs, QObject *owner) {
  auto *job = new QKeychain::DeletePasswordJob(service, this);
  job->setKey(key);
  runJob(job, timeoutMs, owner, [](QKeychain::DeletePasswordJob *, QKeychain::Error) {});
}

void KeychainBackend::probe(const QString &service, int timeoutMs, QObject *owner,
                            std::function<void(bool)> done) {
  auto *job = new QKeychain::ReadPasswordJob(service, this);
  job->setKey(kProbeKey);
  runJob(job, timeoutMs, owner, [done](QKeychain::ReadPasswordJob *, QKeychain::Error error) {
    if (done) done(error == QKeychain::NoError || error == QKeychain::EntryNotFound);
  });
}
