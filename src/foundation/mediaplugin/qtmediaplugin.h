#pragma once

#include "foundation/windows/mediafactory.h"

#include <QObject>

// The media library's one exported object: Qt Multimedia players.
class QtMediaPlugin : public QObject, public MediaFactory {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID TAVEMO_MEDIA_FACTORY_IID)
  Q_INTERFACES(MediaFactory)

 public:
  std::unique_ptr<SoundPlayer> createSoundPlayer() override;
  std::unique_ptr<MediaStream> createStream() override;
  bool threadLeft() const override;
};
