// Window properties as any X client may set them: the first byte chooses the decoder (its low four
// bits) and the property's format (bits 4 and 5: 8, 16 or 32), the rest are the property's bytes.
// Every decoder stays within its bounds and answers what a desktop can hold: valid UTF-8 no longer
// than its limit, clamped numbers, icons whose pixels match their declared size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/x11/property_decoders.h"

namespace {

namespace x11 = lumora::platform::x11;
using lumora::fuzz::check;

// An independent reading of UTF-8: every sequence well-formed, shortest, no surrogates.
bool isValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    std::uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

void checkText(const std::string& text, std::size_t limit) {
  check(text.size() <= limit, "text stays within its limit");
  check(isValidUtf8(text), "text is valid UTF-8");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::uint8_t format = (choice & 0x30) == 0 ? 8 : (choice & 0x30) == 0x10 ? 16 : 32;
  const x11::PropertyBytes property{format, bytes};
  switch (choice & 0x0F) {
    case 0: checkText(x11::sanitizedUtf8(bytes), x11::kMaxTitleBytes); break;
    case 1: checkText(x11::latin1ToUtf8(bytes, 64), 64); break;
    case 2:
      if (const auto c = x11::decodeWmClass(property)) {
        checkText(c->instance, x11::kMaxClassBytes);
        checkText(c->className, x11::kMaxClassBytes);
      }
      break;
    case 3: check(x11::decodeCardinals(property, 7).size() <= 7, "no more items than asked"); break;
    case 4:
      if (const auto e = x11::decodeFrameExtents(property)) {
        for (const std::int32_t v : {e->left, e->right, e->top, e->bottom}) {
          check(v >= 0 && v <= 1024, "extents clamped");
        }
      }
      break;
    case 5:
      if (const auto r = x11::decodeIconGeometry(property)) {
        check(r->width >= 0 && r->height >= 0, "sizes are not negative");
        check(r->x >= -x11::kMaxCoordinate && r->x <= x11::kMaxCoordinate, "coordinates clamped");
      }
      break;
    case 6:
      if (const auto s = x11::decodeStrut(property, 1920, 1080)) {
        check(s->left <= 1920 && s->right <= 1920 && s->top <= 1080 && s->bottom <= 1080, "struts within the root");
      }
      break;
    case 7:
      if (const auto icon = x11::decodeIcon(property, 48)) {
        check(icon->width > 0 && icon->height > 0 && icon->width <= 1024 && icon->height <= 1024, "icon size bounded");
        check(icon->rgba.size() == static_cast<std::size_t>(icon->width) * static_cast<std::size_t>(icon->height) * 4,
              "pixels match the declared size");
      }
      break;
    default:
      if (const auto value = x11::resourceValue(bytes, "Xft.dpi")) {
        check(value->size() <= bytes.size(), "a value is part of the text");
      }
      break;
  }
  return 0;
}
