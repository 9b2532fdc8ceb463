/*
 * Declares a stream player whose private handlers pass the player's signals on to the callbacks
 * inherited from MediaStream.
 */
#pragma once

#include "foundation/windows/mediafactory.h"

#include <QMediaPlayer>
#include <QObject>

class QAudioOutput;

// The radio stream through Qt Multimedia, at half volume, never muted.
class QtMediaStream : public QObject, public MediaStream {
 public:
  QtMediaStream();
  ~QtMediaStream() override;

  void setUrl(const QUrl &url) override;
  QUrl url() const override;
  void play() override;
  QString statusText() const override;
  QString currentMediaName() const override;

 private:
  void mediaStatus(QMediaPlayer::MediaStatus status);
  void changed();

  // Both objects are children of this one, so QObject's destructor deletes them.
  QMediaPlayer *m_player;
  QAudioOutput *m_audio;
  QString m_error;
  // The state last reported through onBuffering.
  bool m_buffering = false;
};
