#pragma once

#include <QImage>

class cImage;

// The bridge between Qt's pictures and cImage.

// cImage::CopyStdPicture for a QImage: a bit count of 0 takes the picture's
// own depth (16 and 32 bits as 24, a palette picture with its colours).
bool CopyStdPicture(cImage &image, const QImage &picture, int &bitCount);

// The image as a QImage: 24 bits as BGR888, palette depths as Indexed8 with
// their colour table. A null QImage when the image holds no bitmap.
QImage ToQImage(const cImage &image);
