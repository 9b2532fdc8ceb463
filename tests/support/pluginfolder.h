#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Whether a library whose path holds `name` is mapped into this process.
inline bool libraryMapped(const QByteArray &name) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

// TAVEMO_PLUGIN_PATH, where the program's own libraries are looked for, for
// one test.
class PluginFolder {
 public:
  explicit PluginFolder(const QString &folder) : m_old(qgetenv("TAVEMO_PLUGIN_PATH")) {
    qputenv("TAVEMO_PLUGIN_PATH", folder.toUtf8());
  }
  ~PluginFolder() {
    if (m_old.isNull())
      qunsetenv("TAVEMO_PLUGIN_PATH");
    else
      qputenv("TAVEMO_PLUGIN_PATH", m_old);
  }
  PluginFolder(const PluginFolder &) = delete;
  PluginFolder &operator=(const PluginFolder &) = delete;

 private:
  QByteArray m_old;
};
