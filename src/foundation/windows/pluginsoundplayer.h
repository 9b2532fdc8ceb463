#pragma once

#include "foundation/eventsounds.h"

#include <QPluginLoader>
#include <QString>

#include <memory>

class MediaFactory;

// Plays through the media library (libtavemomedia.so, Qt Multimedia), loaded
// at the first sound, so that starting the program loads no media back end.
// Without the library sounds stay silent and the reason is logged once.
class PluginSoundPlayer : public SoundPlayer {
 public:
  PluginSoundPlayer() = default;
  ~PluginSoundPlayer() override;

  void play(const QString &path) override;
  bool isLoaded() const { return m_player != nullptr; }
  QString errorString() const { return m_error; }

 private:
  QPluginLoader m_loader;
  MediaFactory *m_factory = nullptr;      // the library's, while it stays loaded
  std::unique_ptr<SoundPlayer> m_player;  // made by the library's code
  bool m_tried = false;
  QString m_error;
};
