#include "foundation/mediaplugin/qtsoundplayer.h"

#include "foundation/utilities.h"

#include <QMetaObject>
#include <QSoundEffect>
#include <QUrl>

#include <algorithm>
#include <utility>

QtSoundPlayer::QtSoundPlayer() = default;
QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::play(const QString &path) {
  QSoundEffect *effect = effectFor(path);
  if (effect->status() == QSoundEffect::Error) {
    // Tried again, as a file may have been put right since.
    effect->setSource(QUrl());
    effect->setSource(QUrl::fromLocalFile(path));
  }
  // Sounds of one turn of the event loop cut each other off long before any
  // is heard, and each start costs the audio server a stream: a file starts
  // once a turn, and the turn ends with the last sound asked for playing.
  m_lastOfTurn = effect;
  if (!m_turnEnds) {
    m_turnEnds = true;
    QMetaObject::invokeMethod(
        &m_turn,
        [this] {
          m_turnEnds = false;
          m_startedThisTurn.clear();
          QSoundEffect *last = std::exchange(m_lastOfTurn, nullptr);
          if (last && last != m_playing) start(last);
        },
        Qt::QueuedConnection);
  }
  if (m_startedThisTurn.contains(effect)) return;
  m_startedThisTurn.insert(effect);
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
    QSoundEffect *oldest = m_effects.front().second.get();
    if (m_playing == oldest) m_playing = nullptr;
    if (m_lastOfTurn == oldest) m_lastOfTurn = nullptr;
    m_startedThisTurn.remove(oldest);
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
