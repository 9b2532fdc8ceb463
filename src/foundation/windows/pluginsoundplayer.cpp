#include "foundation/windows/pluginsoundplayer.h"

#include "foundation/windows/soundplayerfactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

PluginSoundPlayer::~PluginSoundPlayer() {
  // The player goes first; the library stays loaded, as its code must
  // outlive everything it made.
  m_player.reset();
}

QString PluginSoundPlayer::libraryPath() {
  const QString folder = qEnvironmentVariable("TAVEMO_PLUGIN_PATH");
  return QDir(folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder)
      .filePath(QStringLiteral("libtavemosound.so"));
}

bool PluginSoundPlayer::load() {
  m_tried = true;
  const QString path = libraryPath();
  if (!QFile::exists(path)) {
    m_error = QStringLiteral("The sound library %1 was not found.").arg(path);
    return false;
  }
  m_loader.setFileName(path);
  // The metadata is read without running any of the library's code.
  if (m_loader.metaData().value(QStringLiteral("IID")).toString() != QLatin1String(TAVEMO_SOUND_FACTORY_IID)) {
    m_error = QStringLiteral("%1 is not the sound library.").arg(path);
    return false;
  }
  auto *factory = qobject_cast<SoundPlayerFactory *>(m_loader.instance());
  if (factory) m_player = factory->createPlayer();
  if (!m_player) {
    m_error = m_loader.errorString();
    return false;
  }
  return true;
}

void PluginSoundPlayer::play(const QString &path) {
  if (!m_player && !m_tried && !load()) qWarning("%s", qPrintable(m_error));
  if (m_player) m_player->play(path);
}
