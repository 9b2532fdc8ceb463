/*
 * Checks that the player brings in its media library from the plugin folder at the first play and
 * not before, and that without a usable library play leaves only an error text. PluginFolder sets
 * the folder to search before each player is built.
 */
#include "foundation/windows/pluginsoundplayer.h"

#include "foundation/eventsounds.h"
#include "support/pluginfolder.h"
#include "support/temphome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PluginSoundPlayer, LoadsTheMediaBackEndOnlyAtTheFirstSound) {
  TempHome home;
  ASSERT_TRUE(WriteDefaultSounds().isEmpty());
  PluginFolder folder(QStringLiteral(PLUGIN_DIR));
  PluginSoundPlayer player;
  // Has to come before play: it shows that neither starting the test program nor building the
  // player maps the library.
  EXPECT_FALSE(libraryMapped("libQt6Multimedia"));
  EXPECT_FALSE(player.isLoaded());
  player.play(DefaultSoundPath());
  ASSERT_TRUE(player.isLoaded()) << player.errorString().toStdString();
  EXPECT_TRUE(libraryMapped("libQt6Multimedia"));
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
  // The second folder holds a valid Qt plugin under the expected file name, so finding the file is
  // not enough. The error text tells the two failures apart.
  const Case cases[] = {{"no library", empty.path(), "was not found"},
                        {"another library", impostor.path(), "is not the media library"}};
  for (const Case &c : cases) {
    PluginFolder folder(c.folder);
    PluginSoundPlayer player;
    player.play(DefaultSoundPath());
    // Playing again after a failed load must end the same way, with the error still there.
    player.play(DefaultSoundPath());
    EXPECT_FALSE(player.isLoaded()) << c.what;
    EXPECT_TRUE(player.errorString().contains(QLatin1String(c.error))) << c.what << ": "
                                                                        << player.errorString().toStdString();
  }
  EXPECT_FALSE(libraryMapped("libnotibar"));
}
