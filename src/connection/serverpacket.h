#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

// The frame every server message travels in: "*", the tag byte, a 4-byte
// payload length, a 2-byte type, a 2-byte subtype (all big-endian), payload.
namespace frame {

inline constexpr char kStartMark = '*';
inline constexpr int kDefaultTag = 20;
inline constexpr qsizetype kHeaderSize = 10;
// No message of the service comes near this; a larger length means the
// stream is damaged, and nothing is allocated for it.
inline constexpr std::uint32_t kMaxPayload = 16u * 1024u * 1024u;

}  // namespace frame

struct ServerPacket {
  int type = 0;
  int subtype = 0;
  QByteArray payload;

  // Reads type, subtype and payload of one whole frame; nullopt when the
  // bytes are shorter than the header or than the length they declare.
  static std::optional<ServerPacket> fromFrame(QByteArrayView frame);
};

// The whole frame as bytes; nullopt when type or subtype is outside
// 0..65535 or the tag is not a byte.
std::optional<QByteArray> BuildServerPacket(QByteArrayView payload, int type, int subtype,
                                            int tag = frame::kDefaultTag);
