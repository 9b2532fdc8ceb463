/*
 * Makes a new sound player at each call, owned by the caller.
 */
#include "foundation/soundplugin/qtsoundplugin.h"

#include "foundation/soundplugin/qtsoundplayer.h"

std::unique_ptr<SoundPlayer> QtSoundPlugin::createPlayer() {
  return std::make_unique<QtSoundPlayer>();
}
