#include "connection/keyringplugin/keychainbackend.h"

#include <QPointer>
#include <QTimer>

#include <memory>

#include <qt6keychain/keychain.h>

namespace {

// Runs a keychain job with our own deadline: a keyring service that never
// answers would otherwise hold the job for close to a minute.
// The key the probe reads: no account's key (those start with a folder path).
const QString kProbeKey = QStringLiteral("keyring-check");

template <typename Job, typename OnFinish>
void runJob(Job *job, int timeoutMs, QObject *owner, OnFinish onFinish) {
  job->setAutoDelete(false);
  // Where no keyring answers, passwords are not kept anywhere else.
  job->setInsecureFallback(false);
  auto settled = std::make_shared<bool>(false);
  QPointer<Job> guard(job);
  QObject::connect(job, &QKeychain::Job::finished, owner, [job, settled, onFinish] {
    if (*settled) return;
    *settled = true;
    onFinish(job, job->error());
    job->deleteLater();
  });
  QTimer::singleShot(timeoutMs, owner, [guard, settled, onFinish] {
    if (*settled) return;
    *settled = true;
    onFinish(guard.data(), QKeychain::OtherError);
    if (guard) guard->deleteLater();
  });
  job->start();
}

}  // namespace

void KeychainBackend::read(const QString &service, const QString &key, int timeoutMs, QObject *owner,
                           std::function<void(std::optional<QString>)> done) {
  auto *job = new QKeychain::ReadPasswordJob(service, owner);
  job->setKey(key);
  runJob(job, timeoutMs, owner, [done](QKeychain::ReadPasswordJob *j, QKeychain::Error error) {
    if (done) done(error == QKeychain::NoError && j ? std::optional<QString>(j->textData()) : std::nullopt);
  });
}

void KeychainBackend::write(const QString &service, const QString &key, const QString &password,
                            int timeoutMs, QObject *owner, std::function<void(bool)> done) {
  auto *job = new QKeychain::WritePasswordJob(service, owner);
  job->setKey(key);
  job->setTextData(password);
  runJob(job, timeoutMs, owner, [done](QKeychain::WritePasswordJob *, QKeychain::Error error) {
    if (done) done(error == QKeychain::NoError);
  });
}

void KeychainBackend::remove(const QString &service, const QString &key, int timeoutMs, QObject *owner) {
  auto *job = new QKeychain::DeletePasswordJob(service, owner);
  job->setKey(key);
  runJob(job, timeoutMs, owner, [](QKeychain::DeletePasswordJob *, QKeychain::Error) {});
}

void KeychainBackend::probe(const QString &service, int timeoutMs, QObject *owner,
                            std::function<void(bool)> done) {
  auto *job = new QKeychain::ReadPasswordJob(service, owner);
  job->setKey(kProbeKey);
  runJob(job, timeoutMs, owner, [done](QKeychain::ReadPasswordJob *, QKeychain::Error error) {
    if (done) done(error == QKeychain::NoError || error == QKeychain::EntryNotFound);
  });
}
