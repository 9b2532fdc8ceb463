#pragma once

#include <QList>
#include <QString>

#include <functional>

// The per-user settings store: text values by section and key under
// "Tavemo". With TAVEMO_HOME set, the store is a file in that folder, so
// tests and side-by-side instances each keep their own. Every change
// rewrites the file whole or leaves it as it was (see WholeFile).
namespace SettingsStore {

// The stored text, or `fallback` when the key is missing.
QString read(const QString &section, const QString &key, const QString &fallback = {});
// False when the store could not be written; the old value then stays.
bool write(const QString &section, const QString &key, const QString &value);
void remove(const QString &section, const QString &key);

struct Entry {
  QString section;
  QString key;
  QString value;
};
// Stores every entry in one write: all of them or, when the store cannot be
// written, none (the old values stay).
bool writeAll(const QList<Entry> &entries);
bool contains(const QString &section, const QString &key);

// The file the store is kept in: settings.ini in TAVEMO_HOME, or QSettings'
// per-user file ("Tavemo/Tavemo.ini" in the user's configuration folder).
QString filePath();

// Where a failed change is told, for the error log: once, at the first
// failure since the store was last written or the report was set (a full
// disk fails every change). Empty: failures are only returned.
void setFailureReport(std::function<void(const QString &message)> report);

// A key made of `prefix` and the program folder, so every data folder keeps
// its own value ("nick", "UserString"). The path is percent-encoded: a "/"
// would otherwise open a subgroup.
QString folderKey(const QString &prefix);

}  // namespace SettingsStore

// The program's own folder for data files ("smiles", "downloaded", "schemes",
// "sounds", the list files): TAVEMO_HOME, or the per-user data folder.
QString AppFolder();
// AppFolder() + "/" + name.
QString AppPath(const QString &name);
