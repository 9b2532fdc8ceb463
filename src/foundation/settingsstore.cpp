#include "foundation/settingsstore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace {

std::unique_ptr<QSettings> openStore() {
  const QString home = qEnvironmentVariable("TAVEMO_HOME");
  if (!home.isEmpty())
    return std::make_unique<QSettings>(QDir(home).filePath(QStringLiteral("settings.ini")),
                                       QSettings::IniFormat);
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tavemo"),
                                     QStringLiteral("Tavemo"));
}

}  // namespace

namespace SettingsStore {

QString read(const QString &section, const QString &key, const QString &fallback) {
  auto s = openStore();
  s->beginGroup(section);
  return s->value(key, fallback).toString();
}

bool write(const QString &section, const QString &key, const QString &value) {
  auto s = openStore();
  s->beginGroup(section);
  s->setValue(key, value);
  s->endGroup();
  s->sync();
  return s->status() == QSettings::NoError;
}

bool writeAll(const QList<Entry> &entries) {
  auto s = openStore();
  for (const Entry &e : entries) s->setValue(e.section + QLatin1Char('/') + e.key, e.value);
  s->sync();
  return s->status() == QSettings::NoError;
}

void remove(const QString &section, const QString &key) {
  auto s = openStore();
  s->beginGroup(section);
  s->remove(key);
  s->endGroup();
  s->sync();
}

bool contains(const QString &section, const QString &key) {
  auto s = openStore();
  s->beginGroup(section);
  return s->contains(key);
}

QString folderKey(const QString &prefix) {
  return prefix + QString::fromLatin1(QUrl::toPercentEncoding(AppFolder()));
}

}  // namespace SettingsStore

QString AppFolder() {
  const QString home = qEnvironmentVariable("TAVEMO_HOME");
  if (!home.isEmpty()) return QDir(home).absolutePath();
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString AppPath(const QString &name) {
  return QDir(AppFolder()).filePath(name);
}
