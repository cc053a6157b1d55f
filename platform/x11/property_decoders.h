#pragma once

// Decoders of the properties X clients set on their windows. Any client may set any property to
// anything, so every decoder bounds what it reads, checks every declared length against the bytes
// really there, replaces what is not valid text and clamps numbers to what a desktop can hold. They
// take plain bytes (no X types), so they are tested and fuzzed on their own.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::platform::x11 {

// The most of each property the backend reads from the server (bytes).
inline constexpr std::size_t kMaxTitleBytes = 4096;
inline constexpr std::size_t kMaxClassBytes = 1024;
inline constexpr std::size_t kMaxIconBytes = 1 << 20;
inline constexpr std::size_t kMaxAtomListBytes = 64 * 4;
inline constexpr std::size_t kMaxWindowListBytes = 65536 * 4;
inline constexpr std::size_t kMaxResourceBytes = 64 * 1024;
// The largest coordinate or size the backend believes (X itself stops at 32767).
inline constexpr std::int64_t kMaxCoordinate = 1 << 15;
// The largest frame extent (a window manager's border or title bar) believed, in pixels.
inline constexpr std::uint32_t kMaxFrameExtent = 1024;

// A property as the server returned it: its format (8, 16 or 32 bits per item) and its bytes, 32-bit
// items in the machine's order (as xcb hands them over).
struct PropertyBytes {
  std::uint8_t format = 0;
  std::string_view bytes;
};

// Text of at most `maxBytes` bytes of UTF-8: invalid sequences become U+FFFD, control characters
// other than tab become spaces, a trailing NUL terminator is dropped and the text is cut at a
// character boundary.
std::string sanitizedUtf8(std::string_view bytes, std::size_t maxBytes = kMaxTitleBytes);
// ISO 8859-1 text (ICCCM's STRING) as sanitized UTF-8.
std::string latin1ToUtf8(std::string_view bytes, std::size_t maxBytes = kMaxTitleBytes);

// WM_CLASS: the instance and class names, two NUL-terminated strings.
struct WmClass {
  std::string instance;
  std::string className;
  friend bool operator==(const WmClass&, const WmClass&) = default;
};
std::optional<WmClass> decodeWmClass(const PropertyBytes& property);

// The 32-bit items of a property (CARDINAL, ATOM, WINDOW); empty when its format is not 32.
std::vector<std::uint32_t> decodeCardinals(const PropertyBytes& property, std::size_t maxItems);

// _NET_FRAME_EXTENTS: left, right, top, bottom, each clamped to kMaxFrameExtent.
struct FrameExtents {
  std::int32_t left = 0;
  std::int32_t right = 0;
  std::int32_t top = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const FrameExtents&, const FrameExtents&) = default;
};
std::optional<FrameExtents> decodeFrameExtents(const PropertyBytes& property);

// A rectangle in pixels of the root window.
struct PixelRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};
// _NET_WM_ICON_GEOMETRY: x, y, width, height (CARDINALs read as signed numbers), clamped.
std::optional<PixelRect> decodeIconGeometry(const PropertyBytes& property);
// _NET_WORKAREA: one rectangle per desktop (at most `maxDesktops`), clamped.
std::vector<PixelRect> decodeWorkAreas(const PropertyBytes& property, std::size_t maxDesktops);

// _NET_WM_STRUT_PARTIAL (12 items) or _NET_WM_STRUT (4): the space a dock reserves at each edge of
// the root window, with the range along that edge.
struct Strut {
  std::uint32_t left = 0, right = 0, top = 0, bottom = 0;
  std::uint32_t leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
  std::uint32_t topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;
  friend bool operator==(const Strut&, const Strut&) = default;
};
std::optional<Strut> decodeStrut(const PropertyBytes& property, std::int32_t rootWidth, std::int32_t rootHeight);

// _NET_WM_ICON: the entry nearest `preferredSize` (the smallest at least that large, else the
// largest), as 8-bit RGBA rows top first. Every entry's declared width and height are checked
// against the data really there; entries larger than 1024 × 1024 are skipped.
struct DecodedIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};
std::optional<DecodedIcon> decodeIcon(const PropertyBytes& property, int preferredSize);

// The value of one resource (`Xft.dpi`) in RESOURCE_MANAGER's text; none when absent.
std::optional<std::string> resourceValue(std::string_view resources, std::string_view name);

}  // namespace lumora::platform::x11
