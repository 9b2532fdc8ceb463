#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

// What the radio window needs of a media player: a stream to play, a status
// text and the name of what plays. Qt Multimedia is the program's one; tests
// give a stand-in, so they need no audio device.
class StreamPlayer : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Selects the stream; play() starts it.
  virtual void setUrl(const QUrl &url) = 0;
  virtual QUrl url() const = 0;
  virtual void play() = 0;
  virtual QString statusText() const = 0;
  // The name of the current media item (the station), or empty.
  virtual QString currentMediaName() const = 0;

 Q_SIGNALS:
  void statusChanged();
  // Buffering starts (true) or ends (false).
  void buffering(bool start);
};

// A stream the player may open: http or https with a host.
bool IsStreamUrl(const QUrl &url);
