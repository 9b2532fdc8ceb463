/*
 * Pins the wire form of a server frame by building frames and reading them back. A frame is the
 * bytes 42 and 20, a four-byte payload length, a two-byte type, a two-byte subtype and then the
 * payload, with the high byte first in each number.
 */
#include "connection/serverpacket.h"

#include "support/testhelpers.h"

#include <gtest/gtest.h>

TEST(ServerPacket, BuildsExactBytes) {
  struct Case {
    const char *name;
    QByteArray payload;
    int type, subtype;
    QByteArray bytes;
  };
  // In the last row subtype 300 is 1 * 256 + 44, hence the bytes 1, 44.
  const Case cases[] = {
      {"RoomGetList", "Get", 2, 2,
       bytesOf({0x2A, 0x14, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0x02, 0x47, 0x65, 0x74})},
      {"empty payload", "", 1, 10, bytesOf({42, 20, 0, 0, 0, 0, 0, 1, 0, 10})},
      {"payload holding * and 20", bytesOf({42, 20, 0, 42}), 7, 300,
       bytesOf({42, 20, 0, 0, 0, 4, 0, 7, 1, 44, 42, 20, 0, 42})},
  };
  for (const auto &c : cases) {
    const auto frame = BuildServerPacket(c.payload, c.type, c.subtype);
    ASSERT_TRUE(frame) << c.name;
    EXPECT_EQ(*frame, c.bytes) << c.name;
    const auto back = ServerPacket::fromFrame(*frame);
    ASSERT_TRUE(back) << c.name;
    EXPECT_EQ(back->type, c.type);
    EXPECT_EQ(back->subtype, c.subtype);
    EXPECT_EQ(back->payload, c.payload);
  }
}

TEST(ServerPacket, LargePayloadLength) {
  const QByteArray payload(70000, 'x');
  const auto frame = BuildServerPacket(payload, 2, 7);
  ASSERT_TRUE(frame);
  // Ten header bytes plus 70000, which is 0x00011170 in the length field.
  EXPECT_EQ(frame->size(), 70010);
  EXPECT_EQ(frame->mid(2, 4), bytesOf({0, 1, 0x11, 0x70}));
}

TEST(ServerPacket, RefusesWhatDoesNotFit) {
  // 65535 is the largest number two bytes hold.
  EXPECT_FALSE(BuildServerPacket("x", 65536, 1));
  EXPECT_FALSE(BuildServerPacket("x", 1, -1));
  EXPECT_FALSE(BuildServerPacket("x", 1, 1, 256));
  EXPECT_FALSE(ServerPacket::fromFrame(bytesOf({42, 20, 0, 0, 0, 5, 0, 1, 0, 1, 'a'})));  // short payload
  EXPECT_FALSE(ServerPacket::fromFrame(bytesOf({42, 20, 0, 0})));
}
