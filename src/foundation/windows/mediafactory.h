#pragma once

#include "foundation/eventsounds.h"

#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <memory>

// A stream the media library plays (the radio station). Only plain classes
// and Qt's value types cross the library's edge.
class MediaStream {
 public:
  virtual ~MediaStream() = default;

  virtual void setUrl(const QUrl &url) = 0;
  virtual QUrl url() const = 0;
  virtual void play() = 0;
  virtual QString statusText() const = 0;
  // The name of the current media item (the station), or the address.
  virtual QString currentMediaName() const = 0;

  // Called whenever the status changes, and when buffering starts (true) or
  // ends (false).
  std::function<void()> onStatusChanged;
  std::function<void(bool)> onBuffering;
};

// The entry point of the media library (libtavemomedia.so): the program
// loads it at its first sound or radio stream instead of linking Qt
// Multimedia.
#define TAVEMO_MEDIA_FACTORY_IID "org.tavemo.MediaFactory/1.1"

class MediaFactory {
 public:
  virtual ~MediaFactory() = default;
  virtual std::unique_ptr<SoundPlayer> createSoundPlayer() = 0;
  virtual std::unique_ptr<MediaStream> createStream() = 0;
  // True once a sound player had to be destroyed with its thread still held
  // inside the audio library (an audio server that does not answer): the
  // library's teardown at the process's exit would abort on that thread.
  virtual bool threadLeft() const = 0;
};

Q_DECLARE_INTERFACE(MediaFactory, TAVEMO_MEDIA_FACTORY_IID)
