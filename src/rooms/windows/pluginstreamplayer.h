#pragma once

#include "rooms/streamplayer.h"

#include <QPluginLoader>

#include <memory>

class MediaStream;

// The radio stream through the media library (libtavemomedia.so, Qt
// Multimedia), loaded when the radio first plays rather than at start-up.
// Without the library the status names what is missing and nothing plays.
class PluginStreamPlayer : public StreamPlayer {
  Q_OBJECT
 public:
  explicit PluginStreamPlayer(QObject *parent = nullptr);
  ~PluginStreamPlayer() override;

  void setUrl(const QUrl &url) override;
  QUrl url() const override;
  void play() override;
  QString statusText() const override;
  QString currentMediaName() const override;

 private:
  QPluginLoader m_loader;
  std::unique_ptr<MediaStream> m_stream;  // made by the library's code
  QUrl m_url;                             // while there is no stream
  QString m_error;
};
