/*
 * Loads the media library at the first call to play, then passes that path and later ones to the
 * player the library made.
 */
#include "foundation/windows/pluginsoundplayer.h"

#include "foundation/processend.h"
#include "foundation/windows/mediafactory.h"
#include "foundation/windows/medialibrary.h"

PluginSoundPlayer::~PluginSoundPlayer() {
  // The player goes before the loader; the library itself stays loaded.
  m_player.reset();
  if (m_factory && m_factory->threadLeft()) processend::markThreadLeft();
}

void PluginSoundPlayer::play(const QString &path) {
  if (!m_tried) {
    // Set before loading, so a load that fails is not tried again at later sounds.
    m_tried = true;
    m_factory = medialibrary::load(m_loader, &m_error);
    if (m_factory) m_player = m_factory->createSoundPlayer();
    if (!m_player) qWarning("%s", qPrintable(m_error));
  }
  if (m_player) m_player->play(path);
}
