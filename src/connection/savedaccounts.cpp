/*
 * Keeps the account rows in memory and splits them on saving: names go to the settings, passwords
 * to the keyring. load() fills the rows from the settings and then requests missing passwords,
 * whose answers arrive through callbacks and signals. insertTop, update and remove change memory
 * only and need a later SaveAccountList, while UpdateStoredPassword and StoreRegisteredAccount
 * save by themselves. Names are compared in lower case throughout, and the bookkeeping sets hold
 * them that way. Without a SecretStore the passwords stay in memory.
 */
#include "connection/savedaccounts.h"

#include "connection/secretstore.h"
#include "foundation/settingsstore.h"

#include <QPointer>

namespace savedaccounts {

namespace {
const QChar kField(2);
const QChar kRecord(3);
}  // namespace

bool isPlaceholder(const QString &name) { return name.toLower() == kPlaceholder.toLower(); }

// value() gives an empty text for a missing field, so a piece without a password needs no special
// case.
QList<SavedAccount> decode(const QString &stored) {
  QList<SavedAccount> out;
  for (const QString &piece : stored.split(kRecord, Qt::SkipEmptyParts)) {
    const QStringList fields = piece.split(kField);
    out.append({fields.value(0), fields.value(1)});
  }
  return out;
}

// Writes whatever password a row holds; SaveAccountList keeps passwords out of the settings by
// passing rows with blank ones.
QString encode(const QList<SavedAccount> &rows) {
  QString out;
  for (const auto &row : rows) {
    if (isPlaceholder(row.name)) continue;
    out += row.name + kField + row.password + kRecord;
  }
  return out;
}

bool isStorableText(const QString &text) { return !text.contains(kField) && !text.contains(kRecord); }

}  // namespace savedaccounts

SavedAccountList::SavedAccountList(SecretStore *secrets, QObject *parent)
    : QObject(parent), m_secrets(secrets) {}

QString SavedAccountList::storeKey() { return SettingsStore::folderKey(QStringLiteral("UserString")); }

// Lower-casing gives "Ann" and "ann" one keyring entry, so a change of case alone needs no
// deletion in update().
QString SavedAccountList::secretKey(const QString &name) {
  return AppFolder() + QLatin1Char('|') + name.toLower();
}

QString SavedAccountList::storedText() {
  return SettingsStore::read(QStringLiteral("Users"), storeKey());
}

// Replaces all rows, so edits not yet saved are lost. Listeners get the names at once through
// rowsChanged; the passwords follow.
void SavedAccountList::load() {
  m_rows = savedaccounts::decode(storedText());
  m_inSettings.clear();
  // Remembers which passwords came from the settings, because the next successful save removes
  // them there.
  for (const auto &row : std::as_const(m_rows))
    if (!row.password.isEmpty()) m_inSettings.insert(row.name.toLower());
  m_rows.append({savedaccounts::kPlaceholder, {}});
  m_forgotten.clear();
  m_pending.clear();
  m_fromKeyring.clear();
  Q_EMIT rowsChanged();
  if (!m_secrets) return;
  for (const auto &row : std::as_const(m_rows)) {
    if (savedaccounts::isPlaceholder(row.name) || !row.password.isEmpty()) continue;
    // The callback keeps the name, not the index, since rows may have moved by the time the answer
    // comes.
    const QString name = row.name;
    // Marked before the request, so that even an immediate answer finds the mark to remove.
    m_pending.insert(name.toLower());
    // The answer may come after this object is gone; the QPointer is then null and the callback
    // returns.
    QPointer<SavedAccountList> self(this);
    m_secrets->readPassword(secretKey(name), [self, name](std::optional<QString> pw) {
      if (!self) return;
      // Cleared before the signals, so their slots already see the lookup as ended.
      self->m_pending.remove(name.toLower());
      const int at = self->find(name);
      // A password typed meanwhile wins over the stored one.
      if (pw && at >= 0 && self->m_rows[at].password.isEmpty()) {
        self->m_rows[at].password = *pw;
        self->m_fromKeyring.insert(name.toLower());
        Q_EMIT self->passwordArrived(at);
      }
      Q_EMIT self->passwordLookupDone(name);
    });
  }
}

void SavedAccountList::SaveAccountList() {
  // Copies the names with blank passwords, which leaves the password fields in the settings empty.
  QList<SavedAccount> names;
  for (const auto &row : std::as_const(m_rows)) names.append({row.name, QString()});
  const bool written = SettingsStore::write(QStringLiteral("Users"), storeKey(), savedaccounts::encode(names));
  if (!m_secrets) return;
  for (const QString &gone : std::as_const(m_forgotten)) {
    // A name removed and then added again since the last save is back in the rows and keeps its
    // entry.
    if (find(gone) < 0) m_secrets->deletePassword(secretKey(gone));
  }
  m_forgotten.clear();
  for (const auto &row : std::as_const(m_rows)) {
    // An empty password is not written: the lookup may still be pending, and the keyring's entry
    // must not be overwritten with nothing.
    if (savedaccounts::isPlaceholder(row.name) || row.password.isEmpty()) continue;
    // A password the settings held until this save lives on only in the
    // keyring: when the keyring does not take it, the member hears it is lost.
    SecretStore::WriteDone done;
    // remove() is true only the first time, so one save per name reports a loss. If the settings
    // were not written, the name stays in the set, as the old text may still hold the password.
    if (written && m_inSettings.remove(row.name.toLower())) {
      QPointer<SavedAccountList> self(this);
      done = [self, name = row.name](bool stored) {
        if (!stored && self) Q_EMIT self->passwordNotKept(name);
      };
    }
    m_secrets->writePassword(secretKey(row.name), row.password, done);
  }
}

// With duplicate names the topmost row wins.
int SavedAccountList::find(const QString &name) const {
  const QString wanted = name.toLower();
  for (int i = 0; i < count(); ++i) {
    if (m_rows[i].name.toLower() == wanted) return i;
  }
  return -1;
}

bool SavedAccountList::passwordPending(int row) const {
  return row >= 0 && row < count() && m_pending.contains(m_rows[row].name.toLower());
}

bool SavedAccountList::passwordFromKeyring(int row) const {
  return row >= 0 && row < count() && m_fromKeyring.contains(m_rows[row].name.toLower());
}

// Does not look for an existing row of that name, and moves every other row's index up by one.
void SavedAccountList::insertTop(const QString &name, const QString &password) {
  m_rows.prepend({name, password});
  Q_EMIT rowsChanged();
}

void SavedAccountList::update(int row, const QString &name, const QString &password) {
  if (row < 0 || row >= count()) return;
  // A real rename marks the old name, whose keyring entry the next save deletes. Both comparisons
  // need the old row, so they come before it is replaced.
  if (m_rows[row].name.toLower() != name.toLower()) m_forgotten.insert(m_rows[row].name.toLower());
  if (m_rows[row].password != password) m_fromKeyring.remove(m_rows[row].name.toLower());
  m_rows[row] = {name, password};
  Q_EMIT rowsChanged();
}

void SavedAccountList::remove(int row) {
  if (row < 0 || row >= count()) return;
  m_forgotten.insert(m_rows[row].name.toLower());
  m_rows.removeAt(row);
  Q_EMIT rowsChanged();
}

// Only the password changes; the row keeps its own spelling of the name. The save comes before
// rowsChanged.
bool SavedAccountList::UpdateStoredPassword(const QString &myNick, const QString &value) {
  const int at = find(myNick);
  if (at < 0) return false;
  m_rows[at].password = value;
  SaveAccountList();
  Q_EMIT rowsChanged();
  return true;
}

// Here rowsChanged is emitted by update() or insertTop(), before the save.
int SavedAccountList::StoreRegisteredAccount(const QString &nick, const QString &password) {
  int at = find(nick);
  if (at >= 0) {
    update(at, nick, password);
  } else {
    insertTop(nick, password);
    at = 0;
  }
  SaveAccountList();
  return at;
}
