/*
 * Trims and lower-cases UTF-8 titles by decoding code points by hand. decodeFirst reads one
 * sequence from the front; decodeLast finds the lead byte of the last sequence and reuses
 * decodeFirst; encode writes a code point back as UTF-8. trimWhitespace strips white-space code
 * points from each end and stops at the first sequence that does not decode, so invalid bytes
 * stay. lowercased maps each decoded code point through simpleLowercase and copies undecodable
 * bytes one at a time.
 */
#include "engine/enumeration/title_text.h"

#include <optional>

#include "engine/enumeration/unicode_lowercase.h"

namespace vitrail {
namespace {

// length is the number of bytes the code point took, 1 to 4.
struct Decoded {
  char32_t codePoint;
  std::size_t length;
};

// The code point at the start of `text`; none for a byte that starts no valid sequence.
std::optional<Decoded> decodeFirst(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t cp = 0;
  if (lead < 0x80) return Decoded{lead, 1};
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07u;
  } else {
    return std::nullopt;
  }
  // A lead byte promising more bytes than remain, as a trailing 0xC3, fails here.
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (byte(i) & 0x3Fu);
  }
  // Indexed by length: the smallest code point that needs that many bytes. Overlong forms such as
  // C0 80 for 0 therefore fail, as do surrogates and values above 0x10FFFF.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return Decoded{cp, length};
}

// The code point that ends `text`; none when its last bytes are no valid sequence.
std::optional<Decoded> decodeLast(std::string_view text) {
  // Steps back over continuation bytes to the nearest lead byte, at most four. For text ending in
  // C3 A9 the lead is found at length 2, and decodeFirst must then consume exactly those 2 bytes.
  for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
    const auto unit = static_cast<unsigned char>(text[text.size() - length]);
    if ((unit & 0xC0) != 0x80) {
      auto decoded = decodeFirst(text.substr(text.size() - length));
      if (decoded && decoded->length == length) return decoded;
      return std::nullopt;
    }
  }
  // Four trailing continuation bytes, or text made only of continuation bytes, give none.
  return std::nullopt;
}

void encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool isWhitespaceOrNewline(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

}  // namespace

std::string trimWhitespace(std::string_view text) {
  while (!text.empty()) {
    auto first = decodeFirst(text);
    if (!first || !isWhitespaceOrNewline(first->codePoint)) break;
    text.remove_prefix(first->length);
  }
  while (!text.empty()) {
    auto last = decodeLast(text);
    if (!last || !isWhitespaceOrNewline(last->codePoint)) break;
    text.remove_suffix(last->length);
  }
  return std::string(text);
}

std::string lowercased(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    auto decoded = decodeFirst(text);
    if (!decoded) {
      // An undecodable byte is copied as it is and the scan moves one byte on, so valid text after
      // it is still lowered.
      out += text.front();
      text.remove_prefix(1);
      continue;
    }
    encode(simpleLowercase(decoded->codePoint), out);
    text.remove_prefix(decoded->length);
  }
  return out;
}

}  // namespace vitrail
