#pragma once

#include <QtGlobal>

// Resizes a picture of 3-byte pixels (any byte order: each byte is scaled on
// its own) by area averaging: every target pixel is the mean of the source
// area it covers, each source pixel weighted by the part of it inside that
// area, rounded to the nearest value (halves up). Enlarging repeats pixels,
// blending only where a target pixel straddles two. Rows lie `stride` bytes
// apart; a negative stride walks bottom-up storage from its top row.
void ScaleArea3(const uchar *src, qsizetype srcStride, int srcWidth, int srcHeight, uchar *dst,
                qsizetype dstStride, int dstWidth, int dstHeight);
