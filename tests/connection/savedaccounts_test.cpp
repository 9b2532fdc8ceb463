/*
 * Tests the saved-account list from its text form up to the split between settings and secret
 * store, then the order in which the in-memory store carries out requests. The list tests build a
 * Fixture first, since it decides which data folder the settings come from. They may seed raw text
 * with store(), then call the list and compare what it leaves in the settings with records made by
 * rec(). Passwords are looked up separately, in the store's own map. Where an answer may come
 * later, waitUntil comes before the check.
 */
#include "connection/savedaccounts.h"

#include "connection/secretstore.h"
#include "foundation/settingsstore.h"
#include "support/testhelpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kUsers = QStringLiteral("Users");
// Lays out one record as name, character 2, password, character 3. An empty password keeps its
// separator, so rec("Ann", "") is Ann followed by 2 and 3, the form a save is expected to leave.
QString rec(const char *name, const char *pw) {
  return QString::fromLatin1(name) + QChar(2) + QString::fromLatin1(pw) + QChar(3);
}

// A fresh data folder with its own settings and an in-memory keyring.
struct Fixture {
  QTemporaryDir home;
  MemorySecretStore secrets;
  // The variable belongs to the whole process, so with two fixtures alive the one built last
  // decides the folder.
  Fixture() { qputenv("TAVEMO_HOME", home.path().toUtf8()); }
  // This body runs before the members are destroyed, so the variable is gone before the folder is
  // deleted.
  ~Fixture() { qunsetenv("TAVEMO_HOME"); }

  // Reads the raw text past the list, so a password left in it would show.
  QString stored() const { return SettingsStore::read(kUsers, SavedAccountList::storeKey()); }
  void store(const QString &value) { SettingsStore::write(kUsers, SavedAccountList::storeKey(), value); }
  QStringList names(const SavedAccountList &list) const {
    QStringList out;
    for (const auto &r : list.rows()) out << r.name;
    return out;
  }
};

}  // namespace

TEST(SavedAccountsCodec, ReadsAndWritesTheStoredForm) {
  struct Case {
    const char *name;
    QString stored;
    QList<SavedAccount> rows;
  };
  // Character 3 ends a record and character 2 parts its fields. In the last row a lone 3 stands
  // before Ann's record and another after it; both make empty pieces, which yield no account.
  const Case cases[] = {
      {"empty", QString(), {}},
      {"two records", rec("Ann", "pw1") + rec("bob", ""), {{"Ann", "pw1"}, {"bob", ""}}},
      {"third field dropped", QStringLiteral("Ann") + QChar(2) + QStringLiteral("pw") + QChar(2) +
                                  QStringLiteral("x") + QChar(3),
       {{"Ann", "pw"}}},
      {"no password field", QStringLiteral("Ann") + QChar(3), {{"Ann", ""}}},
      {"empty pieces skipped", QString(QChar(3)) + rec("Ann", "p") + QChar(3), {{"Ann", "p"}}},
  };
  for (const auto &c : cases) EXPECT_EQ(savedaccounts::decode(c.stored), c.rows) << c.name;

  // The middle row is the placeholder in a different case from the list's own *New_User*. It must
  // still be left out, or it would be stored as a real account.
  EXPECT_EQ(savedaccounts::encode({{"Ann", "1"}, {"*new_USER*", ""}, {"bob", "2"}}), rec("Ann", "1") + rec("bob", "2"));
  EXPECT_TRUE(savedaccounts::isStorableText(QStringLiteral("fine name")));
  // A separator inside a name would shift the fields: a, 2, b stored with a password would decode
  // as name a with password b.
  EXPECT_FALSE(savedaccounts::isStorableText(QStringLiteral("a") + QChar(2)));
  EXPECT_FALSE(savedaccounts::isStorableText(QStringLiteral("a") + QChar(3)));
}

TEST(SavedAccountList, LoadListsAccountsThenThePlaceholderWithPasswordsFromTheKeyring) {
  Fixture f;
  f.store(rec("Ann", "") + rec("bob", ""));
  // The key is made from "ann" while the stored name is Ann, so the password is found only if
  // secretKey gives both spellings the same key.
  f.secrets.secrets.insert(SavedAccountList::secretKey(QStringLiteral("ann")), QStringLiteral("s3cret"));
  SavedAccountList list(&f.secrets);
  list.load();
  EXPECT_EQ(f.names(list), (QStringList{"Ann", "bob", "*New_User*"}));
  // The names are there as soon as load() returns, but the password may arrive later, so it is
  // waited for.
  ASSERT_TRUE(waitUntil([&] { return list.rows()[0].password == QStringLiteral("s3cret"); }));
  EXPECT_TRUE(list.rows()[1].password.isEmpty());
}

TEST(SavedAccountList, PasswordsNeverReachTheSettingsStore) {
  Fixture f;
  SavedAccountList list(&f.secrets);
  list.load();
  list.insertTop(QStringLiteral("Ann"), QStringLiteral("hunter2"));
  list.SaveAccountList();
  EXPECT_EQ(f.stored(), rec("Ann", ""));
  EXPECT_FALSE(f.stored().contains(QStringLiteral("hunter2")));
  ASSERT_TRUE(waitUntil([&] { return f.secrets.secrets.size() == 1; }));
  EXPECT_EQ(f.secrets.secrets.value(SavedAccountList::secretKey(QStringLiteral("Ann"))), QStringLiteral("hunter2"));

  // Without a keyring the password is kept for this run only.
  Fixture g;
  g.secrets.available = false;
  SavedAccountList other(&g.secrets);
  other.load();
  other.insertTop(QStringLiteral("Bob"), QStringLiteral("pw"));
  other.SaveAccountList();
  // Even with no keyring to take the password, the settings get only the name.
  EXPECT_EQ(g.stored(), rec("Bob", ""));
  EXPECT_EQ(other.rows()[0].password, QStringLiteral("pw"));
}

TEST(SavedAccountList, RemovingTheLastAccountPersistsAndForgetsItsPassword) {
  Fixture f;
  f.store(rec("Ann", ""));
  f.secrets.secrets.insert(SavedAccountList::secretKey(QStringLiteral("Ann")), QStringLiteral("pw"));
  SavedAccountList list(&f.secrets);
  list.load();
  list.remove(0);
  list.SaveAccountList();
  // The save must overwrite the old record with empty text; otherwise Ann would return in the
  // second list below, which loads from the same folder.
  EXPECT_EQ(f.stored(), QString());
  EXPECT_TRUE(f.secrets.secrets.isEmpty());

  SavedAccountList again(&f.secrets);
  again.load();
  EXPECT_EQ(f.names(again), QStringList{"*New_User*"});
}

TEST(SavedAccountList, ServerUpdatesTouchOnlyTheUpperOfTwoCaseVariants) {
  Fixture f;
  SavedAccountList list(&f.secrets);
  list.load();
  // Each insert goes to row 0, so the second one, Ann, ends up above ANN.
  list.insertTop(QStringLiteral("ANN"), QStringLiteral("low"));
  list.insertTop(QStringLiteral("Ann"), QStringLiteral("up"));

  // "ann" matches both rows when case is ignored, but only the upper one changes: Ann/up becomes
  // Ann/new and ANN/low stays. The row also keeps its own spelling here, unlike with
  // StoreRegisteredAccount below.
  EXPECT_TRUE(list.UpdateStoredPassword(QStringLiteral("ann"), QStringLiteral("new")));
  EXPECT_EQ(list.rows()[0], (SavedAccount{"Ann", "new"}));
  EXPECT_EQ(list.rows()[1], (SavedAccount{"ANN", "low"}));
  EXPECT_FALSE(list.UpdateStoredPassword(QStringLiteral("nobody"), QStringLiteral("x")));

  // An existing nick takes the server's spelling and is saved at once.
  EXPECT_EQ(list.StoreRegisteredAccount(QStringLiteral("aNN"), QStringLiteral("reg")), 0);
  EXPECT_EQ(list.rows()[0], (SavedAccount{"aNN", "reg"}));
  EXPECT_TRUE(f.stored().startsWith(rec("aNN", "")));

  // A new nick goes on top and is saved at once.
  EXPECT_EQ(list.StoreRegisteredAccount(QStringLiteral("Zed"), QStringLiteral("z")), 0);
  EXPECT_EQ(f.names(list), (QStringList{"Zed", "aNN", "ANN", "*New_User*"}));
  EXPECT_EQ(f.stored(), rec("Zed", "") + rec("aNN", "") + rec("ANN", ""));
}

TEST(SavedAccountList, AStoredClearTextPasswordMovesToTheKeyringOnTheNextSave) {
  Fixture f;
  f.store(rec("Ann", "old-clear"));
  SavedAccountList list(&f.secrets);
  list.load();
  // No wait is needed, because this password comes from the settings text that load() reads
  // itself.
  EXPECT_EQ(list.rows()[0].password, QStringLiteral("old-clear"));
  list.SaveAccountList();
  EXPECT_EQ(f.stored(), rec("Ann", ""));
  ASSERT_TRUE(waitUntil([&] { return !f.secrets.secrets.isEmpty(); }));
}

TEST(SavedAccountList, EachDataFolderKeepsItsOwnList) {
  Fixture a;
  a.store(rec("Ann", ""));
  // Built after a, so the list loads from b's empty folder. The count of 1 is the placeholder
  // alone; reading a's folder would give 2.
  Fixture b;
  SavedAccountList list(&b.secrets);
  list.load();
  EXPECT_EQ(list.count(), 1);
}

TEST(SecretStore, AHeldStoreIsReachedOnlyAfterItsReleaseThenInTheOrderAsked) {
  MemorySecretStore held;
  held.secrets.insert(QStringLiteral("gone"), QStringLiteral("x"));
  held.hold();
  held.writePassword(QStringLiteral("k"), QStringLiteral("pw"));
  held.deletePassword(QStringLiteral("gone"));
  std::optional<QString> read;
  bool answered = false;
  held.readPassword(QStringLiteral("k"), [&](std::optional<QString> pw) {
    answered = true;
    read = pw;
  });
  // While the store is held, neither the write nor the delete may show in the map.
  EXPECT_FALSE(held.secrets.contains(QStringLiteral("k")));
  EXPECT_TRUE(held.secrets.contains(QStringLiteral("gone")));
  // A store that is not held answers meanwhile; the held one stays silent.
  MemorySecretStore open;
  bool openAnswered = false;
  open.readPassword(QStringLiteral("k"), [&](std::optional<QString>) { openAnswered = true; });
  // The open store's answer proves that waiting callbacks had their chance to run, so the held
  // store's silence is not just a lack of event loop turns.
  ASSERT_TRUE(waitUntil([&] { return openAnswered; }));
  EXPECT_FALSE(answered);

  held.release();
  // The waiting write and delete are carried out before release() returns, so they are checked
  // without a wait; only the read's answer is waited for.
  EXPECT_EQ(held.secrets.value(QStringLiteral("k")), QStringLiteral("pw"));
  EXPECT_FALSE(held.secrets.contains(QStringLiteral("gone")));
  ASSERT_TRUE(waitUntil([&] { return answered; }));
  EXPECT_EQ(read, QStringLiteral("pw"));  // the write went first
  held.writePassword(QStringLiteral("k2"), QStringLiteral("b"));
  // After the release a new write takes effect at once, so the hold does not linger.
  EXPECT_TRUE(held.secrets.contains(QStringLiteral("k2")));
}
