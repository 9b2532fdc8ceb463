/*
 * Writes what precedes a file's bytes in a frame and computes frame lengths; the file's bytes and
 * the trailer are left to the caller.
 */
#include "directconnect/fileframe.h"

#include "connection/numcodec.h"
#include "foundation/cp1252.h"

namespace fileframe {

namespace {
QByteArray header(const QString &name, qint64 size) {
  return "<name>" + cp1252::toWire(name) + "</name><size>" + QByteArray::number(size) + "</size><data>";
}
}  // namespace

std::optional<QByteArray> head(const QString &name, qint64 size, int packetTag) {
  if (size < 0 || packetTag < 0 || packetTag > 255) return std::nullopt;
  const QByteArray h = header(name, size);
  // "a.txt" with 10 bytes has a 39-byte header, so N is 39 + 10 + 7 = 56 and the frame 62 bytes.
  const qint64 n = h.size() + size + kTrailer.size();
  if (n > kMaxLength) return std::nullopt;
  const auto length = EncodeNum4(static_cast<double>(n));
  if (!length) return std::nullopt;
  QByteArray out;
  out.reserve(kHeadSize + h.size());
  out += '*';
  out += static_cast<char>(packetTag);
  out += length.value;
  out += h;
  return out;
}

qint64 frameSize(const QString &name, qint64 size) {
  return kHeadSize + header(name, size).size() + size + kTrailer.size();
}

}  // namespace fileframe
