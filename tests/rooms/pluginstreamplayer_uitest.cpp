/*
 * Checks a stream player that loads the Qt Multimedia library at run time, with the library within
 * reach and without it. Each test sets up its PluginFolder before it builds the player, because
 * the constructor already does the loading.
 */
#include "rooms/windows/pluginstreamplayer.h"

#include "support/pluginfolder.h"
#include "support/testhelpers.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Nothing is expected to listen on this loopback port, so playing fails without leaving the
// machine.
const QUrl kNowhere(QStringLiteral("http://127.0.0.1:1/station"));

}  // namespace

TEST(PluginStreamPlayer, PlaysThroughTheMediaLibraryLoadedWhenTheRadioStarts) {
  PluginFolder folder(QStringLiteral(PLUGIN_DIR));
  // If the library were already mapped, the same check after construction would prove nothing.
  EXPECT_FALSE(libraryMapped("libQt6Multimedia"));
  PluginStreamPlayer player;
  EXPECT_TRUE(libraryMapped("libQt6Multimedia"));
  EXPECT_FALSE(player.statusText().startsWith(QLatin1String("Error: The media library")))
      << player.statusText().toStdString();
  QSignalSpy changed(&player, &StreamPlayer::statusChanged);
  player.setUrl(kNowhere);
  EXPECT_EQ(player.url(), kNowhere);
  player.play();
  // Nothing answers there: the player says so through its status.
  ASSERT_TRUE(waitUntil(
      [&] {
        return player.statusText().startsWith(QLatin1String("Error")) ||
               player.statusText() == QLatin1String("Cannot play this stream");
      },
      20000))
      << player.statusText().toStdString();
  EXPECT_GT(changed.count(), 0);
}

TEST(PluginStreamPlayer, WithoutTheLibraryTheStatusSaysWhatIsMissing) {
  QTemporaryDir empty;
  PluginFolder folder(empty.path());
  PluginStreamPlayer player;
  player.setUrl(kNowhere);
  player.play();
  EXPECT_EQ(player.url(), kNowhere);
  EXPECT_TRUE(player.statusText().startsWith(QLatin1String("Error: The media library")))
      << player.statusText().toStdString();
  // With no library to name the media, the address itself is shown.
  EXPECT_EQ(player.currentMediaName(), kNowhere.toDisplayString());
}
