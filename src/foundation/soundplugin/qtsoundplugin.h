#pragma once

#include "foundation/windows/soundplayerfactory.h"

#include <QObject>

// The sound library's one exported object: makes Qt Multimedia players.
class QtSoundPlugin : public QObject, public SoundPlayerFactory {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID TAVEMO_SOUND_FACTORY_IID)
  Q_INTERFACES(SoundPlayerFactory)

 public:
  std::unique_ptr<SoundPlayer> createPlayer() override;
};
