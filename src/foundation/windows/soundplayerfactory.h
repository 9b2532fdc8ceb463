#pragma once

#include "foundation/eventsounds.h"

#include <QtPlugin>

#include <memory>

// The entry point of the sound library, which the program loads at its
// first sound instead of linking Qt Multimedia.
#define TAVEMO_SOUND_FACTORY_IID "org.tavemo.SoundPlayerFactory/1.0"

class SoundPlayerFactory {
 public:
  virtual ~SoundPlayerFactory() = default;
  virtual std::unique_ptr<SoundPlayer> createPlayer() = 0;
};

Q_DECLARE_INTERFACE(SoundPlayerFactory, TAVEMO_SOUND_FACTORY_IID)
