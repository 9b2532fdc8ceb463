/*
 * Plays the radio through a stream object made by a media library loaded at run time. The
 * constructor tries the load once, and after that each method asks m_stream or, when it is null,
 * answers from m_url and m_error.
 */
#include "rooms/windows/pluginstreamplayer.h"

#include "foundation/windows/mediafactory.h"
#include "foundation/windows/medialibrary.h"

PluginStreamPlayer::PluginStreamPlayer(QObject *parent) : StreamPlayer(parent) {
  if (MediaFactory *factory = medialibrary::load(m_loader, &m_error)) m_stream = factory->createStream();
  if (!m_stream) {
    qWarning("%s", qPrintable(m_error));
    return;
  }
  // Both callbacks hold a bare `this`, which is why the destructor clears them before it lets the
  // stream go.
  m_stream->onStatusChanged = [this] { Q_EMIT statusChanged(); };
  m_stream->onBuffering = [this](bool start) { Q_EMIT buffering(start); };
}

PluginStreamPlayer::~PluginStreamPlayer() {
  if (!m_stream) return;
  // Stopping still reports; this player is going.
  m_stream->onStatusChanged = nullptr;
  m_stream->onBuffering = nullptr;
  m_stream.reset();
}

void PluginStreamPlayer::setUrl(const QUrl &url) {
  if (m_stream)
    m_stream->setUrl(url);
  else
    m_url = url;
}

QUrl PluginStreamPlayer::url() const {
  return m_stream ? m_stream->url() : m_url;
}

void PluginStreamPlayer::play() {
  if (m_stream)
    m_stream->play();
  else
    Q_EMIT statusChanged();  // the status names what is missing
}

QString PluginStreamPlayer::statusText() const {
  return m_stream ? m_stream->statusText() : QStringLiteral("Error: ") + m_error;
}

QString PluginStreamPlayer::currentMediaName() const {
  return m_stream ? m_stream->currentMediaName() : m_url.toDisplayString();
}
