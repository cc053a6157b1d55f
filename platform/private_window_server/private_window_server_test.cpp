/*
 * Pins the exact byte layouts of the token and the event record, and checks that each parser
 * inverts its writer and rejects damaged input.
 */
#include "platform/private_window_server/private_window_server.h"

#include <gtest/gtest.h>

namespace lumora::platform {
namespace {

TEST(RemoteToken, LaysOutProcessTagAndElementLittleEndian) {
  const std::array<std::uint8_t, 20> expected{0x9C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x6F, 0x63,
                                              0x6F, 0x63, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(makeRemoteToken(412, 7), expected);
}

TEST(RemoteToken, RoundTripsNegativePidsAndWideElementNumbers) {
  // A negative pid and an element number that uses all eight bytes exercise the signed round trip
  // through uint32_t and the full 64-bit width.
  auto parsed = parseRemoteToken(makeRemoteToken(-5, 0x0102030405060708ULL));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->pid, -5);
  EXPECT_EQ(parsed->elementID, 0x0102030405060708ULL);

  auto damaged = makeRemoteToken(412, 7);
  damaged[8] = 0;
  EXPECT_FALSE(parseRemoteToken(damaged));
}

TEST(EventRecord, IsZeroExceptTheDocumentedBytes) {
  const auto record = makeEventRecord(0x11223344, 2);
  // Every byte outside the marker, sequence, mask, flag and window positions must stay zero. The
  // window 0x11223344 lands little-endian, with 0x44 at byte 60 up to 0x11 at byte 63.
  for (std::size_t i = 0; i < record.size(); ++i) {
    std::uint8_t want = 0;
    if (i == 4) want = 0xF8;
    else if (i == 8) want = 2;
    else if (i >= 32 && i < 48) want = 0xFF;
    else if (i == 58) want = 0x10;
    else if (i == 60) want = 0x44;
    else if (i == 61) want = 0x33;
    else if (i == 62) want = 0x22;
    else if (i == 63) want = 0x11;
    EXPECT_EQ(record[i], want) << "byte " << i;
  }
  auto fields = parseEventRecord(record);
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->window, 0x11223344u);
  EXPECT_EQ(fields->sequence, 2);
  // An all-zero record lacks the marker and flag bytes, so it is rejected.
  EXPECT_FALSE(parseEventRecord({}));
}

}  // namespace
}  // namespace lumora::platform
