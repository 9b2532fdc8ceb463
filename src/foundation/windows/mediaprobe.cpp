/*
 * Answers by building a throwaway QMediaPlayer and asking it, afresh each call.
 */
#include "foundation/windows/mediaprobe.h"

#include <QMediaPlayer>

bool MediaPlayerInstalled() {
  QMediaPlayer player;
  return player.isAvailable();
}
