#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// One file on a direct link, as bytes:
//   "*", the packet tag, N (4 bytes, big-endian), the header
//   "<name>" name "</name><size>" decimal size "</size><data>",
//   the file's bytes unchanged, and the trailer "</data>".
// N counts everything after the length field, so the frame is N + 6 bytes.
namespace fileframe {

inline constexpr qsizetype kHeadSize = 6;  // "*", tag, length
inline constexpr QByteArrayView kTrailer = "</data>";
// The largest N the length field can say.
inline constexpr qint64 kMaxLength = 0xFFFFFFFFLL;

// The head and the header of a frame carrying `size` bytes named `name`;
// nothing when the frame could not say its own length.
std::optional<QByteArray> head(const QString &name, qint64 size, int packetTag);

// The whole frame length (N + 6) for a file of `size` bytes named `name`.
qint64 frameSize(const QString &name, qint64 size);

}  // namespace fileframe
