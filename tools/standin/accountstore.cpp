#include "accountstore.h"

#include "foundation/clock.h"
#include "foundation/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QThread>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr int kIterations = 10000;
constexpr int kKeyLength = 32;
constexpr int kWorkerNice = 10;

bool sameBytes(const QByteArray &a, const QByteArray &b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

bool verifyHash(const PasswordHash &stored, const QString &password) {
  if (stored.hash.isEmpty() || stored.iterations <= 0) return false;
  return sameBytes(AccountStore::deriveKey(password, stored.salt, stored.iterations), stored.hash);
}

QString keyOf(const QString &nick) {
  return nick.toCaseFolded();
}

// Hashing and writing give way to relaying: a worker thread runs at a lower
// priority than the event loop, so a crowd logging in does not hold up the
// chat.
void yieldToTheLoop() {
  static thread_local const bool lowered = [] {
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kWorkerNice) == 0;
  }();
  Q_UNUSED(lowered);
}

// OpenSSL keeps state for each thread that calls it and frees it as the
// thread ends. The pool's threads end detached, after the pool has stopped
// waiting for them, so that could happen while the process exits and
// OpenSSL's global state is being freed. Each job frees it instead.
void releaseThreadState() {
  OPENSSL_thread_stop();
}

QJsonObject toJson(const Account &a) {
  QJsonArray rights;
  for (bool r : a.rights) rights.append(r);
  QJsonArray mail;
  for (const MailItem &m : a.mail)
    mail.append(QJsonObject{{"from", m.from}, {"date", m.date}, {"subject", m.subject}, {"body", m.body}});
  return QJsonObject{
      {"nick", a.nick},
      {"salt", QString::fromLatin1(a.salt.toHex())},
      {"hash", QString::fromLatin1(a.hash.toHex())},
      {"iterations", a.iterations},
      {"email", a.email},
      {"firstName", a.firstName},
      {"lastName", a.lastName},
      {"homepage", a.homepage},
      {"location", a.location},
      {"gender", a.gender},
      {"lineSpeed", a.lineSpeed},
      {"birthday", a.birthday},
      {"referralType", a.referralType},
      {"referral", a.referral},
      {"rights", rights},
      {"level", a.level},
      {"score", a.score},
      {"profile", a.profile},
      {"buddies", QJsonArray::fromStringList(a.buddies)},
      {"mail", mail},
  };
}

std::unique_ptr<Account> fromJson(const QJsonObject &o) {
  auto a = std::make_unique<Account>();
  a->nick = o.value("nick").toString();
  a->salt = QByteArray::fromHex(o.value("salt").toString().toLatin1());
  a->hash = QByteArray::fromHex(o.value("hash").toString().toLatin1());
  a->iterations = o.value("iterations").toInt();
  a->email = o.value("email").toString();
  a->firstName = o.value("firstName").toString();
  a->lastName = o.value("lastName").toString();
  a->homepage = o.value("homepage").toString();
  a->location = o.value("location").toString();
  a->gender = o.value("gender").toString();
  a->lineSpeed = o.value("lineSpeed").toString();
  a->birthday = o.value("birthday").toString();
  a->referralType = o.value("referralType").toString();
  a->referral = o.value("referral").toString();
  const QJsonArray rights = o.value("rights").toArray();
  for (int i = 0; i < int(a->rights.size()) && i < rights.size(); ++i) a->rights[i] = rights[i].toBool();
  a->level = qBound(1, o.value("level").toInt(1), 5);
  a->score = o.value("score").toInt();
  a->profile = o.value("profile").toString();
  for (const QJsonValue &b : o.value("buddies").toArray()) a->buddies.append(b.toString());
  for (const QJsonValue &v : o.value("mail").toArray()) {
    const QJsonObject m = v.toObject();
    a->mail.append({m.value("from").toString(), m.value("date").toString(), m.value("subject").toString(),
                    m.value("body").toString()});
  }
  return a;
}

std::vector<Account> copyOf(const std::vector<std::unique_ptr<Account>> &accounts) {
  std::vector<Account> copy;
  copy.reserve(accounts.size());
  for (const auto &a : accounts) copy.push_back(*a);
  return copy;
}

// The error, or an empty text once the file is committed.
QString writeFile(const QString &path, const std::vector<Account> &accounts) {
  QJsonArray list;
  for (const Account &a : accounts) list.append(toJson(a));
  const QByteArray text = QJsonDocument(QJsonObject{{"accounts", list}}).toJson();
  WholeFileOptions options;
  // Password hashes and addresses: for the owner's eyes only.
  options.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  QString error;
  if (!WriteWholeFile(path, text, &error, options)) return error;
  return {};
}

}  // namespace

AccountStore::AccountStore(QString filePath)
    : m_path(std::move(filePath)), m_results(std::make_unique<QObject>()) {
  // A quarter of the cores as a rule (see startHashing): the event loop,
  // and the members on the same machine, keep the rest.
  m_hashing.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
  m_waiting.start();
  m_writing.setMaxThreadCount(1);
}

AccountStore::~AccountStore() {
  m_hashing.waitForDone();
  m_writing.waitForDone();
}

const QList<AccountStore::Demo> &AccountStore::demoAccounts() {
  static const QList<Demo> demos = {
      {"Alice", "alice-pass", 1, false},
      {"Bob", "bob-pass", 1, false},
      {"Carol", "carol-pass", 1, false},
      {"Admin", "admin-pass", 5, true},
  };
  return demos;
}

bool AccountStore::load(QString *error) {
  m_accounts.clear();
  m_byNick.clear();
  QFile file(m_path);
  if (!file.exists()) {
    for (const Demo &d : demoAccounts()) {
      Account &a = create(QString::fromLatin1(d.nick), QString::fromLatin1(d.password));
      a.level = d.level;
      a.rights.fill(d.allRights);
      a.email = a.nick.toLower() + QStringLiteral("@example.org");
      a.firstName = a.nick;
      a.lastName = QStringLiteral("Demo");
      a.location = QStringLiteral("*Outside of USA*");
      a.lineSpeed = QStringLiteral("Cable/DSL");
      a.profile = QStringLiteral("<b>%1</b> is a demo member of the development server.").arg(a.nick);
    }
    // The first two know each other, so presence shows at once.
    m_accounts[0]->buddies = {QStringLiteral("Buddies.Bob")};
    m_accounts[1]->buddies = {QStringLiteral("Buddies.Alice")};
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir(folder).exists() && QDir().mkpath(folder))
      QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return save(error);
  }
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
  if (!doc.isObject()) {
    if (error) *error = parseError.errorString();
    return false;
  }
  for (const QJsonValue &v : doc.object().value("accounts").toArray()) {
    auto a = fromJson(v.toObject());
    if (!a->nick.isEmpty() && !find(a->nick)) add(std::move(a));
  }
  return true;
}

bool AccountStore::save(QString *error) {
  waitForWrites();
  const QString failure = writeFile(m_path, copyOf(m_accounts));
  if (!failure.isEmpty()) {
    if (error) *error = failure;
    return false;
  }
  ++m_writes;
  return true;
}

// The loop only copies the accounts, cheaply as their texts are shared;
// making the text and syncing it to disk are the worker's.
void AccountStore::saveLater(QObject *context, std::function<void(const QString &)> done) {
  m_writing.start([this, accounts = copyOf(m_accounts), path = m_path, results = m_results.get(),
                   context = QPointer<QObject>(context), done = std::move(done)] {
    yieldToTheLoop();
    const QString error = writeFile(path, accounts);
    if (error.isEmpty()) ++m_writes;
    QMetaObject::invokeMethod(
        results,
        [context, done, error] {
          if (context) done(error);
        },
        Qt::QueuedConnection);
  });
}

void AccountStore::waitForWrites() {
  m_writing.waitForDone();
}

Account *AccountStore::find(const QString &nick) {
  return m_byNick.value(keyOf(nick));
}

Account &AccountStore::add(std::unique_ptr<Account> account) {
  m_byNick.insert(keyOf(account->nick), account.get());
  m_accounts.push_back(std::move(account));
  return *m_accounts.back();
}

void AccountStore::remove(const Account &account) {
  m_byNick.remove(keyOf(account.nick));
  std::erase_if(m_accounts, [&](const std::unique_ptr<Account> &a) { return a.get() == &account; });
}

Account &AccountStore::create(const QString &nick, const QString &password) {
  return create(nick, hashPassword(password));
}

Account &AccountStore::create(const QString &nick, const PasswordHash &password) {
  auto a = std::make_unique<Account>();
  a->nick = nick;
  setPassword(*a, password);
  return add(std::move(a));
}

QByteArray AccountStore::deriveKey(const QString &password, const QByteArray &salt, int iterations) {
  const QByteArray secret = password.toUtf8();
  QByteArray key(kKeyLength, Qt::Uninitialized);
  const int ok = PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                                   reinterpret_cast<const unsigned char *>(salt.constData()),
                                   int(salt.size()), iterations, EVP_sha256(), int(key.size()),
                                   reinterpret_cast<unsigned char *>(key.data()));
  return ok == 1 ? key : QByteArray();
}

PasswordHash AccountStore::hashPassword(const QString &password) {
  QByteArray salt(16, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
  return {salt, deriveKey(password, salt, kIterations), kIterations};
}

void AccountStore::setPassword(Account &account, const QString &password) {
  setPassword(account, hashPassword(password));
}

void AccountStore::setPassword(Account &account, const PasswordHash &password) {
  account.salt = password.salt;
  account.hash = password.hash;
  account.iterations = password.iterations;
}

bool AccountStore::verify(const Account &account, const QString &password) {
  return verifyHash({account.salt, account.hash, account.iterations}, password);
}

void AccountStore::verifyLater(const Account &account, const QString &password, QObject *context,
                               std::function<void(bool)> done, std::function<bool()> wanted) {
  hashWhenFree({context, std::move(wanted),
                [stored = PasswordHash{account.salt, account.hash, account.iterations}, password,
                 done = std::move(done)]() -> std::function<void()> {
                  const bool ok = verifyHash(stored, password);
                  return [done, ok] { done(ok); };
                }});
}

void AccountStore::hashLater(const QString &password, QObject *context,
                             std::function<void(const PasswordHash &)> done, std::function<bool()> wanted) {
  hashWhenFree({context, std::move(wanted), [password, done = std::move(done)]() -> std::function<void()> {
                  const PasswordHash hash = hashPassword(password);
                  return [done, hash] { done(hash); };
                }});
}

void AccountStore::hashWhenFree(HashJob job) {
  job.queuedAt = m_waiting.elapsed();
  m_hashQueue.push_back(std::move(job));
  startHashing();
}

// A job reaches the workers only once one is free, so a crowd that asked and
// left costs nothing: its jobs are dropped here. The worker hands its answer
// to the store's own object on the server's thread, and only there is the
// context looked at: it may be gone by then. A quarter of the cores work
// as a rule, so that signing on gives way to relaying; once the oldest
// waiting job has waited kHurryMs (a crowd that would not all be checked
// within the minute it has to sign on), every core's worker does.
void AccountStore::startHashing() {
  const auto workers = [this] {
    const bool hurry = !m_hashQueue.empty() &&
                       m_waiting.elapsed() - m_hashQueue.front().queuedAt >= Clock::interval(kHurryMs);
    return hurry ? m_hashing.maxThreadCount() : std::max(1, m_hashing.maxThreadCount() / 4);
  };
  while (!m_hashQueue.empty() && m_hashesRunning < workers()) {
    HashJob job = std::move(m_hashQueue.front());
    m_hashQueue.pop_front();
    if (!job.context || (job.wanted && !job.wanted())) continue;
    ++m_hashesRunning;
    m_hashing.start(
        [this, results = m_results.get(), context = std::move(job.context), work = std::move(job.work)] {
          yieldToTheLoop();
          std::function<void()> answer = work();
          releaseThreadState();
          QMetaObject::invokeMethod(
              results,
              [this, context, answer = std::move(answer)] {
                --m_hashesRunning;
                if (context) answer();
                startHashing();
              },
              Qt::QueuedConnection);
        });
  }
}
