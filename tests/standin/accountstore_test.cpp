/*
 * Holds the account store's password keys against those Qt derives from the same input, then takes
 * a hand-written account file through load, lookup, password check, password change and save. The
 * expected keys come from qtKey, which never goes through the store. The store's hashLater and
 * verifyLater answer through callbacks, so the tests wait with waitUntil before they read what a
 * callback has set.
 */
#include "accountstore.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QPasswordDigestor>
#include <QTemporaryDir>

#include "support/testhelpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Owner, group and others; the "user" bits repeat the owner's for us.
constexpr int kWhoMayDoWhat = 0x7077;

QByteArray qtKey(const QString &password, const QByteArray &salt, int iterations) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                            32);
}

}  // namespace

// Accounts written before the hashing moved to OpenSSL hold Qt's keys: the
// same input must give the same key.
TEST(AccountStore, DerivesTheSameKeyAsBefore) {
  struct Case {
    QString password;
    QByteArray salt;
    int iterations;
  };
  // The accented password is 9 characters but 11 bytes in UTF-8, so a key made from another
  // encoding would differ. The 64 letters just fill the block of HMAC-SHA-256; a longer password
  // would be hashed first.
  const Case cases[] = {
      {"alice-pass", QByteArray::fromHex("00112233445566778899aabbccddeeff"), 10000},
      {"", QByteArray(16, '\0'), 1},
      {QString::fromUtf8("p\xc3\xa4ss w\xc3\xb6rd"), "salt", 2},
      {QString(64, QChar(u'x')), QByteArray(), 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.password.toStdString());
    EXPECT_EQ(AccountStore::deriveKey(c.password, c.salt, c.iterations).toHex(),
              qtKey(c.password, c.salt, c.iterations).toHex());
  }
}

TEST(AccountStore, StoredAccountsStillVerifyAndTheFileIsTheOwnersOnly) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("data");
  const QString path = folder + "/accounts.json";
  {
    // The folder is not there yet: loading must succeed all the same and leave it behind with the
    // owner's rights alone.
    AccountStore fresh(path);
    ASSERT_TRUE(fresh.load());
  }
  EXPECT_EQ(QFileInfo(folder).permissions() & kWhoMayDoWhat,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // An account as the earlier hashing stored it.
  const QByteArray salt = QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
  QJsonObject old{{"nick", "Olden"},
                  {"salt", QString::fromLatin1(salt.toHex())},
                  {"hash", QString::fromLatin1(qtKey("olden-pass", salt, 10000).toHex())},
                  {"iterations", 10000}};
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QJsonDocument(QJsonObject{{"accounts", QJsonArray{old}}}).toJson());
  file.close();

  AccountStore store(path);
  ASSERT_TRUE(store.load());
  // Stored as "Olden" and asked for as "OLDEN": the lookup ignores letter case.
  Account *olden = store.find("OLDEN");
  ASSERT_TRUE(olden);
  EXPECT_TRUE(AccountStore::verify(*olden, "olden-pass"));
  EXPECT_FALSE(AccountStore::verify(*olden, "olden-pass "));

  QObject context;
  std::optional<bool> right, wrong;
  store.verifyLater(*olden, "olden-pass", &context, [&](bool ok) { right = ok; });
  store.verifyLater(*olden, "0lden-pass", &context, [&](bool ok) { wrong = ok; });
  // This asks whether both answers have come, not what they are: an optional that holds false
  // still counts as set.
  ASSERT_TRUE(waitUntil([&] { return right && wrong; }));
  EXPECT_TRUE(*right);
  EXPECT_FALSE(*wrong);

  std::optional<PasswordHash> made;
  store.hashLater("new-pass", &context, [&](const PasswordHash &h) { made = h; });
  ASSERT_TRUE(waitUntil([&] { return made.has_value(); }));
  AccountStore::setPassword(*olden, *made);
  EXPECT_TRUE(AccountStore::verify(*olden, "new-pass"));
  // The new hash carries its own salt and iteration count, and Qt must reach the same key from
  // them.
  EXPECT_EQ(made->hash, qtKey("new-pass", made->salt, made->iterations));

  ASSERT_TRUE(store.save());
  EXPECT_EQ(QFileInfo(path).permissions() & kWhoMayDoWhat, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(AccountStore, AnswerForAContextThatIsGoneIsDropped) {
  QTemporaryDir dir;
  AccountStore store(dir.filePath("accounts.json"));
  ASSERT_TRUE(store.load());
  int answers = 0;
  auto context = std::make_unique<QObject>();
  store.hashLater("whatever", context.get(), [&](const PasswordHash &) { ++answers; });
  // The context goes before the loop has turned, so the first answer has nobody to go to.
  context.reset();
  QObject other;
  bool later = false;
  store.hashLater("whatever", &other, [&](const PasswordHash &) { later = true; });
  ASSERT_TRUE(waitUntil([&] { return later; }));
  // A condition that is never true uses up the whole wait, so a first answer slower than the
  // second would still be counted.
  waitUntil([] { return false; }, 50);
  EXPECT_EQ(answers, 0);
}
