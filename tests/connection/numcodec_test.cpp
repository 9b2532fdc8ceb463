/*
 * Checks the conversions between numbers and big-endian bytes, and between dotted addresses and
 * numbers. Encoding and address parsing return a value together with an error code, so the tables
 * compare the value only where no error is expected; decoding returns a plain number and has no
 * error to report. Four-byte numbers travel as double, which holds the whole unsigned 32-bit range
 * exactly.
 */
#include "connection/numcodec.h"

#include "support/testhelpers.h"

#include <gtest/gtest.h>

#include <cmath>

// The high byte comes first: 258 is 1 * 256 + 2, so it becomes {1, 2}. Accepted values run from 0
// to 65535.
TEST(NumCodec, EncodeNum2) {
  struct Case {
    std::int32_t n;
    CodecError error;
    QByteArray bytes;
  };
  const Case cases[] = {
      {0, CodecError::None, bytesOf({0, 0})},
      {258, CodecError::None, bytesOf({1, 2})},
      {255, CodecError::None, bytesOf({0, 255})},
      {256, CodecError::None, bytesOf({1, 0})},
      {65535, CodecError::None, bytesOf({255, 255})},
      {65536, CodecError::InvalidArgument, {}},
      {-1, CodecError::InvalidArgument, {}},
  };
  for (const auto &c : cases) {
    const auto r = EncodeNum2(c.n);
    EXPECT_EQ(r.error, c.error) << c.n;
    if (c.error == CodecError::None) {
      EXPECT_EQ(r.value, c.bytes) << c.n;
    }
  }
}

// Out-of-range input has two outcomes: 4294967296, one past the largest 32-bit value, is an
// invalid argument, while 1e300 and NaN are reported as overflow.
TEST(NumCodec, EncodeNum4) {
  struct Case {
    double x;
    CodecError error;
    QByteArray bytes;
  };
  const Case cases[] = {
      {0, CodecError::None, bytesOf({0, 0, 0, 0})},
      {3, CodecError::None, bytesOf({0, 0, 0, 3})},
      {65535, CodecError::None, bytesOf({0, 0, 255, 255})},
      {65536, CodecError::None, bytesOf({0, 1, 0, 0})},
      {2147483648.0, CodecError::None, bytesOf({128, 0, 0, 0})},  // no sign handling
      {4294967295.0, CodecError::None, bytesOf({255, 255, 255, 255})},
      {4294967296.0, CodecError::InvalidArgument, {}},
      {2.5, CodecError::None, bytesOf({0, 0, 0, 2})},  // a tie goes to the even one
      {3.5, CodecError::None, bytesOf({0, 0, 0, 4})},
      {1e300, CodecError::Overflow, {}},
      {NAN, CodecError::Overflow, {}},
  };
  for (const auto &c : cases) {
    const auto r = EncodeNum4(c.x);
    EXPECT_EQ(r.error, c.error) << c.x;
    if (c.error == CodecError::None) {
      EXPECT_EQ(r.value, c.bytes) << c.x;
    }
  }
}

TEST(NumCodec, DecodeNeverFailsAndCountsMissingBytesAsZero) {
  EXPECT_EQ(DecodeNum2(""), 0);
  // The single byte counts as the high one: 'A' is 65, and 65 * 256 is 16640. In the next check
  // the third byte is ignored.
  EXPECT_EQ(DecodeNum2("A"), 16640);
  EXPECT_EQ(DecodeNum2(bytesOf({1, 2, 99})), 258);
  EXPECT_EQ(DecodeNum2(bytesOf({255, 255})), 65535);

  EXPECT_EQ(DecodeNum4(""), 0.0);
  EXPECT_EQ(DecodeNum4(bytesOf({128, 0, 0, 0})), 2147483648.0);
  // Missing bytes are filled in at the low end, so {0, 1} reads as {0, 1, 0, 0}.
  EXPECT_EQ(DecodeNum4(bytesOf({0, 1})), 65536.0);
  EXPECT_EQ(DecodeNum4(bytesOf({255, 255, 255, 255})), 4294967295.0);
}

TEST(NumCodec, Num4RoundTripsAcrossTheRange) {
  // The values sit at the edges where another byte or the top bit comes into use, where a wrong
  // shift or a signed conversion would show.
  for (double x : {0.0, 1.0, 255.0, 256.0, 65535.0, 65536.0, 16777215.0, 16777216.0, 2147483647.0,
                   2147483648.0, 4294967295.0}) {
    const auto r = EncodeNum4(x);
    ASSERT_TRUE(r) << x;
    EXPECT_EQ(DecodeNum4(r.value), x);
  }
}

// The result takes the sign of the divisor, so -1 gives 65535 and not -1; 70000 - 65536 leaves
// 4464.
TEST(NumCodec, FloorMod) {
  EXPECT_EQ(FloorMod(70000, 65536).value, 4464.0);
  EXPECT_EQ(FloorMod(-1, 65536).value, 65535.0);
  EXPECT_EQ(FloorMod(5, 0).error, CodecError::DivisionByZero);
}

// The text is cut into at most four parts, the last keeping further dots. Fewer than four parts is
// a subscript error, a part outside 0 to 255 an invalid argument, and an empty or non-numeric part
// a type mismatch. Spaces around and inside the address are tolerated.
TEST(NumCodec, IpToNumber) {
  struct Case {
    const char *text;
    CodecError error;
    double value;
  };
  const Case cases[] = {
      {"0.0.1.2", CodecError::None, 258},
      {"1.2.3.4", CodecError::None, 16909060},
      {"255.255.255.255", CodecError::None, 4294967295.0},
      {" 10 . 0 .0. 1 ", CodecError::None, 167772161},
      {"1.2.3.4.5", CodecError::None, 16909060},  // the fourth part "4.5" rounds to 4
      {"1.2.3.5.5", CodecError::None, 16909062},  // "5.5" rounds to 6
      {"192.168.1", CodecError::SubscriptOutOfRange, 0},
      {"", CodecError::SubscriptOutOfRange, 0},
      {"1.2.3.256", CodecError::InvalidArgument, 0},
      {"1.-1.3.4", CodecError::InvalidArgument, 0},
      {"1.x.3.4", CodecError::TypeMismatch, 0},
      {"1.2.3.", CodecError::TypeMismatch, 0},
  };
  for (const auto &c : cases) {
    const auto r = IpToNumber(c.text);
    EXPECT_EQ(r.error, c.error) << c.text;
    if (c.error == CodecError::None) {
      EXPECT_EQ(r.value, c.value) << c.text;
    }
  }
}

TEST(NumCodec, NumberToIp) {
  EXPECT_EQ(NumberToIp(258).value, "0.0.1.2");
  EXPECT_EQ(NumberToIp(16909060).value, "1.2.3.4");
  EXPECT_EQ(NumberToIp(4294967295.0).value, "255.255.255.255");
  EXPECT_EQ(NumberToIp(4294967296.0).error, CodecError::InvalidArgument);
  EXPECT_EQ(NumberToIp(IpToNumber("127.0.0.1").value).value, "127.0.0.1");
}
