/*
 * Hands out Qt Multimedia players through the factory interface; the caller owns each one, while
 * threadLeft answers for the whole process.
 */
#include "foundation/mediaplugin/qtmediaplugin.h"

#include "foundation/mediaplugin/qtmediastream.h"
#include "foundation/mediaplugin/qtsoundplayer.h"

std::unique_ptr<SoundPlayer> QtMediaPlugin::createSoundPlayer() {
  return std::make_unique<QtSoundPlayer>();
}

std::unique_ptr<MediaStream> QtMediaPlugin::createStream() {
  return std::make_unique<QtMediaStream>();
}

bool QtMediaPlugin::threadLeft() const {
  return QtSoundPlayer::threadLeft();
}
