/*
 * Packs and unpacks the two fixed layouts the window-server calls exchange, the 20-byte remote
 * token and the 248-byte event record. Each writer starts from an all-zero array and places its
 * fields little-endian with putLE. Each parser reads them back with getLE and accepts the bytes
 * only when its fixed marker bytes match, so parsing what a writer made returns the writer's
 * inputs.
 */
#include "platform/private_window_server/private_window_server.h"

namespace lumora::platform {
namespace {

// Writes the low `width` bytes of `value`, lowest byte first, starting at `at`, and drops any
// higher bytes; at + width must not exceed N.
template <std::size_t N>
void putLE(std::array<std::uint8_t, N>& bytes, std::size_t at, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

template <std::size_t N>
std::uint64_t getLE(const std::array<std::uint8_t, N>& bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t{bytes[at + i]} << (8 * i);
  return value;
}

constexpr std::size_t kRecordMarkerAt = 4;
constexpr std::uint8_t kRecordMarker = 0xF8;
constexpr std::size_t kRecordSequenceAt = 8;
constexpr std::size_t kRecordMaskFrom = 32;
constexpr std::size_t kRecordMaskTo = 48;  // exclusive
constexpr std::size_t kRecordFlagAt = 58;
constexpr std::uint8_t kRecordFlag = 0x10;
constexpr std::size_t kRecordWindowAt = 60;

}  // namespace

std::array<std::uint8_t, 20> makeRemoteToken(Pid pid, std::uint64_t elementID) {
  std::array<std::uint8_t, 20> token{};
  putLE(token, 0, static_cast<std::uint32_t>(pid), 4);
  putLE(token, 8, kRemoteTokenTag, 4);
  putLE(token, 12, elementID, 8);
  return token;
}

std::optional<RemoteToken> parseRemoteToken(const std::array<std::uint8_t, 20>& token) {
  // Bytes 4 to 7 must be zero and bytes 8 to 11 must hold the tag. Either mismatch yields none.
  if (getLE(token, 4, 4) != 0 || getLE(token, 8, 4) != kRemoteTokenTag) return std::nullopt;
  // The pid comes back through uint32_t, so a negative pid written as its 32-bit pattern reads
  // back as the same negative value.
  return RemoteToken{static_cast<Pid>(static_cast<std::uint32_t>(getLE(token, 0, 4))), getLE(token, 12, 8)};
}

std::array<std::uint8_t, 248> makeEventRecord(WindowNumber window, std::uint8_t sequence) {
  std::array<std::uint8_t, 248> record{};
  record[kRecordMarkerAt] = kRecordMarker;
  record[kRecordSequenceAt] = sequence;
  for (std::size_t i = kRecordMaskFrom; i < kRecordMaskTo; ++i) record[i] = 0xFF;
  record[kRecordFlagAt] = kRecordFlag;
  putLE(record, kRecordWindowAt, window, 4);
  return record;
}

std::optional<EventRecordFields> parseEventRecord(const std::array<std::uint8_t, 248>& record) {
  if (record[kRecordMarkerAt] != kRecordMarker || record[kRecordFlagAt] != kRecordFlag) return std::nullopt;
  return EventRecordFields{static_cast<WindowNumber>(getLE(record, kRecordWindowAt, 4)), record[kRecordSequenceAt]};
}

}  // namespace lumora::platform
