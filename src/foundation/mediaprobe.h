#pragma once

#include <QString>
#include <QStringList>

// Whether the media player that plays sounds and the radio stream works
// here, answered from what is installed instead of by making a player:
// a player starts Qt Multimedia's back end, which loads the media framework
// and, on a first run, has it scan every plugin it has.
struct MediaPlaces {
  // Qt's plugin folders; back ends lie in "multimedia" below them.
  QStringList qtPluginFolders;
  // GStreamer's plugin folders.
  QStringList gstreamerFolders;
  // The back end that QT_MEDIA_BACKEND names, if any.
  QString forcedBackend;
};

// The folders of this system, as Qt and GStreamer would search them.
MediaPlaces MediaPlacesHere();

// A Qt Multimedia back end is installed (the forced one when one is named)
// and, where it is GStreamer's, the GStreamer plugins a player is built from.
// Plugins are read, not loaded.
bool MediaPlayerPresent(const MediaPlaces &places);

bool MediaPlayerInstalled();
