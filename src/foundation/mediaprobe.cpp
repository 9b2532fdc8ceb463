#include "foundation/mediaprobe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>

namespace {

const QString kGstreamer = QStringLiteral("gstreamer");

// playbin and the decoding bins; the queues, selectors and identity
// elements around them.
const char *const kPlayerPlugins[] = {"playback", "coreelements"};

// Names of the back ends installed in the folders. The metadata is read from
// the files; no plugin code is loaded or run.
QStringList installedBackends(const QStringList &folders) {
  QStringList keys;
  for (const QString &folder : folders) {
    const QDir dir(QDir(folder).filePath(QStringLiteral("multimedia")));
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files)) {
      if (!QLibrary::isLibrary(file.fileName())) continue;
      const QJsonObject meta = QPluginLoader(file.absoluteFilePath()).metaData();
      if (!meta.value(QStringLiteral("IID"))
               .toString()
               .startsWith(QLatin1String("org.qt-project.Qt.QPlatformMediaPlugin")))
        continue;
      const QJsonArray names =
          meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
      for (const QJsonValue &name : names) keys << name.toString();
    }
  }
  return keys;
}

bool gstreamerPluginPresent(const QStringList &folders, const char *name) {
  const QString file = QStringLiteral("libgst") + QLatin1String(name) + QStringLiteral(".so");
  for (const QString &folder : folders)
    if (QFileInfo(QDir(folder).filePath(file)).isFile()) return true;
  return false;
}

QStringList pathList(const char *name) {
  return qEnvironmentVariable(name).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

}  // namespace

MediaPlaces MediaPlacesHere() {
  MediaPlaces places;
  places.qtPluginFolders = QCoreApplication::libraryPaths();
  places.forcedBackend = qEnvironmentVariable("QT_MEDIA_BACKEND");
  // GStreamer's search: its system folders, unless its environment names
  // others instead, then the extra folders its environment adds.
  if (qEnvironmentVariableIsSet("GST_PLUGIN_SYSTEM_PATH_1_0")) {
    places.gstreamerFolders = pathList("GST_PLUGIN_SYSTEM_PATH_1_0");
  } else if (qEnvironmentVariableIsSet("GST_PLUGIN_SYSTEM_PATH")) {
    places.gstreamerFolders = pathList("GST_PLUGIN_SYSTEM_PATH");
  } else {
    const QString dataHome = qEnvironmentVariableIsEmpty("XDG_DATA_HOME")
                                 ? QDir::homePath() + QStringLiteral("/.local/share")
                                 : qEnvironmentVariable("XDG_DATA_HOME");
    places.gstreamerFolders = {
        dataHome + QStringLiteral("/gstreamer-1.0/plugins"),
        QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/gstreamer-1.0"),
        QStringLiteral("/usr/lib/gstreamer-1.0"), QStringLiteral("/usr/local/lib/gstreamer-1.0")};
  }
  places.gstreamerFolders +=
      pathList(qEnvironmentVariableIsSet("GST_PLUGIN_PATH_1_0") ? "GST_PLUGIN_PATH_1_0" : "GST_PLUGIN_PATH");
  return places;
}

bool MediaPlayerPresent(const MediaPlaces &places) {
  const QStringList backends = installedBackends(places.qtPluginFolders);
  QString backend = places.forcedBackend;
  // Without a choice Qt takes GStreamer's back end where it is installed.
  if (backend.isEmpty()) backend = backends.contains(kGstreamer) ? kGstreamer : backends.value(0);
  if (backend.isEmpty() || !backends.contains(backend)) return false;
  if (backend != kGstreamer) return true;
  for (const char *plugin : kPlayerPlugins)
    if (!gstreamerPluginPresent(places.gstreamerFolders, plugin)) return false;
  return true;
}

bool MediaPlayerInstalled() {
  return MediaPlayerPresent(MediaPlacesHere());
}
