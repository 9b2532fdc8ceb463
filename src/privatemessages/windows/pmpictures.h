#pragma once

#include <QIcon>
#include <QPixmap>

// The private-message window's pictures, drawn once.
namespace pmpictures {

// A tab's picture by TabIcon (1 read, 2 current, 3 unread, 4 partner typing).
QIcon tabIcon(int image);
// The link toolbar's pictures by LinkPicture role (1 connected, 2 idle,
// 3 pending, 4 send a file, 5 sending, 6 abort pending, 7 the offer blink).
QPixmap linkPicture(int role);
QPixmap screenshotPicture();
QPixmap smileyPicture();
QPixmap closePicture();

}  // namespace pmpictures
