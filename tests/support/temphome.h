#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A fresh data folder and config folder (XDG_CONFIG_HOME, where the
// autostart entry goes) for one test; the environment is restored
// afterwards. As the program is run in development and in tests, the data
// folder is TAVEMO_HOME, which holds the settings too; as it is installed
// (PerUser), TAVEMO_HOME is unset: the data folder is the per-user one under
// XDG_DATA_HOME, and the settings live in the config folder.
class TempHome {
 public:
  enum class Install { Home, PerUser };

  explicit TempHome(Install install = Install::Home)
      : m_oldHome(qgetenv("TAVEMO_HOME")),
        m_oldConfig(qgetenv("XDG_CONFIG_HOME")),
        m_oldData(qgetenv("XDG_DATA_HOME")),
        m_oldOrganisation(QCoreApplication::organizationName()),
        m_oldApplication(QCoreApplication::applicationName()) {
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    if (install == Install::Home) {
      qputenv("TAVEMO_HOME", m_home.path().toUtf8());
      m_data = m_home.path();
    } else {
      qunsetenv("TAVEMO_HOME");
      qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
      // The program's own names make its per-user folders.
      QCoreApplication::setOrganizationName(QStringLiteral("Tavemo"));
      QCoreApplication::setApplicationName(QStringLiteral("Tavemo"));
      m_data = m_home.filePath(QStringLiteral("Tavemo/Tavemo"));
      QDir().mkpath(m_data);
    }
  }
  ~TempHome() {
    restore("TAVEMO_HOME", m_oldHome);
    restore("XDG_CONFIG_HOME", m_oldConfig);
    restore("XDG_DATA_HOME", m_oldData);
    QCoreApplication::setOrganizationName(m_oldOrganisation);
    QCoreApplication::setApplicationName(m_oldApplication);
  }
  TempHome(const TempHome &) = delete;
  TempHome &operator=(const TempHome &) = delete;

  // The data folder, or a file in it.
  QString path(const QString &name = {}) const { return name.isEmpty() ? m_data : QDir(m_data).filePath(name); }
  QString configPath(const QString &name) const { return m_config.filePath(name); }

  void writeFile(const QString &name, const QByteArray &bytes) const {
    QDir(m_data).mkpath(QFileInfo(path(name)).path());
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
  QString m_data;
  QByteArray m_oldHome;
  QByteArray m_oldConfig;
  QByteArray m_oldData;
  QString m_oldOrganisation;
  QString m_oldApplication;
};
