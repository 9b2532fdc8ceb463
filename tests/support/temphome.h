#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A fresh data folder (TAVEMO_HOME) and config folder (XDG_CONFIG_HOME, where
// the autostart entry goes) for one test; both are restored afterwards.
class TempHome {
 public:
  TempHome() : m_oldHome(qgetenv("TAVEMO_HOME")), m_oldConfig(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("TAVEMO_HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
  }
  ~TempHome() {
    restore("TAVEMO_HOME", m_oldHome);
    restore("XDG_CONFIG_HOME", m_oldConfig);
  }
  TempHome(const TempHome &) = delete;
  TempHome &operator=(const TempHome &) = delete;

  QString path(const QString &name = {}) const {
    return name.isEmpty() ? m_home.path() : m_home.filePath(name);
  }
  QString configPath(const QString &name) const { return m_config.filePath(name); }

  void writeFile(const QString &name, const QByteArray &bytes) const {
    QDir(m_home.path()).mkpath(QFileInfo(path(name)).path());
    QFile file(path(name));
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  }
  QByteArray readFile(const QString &name) const {
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

 private:
  static void restore(const char *name, const QByteArray &old) {
    if (old.isNull())
      qunsetenv(name);
    else
      qputenv(name, old);
  }

  QTemporaryDir m_home;
  QTemporaryDir m_config;
  QByteArray m_oldHome;
  QByteArray m_oldConfig;
};
