/*
 * Converts between frame bytes and their type, subtype and payload. Both directions use the
 * ten-byte header: mark at 0, tag at 1, length at 2, type at 6, subtype at 8.
 */
#include "connection/serverpacket.h"

#include "connection/numcodec.h"

std::optional<ServerPacket> ServerPacket::fromFrame(QByteArrayView bytes) {
  if (bytes.size() < frame::kHeaderSize) return std::nullopt;
  const double length = DecodeNum4(bytes.sliced(2, 4));
  // The length counts the payload alone: 15 bytes declaring 5 pass, 14 do not. Bytes past the
  // declared length are ignored.
  if (length > static_cast<double>(bytes.size() - frame::kHeaderSize)) return std::nullopt;
  ServerPacket p;
  p.type = DecodeNum2(bytes.sliced(6, 2));
  p.subtype = DecodeNum2(bytes.sliced(8, 2));
  p.payload = bytes.sliced(frame::kHeaderSize, static_cast<qsizetype>(length)).toByteArray();
  return p;
}

std::optional<QByteArray> BuildServerPacket(QByteArrayView payload, int type, int subtype, int tag) {
  // The tag goes out as one raw char, so its range is checked here.
  if (tag < 0 || tag > 255) return std::nullopt;
  const auto length = EncodeNum4(static_cast<double>(payload.size()));
  const auto t = EncodeNum2(type);
  const auto s = EncodeNum2(subtype);
  if (!length || !t || !s) return std::nullopt;
  QByteArray out;
  out.reserve(frame::kHeaderSize + payload.size());
  out.append(frame::kStartMark);
  out.append(static_cast<char>(tag));
  out.append(length.value);
  out.append(t.value);
  out.append(s.value);
  out.append(payload);
  return out;
}
