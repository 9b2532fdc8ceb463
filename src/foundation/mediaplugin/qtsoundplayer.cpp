#include "foundation/mediaplugin/qtsoundplayer.h"

#include "foundation/utilities.h"

#include <QSoundEffect>
#include <QUrl>

#include <algorithm>

QtSoundPlayer::QtSoundPlayer() = default;
QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::play(const QString &path) {
  QSoundEffect *effect = effectFor(path);
  if (effect->status() == QSoundEffect::Error) {
    // Tried again, as a file may have been put right since.
    effect->setSource(QUrl());
    effect->setSource(QUrl::fromLocalFile(path));
  }
  start(effect);  // starts once the file is loaded
}

QSoundEffect *QtSoundPlayer::effectFor(const QString &path) {
  auto it = std::find_if(m_effects.begin(), m_effects.end(), [&](const auto &e) { return e.first == path; });
  if (it != m_effects.end()) {
    // Most recently played last.
    std::rotate(it, it + 1, m_effects.end());
    return m_effects.back().second.get();
  }
  if (m_effects.size() >= kFiles) {
    if (m_playing == m_effects.front().second.get()) m_playing = nullptr;
    m_effects.erase(m_effects.begin());
  }
  // Made on first use: the audio backend starts only when a sound plays.
  auto effect = std::make_unique<QSoundEffect>();
  QSoundEffect *made = effect.get();
  QObject::connect(made, &QSoundEffect::statusChanged, made, [this, made] {
    if (made->status() == QSoundEffect::Error) fallBack(made);
  });
  made->setSource(QUrl::fromLocalFile(path));
  m_effects.emplace_back(path, std::move(effect));
  return made;
}

void QtSoundPlayer::start(QSoundEffect *effect) {
  // A new sound cuts off the one playing.
  if (m_playing && m_playing != effect) m_playing->stop();
  m_playing = effect;
  effect->stop();
  effect->play();
}

void QtSoundPlayer::fallBack(QSoundEffect *failed) {
  // Only for the sound last asked for, and never for the default itself.
  if (failed != m_playing) return;
  const QString fallback = DefaultSoundPath();
  if (failed->source() == QUrl::fromLocalFile(fallback) || !FileExists(fallback)) return;
  start(effectFor(fallback));
}
