#pragma once

#include <QString>

#include <optional>

// Whether a name from a partner's file frame may become a file in
// "downloaded". It must be base "." extension, split at the first ".": a
// base of 1 to 50 characters and an extension of 1 to 10 (which may hold
// further dots). Beyond that it must stay inside the folder: no "/" or "\",
// not "." or "..", no ":" (a drive mark elsewhere), no control characters;
// dots elsewhere in a name ("a..b", "v1..2.zip") are fine. A good
// name comes back unchanged; a name starting with "." never passes, which
// keeps our own spool files apart from received ones.
std::optional<QString> checkReceivedName(const QString &name);

// The same rule from the sending side: why the partner's program will
// refuse a file sent under `name`, in words for the member, or nothing when
// it takes it, so the sender never sends a file only to have it refused.
// A name with a character the link cannot carry (outside Windows-1252) is
// refused too: it would arrive spelt otherwise.
QString sentNameRefusal(const QString &name);

// The extension of a file name as the picture rule reads it: everything
// after the first ".", lower-cased; empty when the name has none.
QString extensionOf(const QString &name);
// png, bmp, jpeg, gif and jpg are shown inline.
bool isPictureExtension(const QString &extension);
// The largest picture file shown inline; a larger one is neither kept nor read.
inline constexpr qint64 kMaxPictureBytes = 64 * 1024 * 1024;
