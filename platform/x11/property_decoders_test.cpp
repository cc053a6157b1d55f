/*
 * Checks each decoder against hand-made property bytes. Text cases run as one parameterized suite
 * named per case. The other tests build 32-bit items with words() and cover clamping, refused
 * lengths and the choices the decoders make.
 */
#include "platform/x11/property_decoders.h"

#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lumora::platform::x11 {
namespace {

using ::testing::ElementsAre;

// Lays the items out in machine order, as decodeCardinals expects them.
std::string words(std::initializer_list<std::uint32_t> items) {
  std::string bytes(items.size() * 4, '\0');
  std::size_t at = 0;
  for (std::uint32_t v : items) {
    std::memcpy(&bytes[at], &v, 4);
    at += 4;
  }
  return bytes;
}

struct TextCase {
  const char* name;
  std::string in;
  std::size_t max;
  std::string out;
};

class SanitizedText : public ::testing::TestWithParam<TextCase> {};

// Each case runs as its own test, named by its name field through the lambda below.
TEST_P(SanitizedText, IsValidBoundedUtf8) { EXPECT_EQ(sanitizedUtf8(GetParam().in, GetParam().max), GetParam().out); }

// In cutAtCharacterBoundary, the three-byte sequence would bring "ab" to 5 bytes, past the limit
// of 4, so it is dropped whole. The surrogate case yields three replacements because its lead is
// refused and each following continuation byte is then refused on its own.
INSTANTIATE_TEST_SUITE_P(
    Titles, SanitizedText,
    ::testing::Values(TextCase{"plain", "Editor — Notes", 4096, "Editor — Notes"},
                      TextCase{"terminatorDropped", std::string("abc\0\0", 5), 4096, "abc"},
                      TextCase{"strayContinuation", "a\x80" "b", 4096, "a\xEF\xBF\xBD" "b"},
                      TextCase{"overlongSlash", "\xC0\xAF", 4096, "\xEF\xBF\xBD\xEF\xBF\xBD"},
                      TextCase{"surrogate", "\xED\xA0\x80", 4096, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                      TextCase{"truncatedSequence", "ok\xE2\x82", 4096, "ok\xEF\xBF\xBD\xEF\xBF\xBD"},
                      TextCase{"controlsBecomeSpaces", "a\nb\rc\td\x1b", 4096, "a b c\td "},
                      TextCase{"cutAtCharacterBoundary", "ab\xE2\x82\xAC", 4, "ab"},
                      TextCase{"cutExactly", "abcdef", 3, "abc"}),
    [](const ::testing::TestParamInfo<TextCase>& c) { return std::string(c.param.name); });

TEST(PropertyDecoders, LongTitlesAreCutWithoutReadingPastTheBound) {
  const std::string huge(4 << 20, 'x');
  // 4 MiB of ASCII comes back as exactly kMaxTitleBytes.
  EXPECT_EQ(sanitizedUtf8(huge).size(), kMaxTitleBytes);
  EXPECT_EQ(latin1ToUtf8("caf\xE9"), "café");
  // Each 0xE9 becomes two bytes, so 2048 characters fill the 4096 bytes exactly.
  EXPECT_EQ(latin1ToUtf8(std::string(5000, '\xE9')).size(), kMaxTitleBytes);
}

TEST(PropertyDecoders, WmClassTakesTwoStringsAndToleratesMissingTerminators) {
  EXPECT_EQ(decodeWmClass({8, std::string_view("xterm\0XTerm\0", 12)}), (WmClass{"xterm", "XTerm"}));
  // With no NUL, the whole value is the instance name.
  EXPECT_EQ(decodeWmClass({8, std::string_view("only", 4)}), (WmClass{"only", ""}));
  // Both names empty gives no result.
  EXPECT_EQ(decodeWmClass({8, std::string_view("\0\0", 2)}), std::nullopt);
  EXPECT_EQ(decodeWmClass({32, "abcd"}), std::nullopt) << "WM_CLASS is text";
}

TEST(PropertyDecoders, CardinalsNeedFormat32AndWholeItems) {
  // The two trailing bytes form no whole item and are dropped.
  const std::string bytes = words({1, 2, 3}) + "xy";
  EXPECT_THAT(decodeCardinals({32, bytes}, 10), ElementsAre(1u, 2u, 3u));
  EXPECT_THAT(decodeCardinals({32, bytes}, 2), ElementsAre(1u, 2u));
  EXPECT_TRUE(decodeCardinals({8, bytes}, 10).empty());
}

TEST(PropertyDecoders, GeometryIsClampedToWhatADesktopHolds) {
  EXPECT_EQ(decodeFrameExtents({32, words({1, 2, 20, 5})}), (FrameExtents{1, 2, 20, 5}));
  // 0xFFFFFFFF clamps to kMaxFrameExtent.
  EXPECT_EQ(decodeFrameExtents({32, words({0xFFFFFFFF, 0, 0, 0})}), (FrameExtents{1024, 0, 0, 0}));
  EXPECT_EQ(decodeFrameExtents({32, words({1, 2})}), std::nullopt);
  // Negative coordinates arrive as large cardinals; sizes never go negative.
  EXPECT_EQ(decodeIconGeometry({32, words({static_cast<std::uint32_t>(-40), 770, 150, 0xFFFFFFF0})}),
            (PixelRect{-40, 770, 150, 0}));
  // 0x7FFFFFFF stays positive when read as signed and clamps to 32768; 70000 clamps the same way.
  EXPECT_EQ(decodeIconGeometry({32, words({0x7FFFFFFF, 0, 70000, 30})}), (PixelRect{32768, 0, 32768, 30}));
}

TEST(PropertyDecoders, StrutsReserveAlongTheirEdgeOnly) {
  // Items 10 and 11 are the bottom edge's range.
  const auto partial = decodeStrut({32, words({0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 100, 699})}, 1280, 800);
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->bottom, 30u);
  EXPECT_EQ(partial->bottomStartX, 100u);
  EXPECT_EQ(partial->bottomEndX, 699u);
  const auto plain = decodeStrut({32, words({48, 0, 0, 0})}, 1280, 800);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->leftEndY, 800u) << "the old form spans the whole edge";
  // Three items match neither the 4-item nor the 12-item form.
  EXPECT_EQ(decodeStrut({32, words({1, 2, 3})}, 1280, 800), std::nullopt);
  // The left reservation is cut to the root width.
  EXPECT_EQ(decodeStrut({32, words({99999, 0, 0, 0})}, 1280, 800)->left, 1280u);
}

TEST(PropertyDecoders, IconPicksTheNearestSizeAndChecksEveryDeclaredLength) {
  // Two entries: a 2×2 in items 0–5, then a 4×4.
  std::vector<std::uint32_t> data = {2, 2, 0xFF112233, 0xFF112233, 0xFF112233, 0xFF112233};
  data.insert(data.end(), {4, 4});
  data.insert(data.end(), 16, 0x80AABBCC);
  std::string bytes(data.size() * 4, '\0');
  std::memcpy(bytes.data(), data.data(), bytes.size());
  // With a preferred size of 3 the 2×2 is too small, so the 4×4 wins.
  const auto icon = decodeIcon({32, bytes}, 3);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 4) << "the smallest at least as large as wanted";
  EXPECT_THAT(std::vector<std::uint8_t>(icon->rgba.begin(), icon->rgba.begin() + 4), ElementsAre(0xAA, 0xBB, 0xCC, 0x80));
  EXPECT_EQ(decodeIcon({32, bytes}, 64)->width, 4) << "else the largest";

  // A header declaring 10000 × 10000 (400 MB) over a few pixels is refused, as is one whose width
  // times height overflows.
  EXPECT_EQ(decodeIcon({32, words({10000, 10000, 1, 2, 3})}, 32), std::nullopt);
  // Only 1 item is left and the width 65536 exceeds it, so the header is refused before width ×
  // height is computed. In the next case the 1×1 entry is kept when the 5000×5000 header ends the
  // scan.
  EXPECT_EQ(decodeIcon({32, words({0x10000, 0x10000, 1})}, 32), std::nullopt);
  // A broken entry after a good one keeps the good one.
  EXPECT_EQ(decodeIcon({32, words({1, 1, 0xFFFFFFFF, 5000, 5000, 1})}, 32)->width, 1);
}

TEST(PropertyDecoders, ResourceValuesAreFoundByExactName) {
  // The tab after each colon is trimmed from the value.
  const std::string resources = "Xft.antialias:\t1\nXft.dpi:\t192\n*background: grey\n";
  EXPECT_EQ(resourceValue(resources, "Xft.dpi"), "192");
  EXPECT_EQ(resourceValue(resources, "Xft.hinting"), std::nullopt);
  // A line without a colon is skipped even when it equals the name.
  EXPECT_EQ(resourceValue("noColonHere\n", "noColonHere"), std::nullopt);
}

}  // namespace
}  // namespace lumora::platform::x11
