/*
 * Plays one stream through a QMediaPlayer and turns its signals into two callbacks, onBuffering
 * and onStatusChanged. The callbacks carry no text: a listener asks statusText and
 * currentMediaName, which work out their answer from the player's present state. Only the last
 * error text and the last buffering state are kept here.
 */
#include "foundation/mediaplugin/qtmediastream.h"

#include <QAudioOutput>
#include <QMediaMetaData>

QtMediaStream::QtMediaStream() : m_player(new QMediaPlayer(this)), m_audio(new QAudioOutput(this)) {
  m_audio->setVolume(0.5f);
  m_audio->setMuted(false);
  m_player->setAudioOutput(m_audio);
  connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &QtMediaStream::mediaStatus);
  connect(m_player, &QMediaPlayer::playbackStateChanged, this, &QtMediaStream::changed);
  connect(m_player, &QMediaPlayer::bufferProgressChanged, this, &QtMediaStream::changed);
  connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
    // Stored before the callback runs, so that a listener calling statusText from it already gets
    // the error.
    m_error = text;
    changed();
  });
}

QtMediaStream::~QtMediaStream() {
  m_player->stop();
}

void QtMediaStream::setUrl(const QUrl &url) {
  // An error outranks every other status, so an old one would hide the new stream's; cleared
  // before setSource, so that an error raised during that call stays.
  m_error.clear();
  m_player->setSource(url);
}

QUrl QtMediaStream::url() const {
  return m_player->source();
}

void QtMediaStream::play() {
  m_player->play();
}

void QtMediaStream::mediaStatus(QMediaPlayer::MediaStatus status) {
  const bool buffering = status == QMediaPlayer::LoadingMedia || status == QMediaPlayer::BufferingMedia ||
                         status == QMediaPlayer::StalledMedia;
  // Tells only of changes: Loading, then Buffering, then Buffered calls onBuffering twice, with
  // true and then false.
  if (buffering != m_buffering) {
    m_buffering = buffering;
    if (onBuffering) onBuffering(buffering);
  }
  changed();
}

void QtMediaStream::changed() {
  if (onStatusChanged) onStatusChanged();
}

QString QtMediaStream::statusText() const {
  if (!m_error.isEmpty()) return QStringLiteral("Error: ") + m_error;
  switch (m_player->mediaStatus()) {
    case QMediaPlayer::NoMedia:
      return QStringLiteral("Ready");
    case QMediaPlayer::LoadingMedia:
      return QStringLiteral("Connecting...");
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::BufferingMedia:
      // bufferProgress runs from 0 to 1, so 0.426 shows as 43%.
      return QStringLiteral("Buffering (%1%)").arg(qRound(m_player->bufferProgress() * 100));
    case QMediaPlayer::EndOfMedia:
      return QStringLiteral("Stopped");
    case QMediaPlayer::InvalidMedia:
      return QStringLiteral("Cannot play this stream");
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
      // Loaded or buffered media may be playing, paused or stopped, so the playback state decides.
      break;
  }
  switch (m_player->playbackState()) {
    case QMediaPlayer::PlayingState:
      return QStringLiteral("Playing");
    case QMediaPlayer::PausedState:
      return QStringLiteral("Paused");
    case QMediaPlayer::StoppedState:
      return QStringLiteral("Stopped");
  }
  return {};
}

QString QtMediaStream::currentMediaName() const {
  const QMediaMetaData data = m_player->metaData();
  // The first tag that is not blank wins; without one the address stands in, which toDisplayString
  // gives without its password.
  for (const QMediaMetaData::Key key :
       {QMediaMetaData::Title, QMediaMetaData::Publisher, QMediaMetaData::Description}) {
    const QString value = data.stringValue(key).trimmed();
    if (!value.isEmpty()) return value;
  }
  return m_player->source().toDisplayString();
}
