#include "foundation/mediaprobe.h"

#include <QMediaPlayer>

bool MediaPlayerInstalled() {
  QMediaPlayer player;
  return player.isAvailable();
}
