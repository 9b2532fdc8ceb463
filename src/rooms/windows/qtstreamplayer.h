/*
 * Declares a StreamPlayer on top of QMediaPlayer. In Qt 6 that player makes no sound until it is
 * given an audio output, hence the separate QAudioOutput beside it.
 */
#pragma once

#include "rooms/streamplayer.h"

#include <QMediaPlayer>

class QAudioOutput;

// The radio stream through Qt Multimedia, at half volume, never muted.
class QtStreamPlayer : public StreamPlayer {
  Q_OBJECT
 public:
  explicit QtStreamPlayer(QObject *parent = nullptr);
  ~QtStreamPlayer() override;

  void setUrl(const QUrl &url) override;
  QUrl url() const override;
  void play() override;
  QString statusText() const override;
  QString currentMediaName() const override;

 private:
  void mediaStatus(QMediaPlayer::MediaStatus status);

  QMediaPlayer *m_player;
  QAudioOutput *m_audio;
  QString m_error;
  bool m_buffering = false;
};
