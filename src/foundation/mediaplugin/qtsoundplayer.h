#pragma once

#include "foundation/eventsounds.h"

#include <QString>

#include <memory>

class QSoundEffect;

// Qt Multimedia. A file that cannot be played gives the default sound
// ("sounds/default.wav" of the data folder) instead.
class QtSoundPlayer : public SoundPlayer {
 public:
  QtSoundPlayer();
  ~QtSoundPlayer() override;
  void play(const QString &path) override;

 private:
  std::unique_ptr<QSoundEffect> m_effect;
  bool m_fallingBack = false;
};
