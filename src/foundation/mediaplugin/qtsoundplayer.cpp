#include "foundation/mediaplugin/qtsoundplayer.h"

#include "foundation/utilities.h"

#include <QSoundEffect>
#include <QUrl>

QtSoundPlayer::QtSoundPlayer() = default;
QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::play(const QString &path) {
  // Made on first use: the audio backend starts only when a sound plays.
  if (!m_effect) {
    m_effect = std::make_unique<QSoundEffect>();
    QObject::connect(m_effect.get(), &QSoundEffect::statusChanged, m_effect.get(), [this] {
      if (m_effect->status() != QSoundEffect::Error || m_fallingBack) return;
      m_fallingBack = true;
      const QString fallback = DefaultSoundPath();
      if (FileExists(fallback)) {
        m_effect->setSource(QUrl::fromLocalFile(fallback));
        m_effect->play();
      }
    });
  }
  m_effect->stop();
  m_fallingBack = false;
  const QUrl url = QUrl::fromLocalFile(path);
  if (m_effect->source() != url) m_effect->setSource(url);
  m_effect->play();  // starts once the file is loaded
}
