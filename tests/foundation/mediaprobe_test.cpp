/*
 * Checks the probe that tells from installed files whether a media player would work, and the
 * folders it searches. The first two tests fill a temporary MediaSystem with links to real Qt
 * plugins or with made-up files and hand its places to MediaPlayerPresent. The last one sets
 * environment variables instead and reads the folders back from MediaPlacesHere.
 */
#include "foundation/mediaprobe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The installed Qt plugin file of one kind ("multimedia", "platforms") whose
// metadata names `key`, or any plugin of that kind when `key` is empty.
QString installedPlugin(const QString &kind, const QString &key = {}) {
  for (const QString &folder : QCoreApplication::libraryPaths()) {
    const QDir dir(QDir(folder).filePath(kind));
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files)) {
      if (!QLibrary::isLibrary(file.fileName())) continue;
      // metaData reads the JSON built into the plugin without running its code, and is empty for a
      // file that is no Qt plugin. The plugin's own keys sit one level down, under MetaData.
      const QJsonObject meta = QPluginLoader(file.absoluteFilePath()).metaData();
      if (meta.isEmpty()) continue;
      if (key.isEmpty() || meta.value(QStringLiteral("MetaData"))
                               .toObject()
                               .value(QStringLiteral("Keys"))
                               .toArray()
                               .contains(key))
        return file.absoluteFilePath();
    }
  }
  return {};
}

// A made-up system: a Qt plugin folder and a GStreamer plugin folder, filled
// with links to the real back ends and with plugin files by name.
class MediaSystem {
 public:
  MediaSystem() {
    QDir(m_root.path()).mkpath(QStringLiteral("qt/multimedia"));
    QDir(m_root.path()).mkpath(QStringLiteral("gst"));
    places.qtPluginFolders = {m_root.filePath(QStringLiteral("qt"))};
    places.gstreamerFolders = {m_root.filePath(QStringLiteral("gst"))};
  }

  // The link keeps the installed file's name and leads to its real metadata, which a made-up file
  // could not offer.
  void linkBackend(const QString &installed) {
    QFile::link(installed,
                m_root.filePath(QStringLiteral("qt/multimedia/") + QFileInfo(installed).fileName()));
  }
  void addQtFile(const QString &name, const QByteArray &bytes) {
    QFile file(m_root.filePath(QStringLiteral("qt/multimedia/") + name));
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  }
  void addGstreamerPlugin(const QString &name) {
    QFile file(m_root.filePath(QStringLiteral("gst/libgst") + name + QStringLiteral(".so")));
    // The four bytes are the ELF magic number. The literal is split because E is a hex digit:
    // written in one piece, the escape would swallow it.
    if (file.open(QIODevice::WriteOnly))
      file.write(
          "\x7f"
          "ELF");
  }

  MediaPlaces places;

 private:
  // Removes the folders when the system goes, so the paths in places are good only during its
  // lifetime.
  QTemporaryDir m_root;
};

}  // namespace

TEST(MediaProbe, NeedsABackEndAndForGStreamerItsPlayerPlugins) {
  const QString gstreamer = installedPlugin(QStringLiteral("multimedia"), QStringLiteral("gstreamer"));
  const QString ffmpeg = installedPlugin(QStringLiteral("multimedia"), QStringLiteral("ffmpeg"));
  const QString platform = installedPlugin(QStringLiteral("platforms"));
  // The cases need the metadata of real plugins, so a machine without them skips the test and does
  // not fail it.
  if (gstreamer.isEmpty() || ffmpeg.isEmpty() || platform.isEmpty())
    GTEST_SKIP() << "needs Qt's GStreamer and FFmpeg media back ends and a platform plugin";

  struct Case {
    const char *what;
    QStringList backends;
    QStringList gstPlugins;
    QString forced;
    bool present;
  };
  // An empty forced name leaves the choice to the probe. With both back ends and no GStreamer
  // plugins the answer is no: GStreamer is picked and FFmpeg does not step in. Forcing ffmpeg
  // turns the same system into a yes. The platform plugin is a valid Qt plugin in the right
  // folder, yet it is no media back end.
  const Case cases[] = {
      {"nothing installed", {}, {"playback", "coreelements"}, {}, false},
      {"GStreamer back end without GStreamer plugins", {gstreamer}, {}, {}, false},
      {"GStreamer back end without the core elements", {gstreamer}, {"playback"}, {}, false},
      {"GStreamer back end without playback", {gstreamer}, {"coreelements"}, {}, false},
      {"GStreamer back end and its player plugins", {gstreamer}, {"playback", "coreelements"}, {}, true},
      {"GStreamer is taken over FFmpeg", {ffmpeg, gstreamer}, {}, {}, false},
      {"FFmpeg alone needs no GStreamer", {ffmpeg}, {}, {}, true},
      {"forced FFmpeg beside a broken GStreamer", {ffmpeg, gstreamer}, {}, "ffmpeg", true},
      {"forced back end not installed", {gstreamer}, {"playback", "coreelements"}, "ffmpeg", false},
      {"another kind of Qt plugin", {platform}, {"playback", "coreelements"}, {}, false},
  };
  for (const Case &c : cases) {
    // A new system for each case, or files from the case before would still count.
    MediaSystem system;
    for (const QString &backend : c.backends) system.linkBackend(backend);
    for (const QString &plugin : c.gstPlugins) system.addGstreamerPlugin(plugin);
    system.places.forcedBackend = c.forced;
    EXPECT_EQ(MediaPlayerPresent(system.places), c.present) << c.what;
  }
}

// The file name fits and both player plugins are there, so only the content can make the answer
// no. Forcing the back end by name must not get past that.
TEST(MediaProbe, AFileThatIsNoPluginCountsForNothing) {
  MediaSystem system;
  system.addQtFile(QStringLiteral("libgstreamermediaplugin.so"), QByteArray("not a library"));
  system.addGstreamerPlugin(QStringLiteral("playback"));
  system.addGstreamerPlugin(QStringLiteral("coreelements"));
  EXPECT_FALSE(MediaPlayerPresent(system.places));
  system.places.forcedBackend = QStringLiteral("gstreamer");
  EXPECT_FALSE(MediaPlayerPresent(system.places));
}

TEST(MediaProbe, FollowsGStreamersOwnSearchFolders) {
  struct Case {
    const char *what;
    QList<std::pair<const char *, const char *>> env;
    QString expectedFirst;
    QString expectedLast;
  };
  // Values are split at colons, and the system folders come before the extra ones: /a:/b with /c
  // gives /a first and /c last. The folders between are not compared.
  const Case cases[] = {
      {"system folders replaced, extra added",
       {{"GST_PLUGIN_SYSTEM_PATH_1_0", "/a:/b"}, {"GST_PLUGIN_PATH_1_0", "/c"}},
       "/a",
       "/c"},
      {"the unversioned names", {{"GST_PLUGIN_SYSTEM_PATH", "/d"}, {"GST_PLUGIN_PATH", "/e:/f"}}, "/d", "/f"},
  };
  const char *const names[] = {"GST_PLUGIN_SYSTEM_PATH_1_0", "GST_PLUGIN_SYSTEM_PATH", "GST_PLUGIN_PATH_1_0",
                               "GST_PLUGIN_PATH"};
  QList<std::pair<const char *, QByteArray>> saved;
  // qgetenv gives a null array for an unset variable and an empty one for a variable set to
  // nothing. The loop at the end needs that difference to put back what was there.
  for (const char *name : names) saved.append({name, qgetenv(name)});
  for (const Case &c : cases) {
    // All four are cleared, so that a versioned name from the machine or the case before cannot
    // decide the unversioned case.
    for (const char *name : names) qunsetenv(name);
    for (const auto &[name, value] : c.env) qputenv(name, value);
    const MediaPlaces places = MediaPlacesHere();
    ASSERT_FALSE(places.gstreamerFolders.isEmpty()) << c.what;
    EXPECT_EQ(places.gstreamerFolders.first(), c.expectedFirst) << c.what;
    EXPECT_EQ(places.gstreamerFolders.last(), c.expectedLast) << c.what;
  }
  for (const auto &[name, value] : saved) {
    if (value.isNull())
      qunsetenv(name);
    else
      qputenv(name, value);
  }
}
