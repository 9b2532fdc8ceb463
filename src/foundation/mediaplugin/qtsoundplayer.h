#pragma once

#include "foundation/eventsounds.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class QSoundEffect;

// Qt Multimedia. A file that cannot be played gives the default sound
// ("sounds/default.wav" of the data folder) instead.
class QtSoundPlayer : public SoundPlayer {
 public:
  QtSoundPlayer();
  ~QtSoundPlayer() override;
  void play(const QString &path) override;

 private:
  QSoundEffect *effectFor(const QString &path);
  void start(QSoundEffect *effect);
  void fallBack(QSoundEffect *failed);

  // One effect per file, each loaded once: giving an effect another file
  // makes Qt load it on a thread of its own and wait for the last one, at
  // every sound. The event sounds and the default are at most sixteen
  // files; the least recently played goes first past that.
  static constexpr std::size_t kFiles = 16;
  std::vector<std::pair<QString, std::unique_ptr<QSoundEffect>>> m_effects;
  QSoundEffect *m_playing = nullptr;
  // The effects started in this turn of the event loop, and the one asked
  // for last; `m_turn` hears the turn's end.
  QSet<QSoundEffect *> m_startedThisTurn;
  QSoundEffect *m_lastOfTurn = nullptr;
  bool m_turnEnds = false;
  QObject m_turn;
};
