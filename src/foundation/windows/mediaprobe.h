#pragma once

// Whether the media player that plays sounds and the radio stream works
// here: Qt Multimedia has a backend that can play.
bool MediaPlayerInstalled();
