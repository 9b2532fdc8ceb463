#include "connection/secretstore.h"

#include <QPointer>
#include <QTimer>

#include <utility>

#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("Tavemo");

// Runs a keychain job with our own deadline: a keyring service that never
// answers would otherwise hold the job for close to a minute.
template <typename Job, typename OnFinish>
void runJob(Job *job, QObject *owner, OnFinish onFinish) {
  job->setAutoDelete(false);
  auto settled = std::make_shared<bool>(false);
  QPointer<Job> guard(job);
  QObject::connect(job, &QKeychain::Job::finished, owner, [job, settled, onFinish] {
    if (*settled) return;
    *settled = true;
    onFinish(job, job->error() == QKeychain::NoError);
    job->deleteLater();
  });
  QTimer::singleShot(KeychainSecretStore::kTimeoutMs, owner, [guard, settled, onFinish] {
    if (*settled) return;
    *settled = true;
    onFinish(guard.data(), false);
    if (guard) guard->deleteLater();
  });
  job->start();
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

KeychainSecretStore::KeychainSecretStore(QObject *parent) : SecretStore(parent) {}

void KeychainSecretStore::readPassword(const QString &key, ReadDone done) {
  submit([this, key, done] {
    auto *job = new QKeychain::ReadPasswordJob(kService, this);
    job->setKey(key);
    runJob(job, this, [done](QKeychain::ReadPasswordJob *j, bool ok) {
      if (done) done(ok && j ? std::optional<QString>(j->textData()) : std::nullopt);
    });
  });
}

void KeychainSecretStore::writePassword(const QString &key, const QString &password, WriteDone done) {
  submit([this, key, password, done] {
    auto *job = new QKeychain::WritePasswordJob(kService, this);
    job->setKey(key);
    job->setTextData(password);
    runJob(job, this, [done](QKeychain::WritePasswordJob *, bool ok) {
      if (done) done(ok);
    });
  });
}

void KeychainSecretStore::deletePassword(const QString &key) {
  submit([this, key] {
    auto *job = new QKeychain::DeletePasswordJob(kService, this);
    job->setKey(key);
    runJob(job, this, [](QKeychain::DeletePasswordJob *, bool) {});
  });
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
