/*
 * Implements the bounded decoders. Text passes through a UTF-8 validator into an output that grows
 * only by whole pieces that fit. Numeric properties go through decodeCardinals and are then
 * clamped field by field. Icons are scanned entry by entry, with every declared size checked
 * against the items left, before the chosen entry is converted to RGBA. resourceValue is a plain
 * line scan of resource text.
 */
#include "platform/x11/property_decoders.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace lumora::platform::x11 {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr int kMaxIconSide = 1024;

// The length of the valid UTF-8 sequence at the start of `s`, 0 when it is not one.
std::size_t validSequenceLength(std::string_view s) {
  // The only caller passes a nonempty view, and bytes past the first are read only after the size
  // check below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t minimum = 0;
  std::uint32_t code = 0;
  // 0xC0, 0xC1 and 0xF5 upward are refused as leads, since they could only start overlong forms or
  // values above 0x10FFFF. Continuation bytes 0x80–0xBF also land in the else branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0x80, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the input is invalid; its bytes are then replaced one by one.
  if (s.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Example: 0xC3 0xA9 gives code (0x03 << 6) | 0x29 = 0xE9, which is at least the minimum 0x80,
    // so the length is 2.
    code = (code << 6) | (byte(i) & 0x3F);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  // The minimum rejects overlong three- and four-byte encodings that pass the lead check, such as
  // 0xE0 followed by a value below 0x800.
  if (code < minimum || code > 0x10FFFF || surrogate) return 0;
  return length;
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A piece that does not fit whole is not appended at all and sets full. So a multibyte character
// is never split, and the caller stops.
void appendBounded(std::string& out, std::string_view piece, std::size_t maxBytes, bool& full) {
  if (out.size() + piece.size() > maxBytes) {
    full = true;
    return;
  }
  out.append(piece);
}

std::string_view withoutTerminator(std::string_view bytes) {
  while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  return bytes;
}

std::int32_t clampCoordinate(std::int64_t v) {
  // Keeps values within ±kMaxCoordinate (±32768) before narrowing to 32 bits.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -kMaxCoordinate, kMaxCoordinate));
}
std::int32_t clampSize(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, kMaxCoordinate)); }

// CARDINALs that stand for coordinates: values beyond 2^31 are how clients write negative ones (and a
// negative size is none).
std::int64_t asSigned(std::uint32_t v) { return static_cast<std::int32_t>(v); }

}  // namespace

std::string sanitizedUtf8(std::string_view bytes, std::size_t maxBytes) {
  bytes = withoutTerminator(bytes);
  std::string out;
  // Only a capacity hint: one invalid byte turns into three bytes of replacement.
  out.reserve(std::min(bytes.size(), maxBytes));
  bool full = false;
  while (!bytes.empty() && !full) {
    const std::size_t length = validSequenceLength(bytes);
    // An invalid byte costs one replacement and a step of one byte, so the next byte is examined
    // as a possible lead.
    if (length == 0) {
      appendBounded(out, kReplacement, maxBytes, full);
      bytes.remove_prefix(1);
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(bytes[0]);
    // Only single-byte controls are replaced, and tab is kept.
    if (length == 1 && isControl(c) && c != '\t') {
      appendBounded(out, " ", maxBytes, full);
    } else {
      appendBounded(out, bytes.substr(0, length), maxBytes, full);
    }
    bytes.remove_prefix(length);
  }
  return out;
}

std::string latin1ToUtf8(std::string_view bytes, std::size_t maxBytes) {
  bytes = withoutTerminator(bytes);
  std::string out;
  bool full = false;
  for (std::size_t i = 0; i < bytes.size() && !full; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (isControl(c) && c != '\t') {
      appendBounded(out, " ", maxBytes, full);
    } else if (c < 0x80) {
      appendBounded(out, std::string_view(&bytes[i], 1), maxBytes, full);
    } else {
      // Latin-1 bytes equal their code points, so 0x80–0xFF become two bytes: 0xE9 gives 0xC3
      // 0xA9.
      const char pair[2] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
      appendBounded(out, std::string_view(pair, 2), maxBytes, full);
    }
  }
  return out;
}

std::optional<WmClass> decodeWmClass(const PropertyBytes& property) {
  if (property.format != 8 || property.bytes.empty()) return std::nullopt;
  // The cut comes before the NUL search, so a name reaching past kMaxClassBytes is truncated.
  const std::string_view bytes = property.bytes.substr(0, kMaxClassBytes);
  const std::size_t end = bytes.find('\0');
  const std::string_view instance = bytes.substr(0, end);
  std::string_view className;
  // Without a NUL, the whole value is the instance and className stays empty. Anything after a
  // second NUL is ignored.
  if (end != std::string_view::npos) {
    className = bytes.substr(end + 1);
    className = className.substr(0, className.find('\0'));
  }
  WmClass decoded{latin1ToUtf8(instance, kMaxClassBytes), latin1ToUtf8(className, kMaxClassBytes)};
  // One name alone, with the other empty, still gives a result.
  if (decoded.instance.empty() && decoded.className.empty()) return std::nullopt;
  return decoded;
}

std::vector<std::uint32_t> decodeCardinals(const PropertyBytes& property, std::size_t maxItems) {
  if (property.format != 32) return {};
  // A trailing partial item is dropped.
  const std::size_t count = std::min(property.bytes.size() / 4, maxItems);
  std::vector<std::uint32_t> items(count);
  // memcpy reads the items whatever the alignment of the bytes, in the machine order PropertyBytes
  // describes.
  if (count > 0) std::memcpy(items.data(), property.bytes.data(), count * 4);
  return items;
}

std::optional<FrameExtents> decodeFrameExtents(const PropertyBytes& property) {
  const auto items = decodeCardinals(property, 4);
  if (items.size() < 4) return std::nullopt;
  // Taking the min before the cast keeps huge values from turning negative: 0xFFFFFFFF gives 1024.
  const auto extent = [](std::uint32_t v) { return static_cast<std::int32_t>(std::min(v, kMaxFrameExtent)); };
  return FrameExtents{extent(items[0]), extent(items[1]), extent(items[2]), extent(items[3])};
}

std::optional<PixelRect> decodeIconGeometry(const PropertyBytes& property) {
  const auto items = decodeCardinals(property, 4);
  if (items.size() < 4) return std::nullopt;
  // An x of 0xFFFFFFD8 reads as -40. A width of 0xFFFFFFF0 reads as -16 and clamps to 0.
  return PixelRect{clampCoordinate(asSigned(items[0])), clampCoordinate(asSigned(items[1])),
                   clampSize(asSigned(items[2])), clampSize(asSigned(items[3]))};
}

std::vector<PixelRect> decodeWorkAreas(const PropertyBytes& property, std::size_t maxDesktops) {
  const auto items = decodeCardinals(property, maxDesktops * 4);
  std::vector<PixelRect> areas;
  // A trailing incomplete rectangle is dropped.
  for (std::size_t i = 0; i + 4 <= items.size(); i += 4) {
    areas.push_back({clampCoordinate(asSigned(items[i])), clampCoordinate(asSigned(items[i + 1])),
                     clampSize(asSigned(items[i + 2])), clampSize(asSigned(items[i + 3]))});
  }
  return areas;
}

std::optional<Strut> decodeStrut(const PropertyBytes& property, std::int32_t rootWidth, std::int32_t rootHeight) {
  const auto items = decodeCardinals(property, 12);
  // decodeCardinals stops at 12 items, so a longer property is read as its first 12. Counts other
  // than 4 or 12 are refused.
  if (items.size() != 4 && items.size() != 12) return std::nullopt;
  const auto along = [](std::uint32_t v, std::int32_t limit) {
    // A negative root size is taken as 0.
    return std::min(v, static_cast<std::uint32_t>(std::max(limit, 0)));
  };
  Strut s;
  s.left = along(items[0], rootWidth);
  s.right = along(items[1], rootWidth);
  s.top = along(items[2], rootHeight);
  s.bottom = along(items[3], rootHeight);
  if (items.size() == 12) {
    s.leftStartY = along(items[4], rootHeight), s.leftEndY = along(items[5], rootHeight);
    s.rightStartY = along(items[6], rootHeight), s.rightEndY = along(items[7], rootHeight);
    s.topStartX = along(items[8], rootWidth), s.topEndX = along(items[9], rootWidth);
    s.bottomStartX = along(items[10], rootWidth), s.bottomEndX = along(items[11], rootWidth);
  } else {
    // The old form reserves along the whole edge.
    s.leftEndY = s.rightEndY = static_cast<std::uint32_t>(std::max(rootHeight, 0));
    s.topEndX = s.bottomEndX = static_cast<std::uint32_t>(std::max(rootWidth, 0));
  }
  return s;
}

std::optional<DecodedIcon> decodeIcon(const PropertyBytes& property, int preferredSize) {
  const auto items = decodeCardinals(property, kMaxIconBytes / 4);
  struct Entry {
    int width;
    int height;
    std::size_t first;  // index of the first pixel
  };
  std::optional<Entry> best;
  const auto side = [](const Entry& e) { return std::max(e.width, e.height); };
  // An entry whose larger side reaches preferredSize beats one that does not. Among fitting
  // entries the smallest wins, otherwise the largest, and ties keep the entry seen first. Example:
  // with preferred size 3, a 2×2 and a 4×4 give the 4×4 because it fits; with 64, it is again the
  // 4×4, as the largest.
  const auto better = [&](const Entry& candidate) {
    if (!best) return true;
    const bool candidateFits = side(candidate) >= preferredSize;
    const bool bestFits = side(*best) >= preferredSize;
    if (candidateFits != bestFits) return candidateFits;
    return candidateFits ? side(candidate) < side(*best) : side(candidate) > side(*best);
  };
  std::size_t at = 0;
  while (at + 2 <= items.size()) {
    const std::uint32_t width = items[at];
    const std::uint32_t height = items[at + 1];
    at += 2;
    // A zero-size entry costs only its two header items.
    if (width == 0 || height == 0) continue;
    // The declared size is checked against what is left before anything is multiplied out of range.
    const std::size_t left = items.size() - at;
    // width ≤ left and height ≤ left / width together mean width × height ≤ left, without forming
    // the product first. A header declaring more pixels than remain ends the scan, keeping any
    // entry already chosen.
    if (width > left || height > left / width) break;
    const std::size_t pixels = std::size_t{width} * height;
    // The casts hold because width and height are at most the items left, which are below 2^18.
    const Entry entry{static_cast<int>(width), static_cast<int>(height), at};
    at += pixels;
    // Oversized entries are stepped over whole, so later entries are still found.
    if (width > kMaxIconSide || height > kMaxIconSide) continue;
    if (better(entry)) best = entry;
  }
  if (!best) return std::nullopt;
  DecodedIcon icon{best->width, best->height, {}};
  const std::size_t pixels = static_cast<std::size_t>(best->width) * static_cast<std::size_t>(best->height);
  icon.rgba.resize(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    // Pixels are ARGB; 0x80AABBCC becomes 0xAA, 0xBB, 0xCC, 0x80.
    const std::uint32_t argb = items[best->first + i];
    icon.rgba[i * 4 + 0] = static_cast<std::uint8_t>(argb >> 16);
    icon.rgba[i * 4 + 1] = static_cast<std::uint8_t>(argb >> 8);
    icon.rgba[i * 4 + 2] = static_cast<std::uint8_t>(argb);
    icon.rgba[i * 4 + 3] = static_cast<std::uint8_t>(argb >> 24);
  }
  return icon;
}

std::optional<std::string> resourceValue(std::string_view resources, std::string_view name) {
  resources = resources.substr(0, kMaxResourceBytes);
  while (!resources.empty()) {
    const std::size_t end = resources.find('\n');
    std::string_view line = resources.substr(0, end);
    // The last line needs no newline.
    resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view key = line.substr(0, colon);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    // The first matching line wins. Names are compared literally, so an entry such as
    // "*background" matches only that exact text.
    if (key != name) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.remove_suffix(1);
    return std::string(value);
  }
  return std::nullopt;
}

}  // namespace lumora::platform::x11
