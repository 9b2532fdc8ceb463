#include "foundation/windows/pluginsoundplayer.h"

#include "foundation/eventsounds.h"
#include "support/temphome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Whether a library whose file name holds `name` is mapped into this process.
bool mapped(const char *name) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

// TAVEMO_PLUGIN_PATH for one test.
class PluginFolder {
 public:
  explicit PluginFolder(const QString &folder) : m_old(qgetenv("TAVEMO_PLUGIN_PATH")) {
    qputenv("TAVEMO_PLUGIN_PATH", folder.toUtf8());
  }
  ~PluginFolder() {
    if (m_old.isNull())
      qunsetenv("TAVEMO_PLUGIN_PATH");
    else
      qputenv("TAVEMO_PLUGIN_PATH", m_old);
  }

 private:
  QByteArray m_old;
};

}  // namespace

TEST(PluginSoundPlayer, LoadsTheMediaBackEndOnlyAtTheFirstSound) {
  TempHome home;
  ASSERT_TRUE(WriteDefaultSounds().isEmpty());
  PluginFolder folder(QStringLiteral(PLUGIN_DIR));
  PluginSoundPlayer player;
  EXPECT_FALSE(mapped("libQt6Multimedia"));
  EXPECT_FALSE(player.isLoaded());
  player.play(DefaultSoundPath());
  ASSERT_TRUE(player.isLoaded()) << player.errorString().toStdString();
  EXPECT_TRUE(mapped("libQt6Multimedia"));
  player.play(DefaultSoundPath());  // the same player again
  EXPECT_TRUE(player.isLoaded());
}

TEST(PluginSoundPlayer, WithoutItsLibrarySoundsStaySilent) {
  TempHome home;
  QTemporaryDir empty;
  QTemporaryDir impostor;
  // Another Qt plugin under the media library's name: read, never run.
  ASSERT_TRUE(QFile::copy(QStringLiteral(PLUGIN_DIR "/libnotibar.so"),
                          impostor.filePath(QStringLiteral("libtavemomedia.so"))));
  struct Case {
    const char *what;
    QString folder;
    const char *error;
  };
  const Case cases[] = {{"no library", empty.path(), "was not found"},
                        {"another library", impostor.path(), "is not the media library"}};
  for (const Case &c : cases) {
    PluginFolder folder(c.folder);
    PluginSoundPlayer player;
    player.play(DefaultSoundPath());
    player.play(DefaultSoundPath());
    EXPECT_FALSE(player.isLoaded()) << c.what;
    EXPECT_TRUE(player.errorString().contains(QLatin1String(c.error))) << c.what << ": "
                                                                        << player.errorString().toStdString();
  }
  EXPECT_FALSE(mapped("libnotibar"));
}
