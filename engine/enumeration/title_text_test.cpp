#include "engine/enumeration/title_text.h"

#include <gtest/gtest.h>

namespace vitrail {
namespace {

TEST(TitleTextTest, TrimsUnicodeWhitespaceAndLineBreaksAtBothEnds) {
  EXPECT_EQ(trimWhitespace("  \t Report \n"), "Report");
  // No-break space, ideographic space and line separator count as white space too.
  EXPECT_EQ(trimWhitespace("\u00A0Report\u3000\u2028"), "Report");
  EXPECT_EQ(trimWhitespace("Inner  space kept"), "Inner  space kept");
  EXPECT_EQ(trimWhitespace(" \n "), "");
}

TEST(TitleTextTest, LowerCasesBeyondAscii) {
  EXPECT_EQ(lowercased("ÜBER Straße ÆØÅ"), "über straße æøå");
  EXPECT_EQ(lowercased("ΑΒΓ Пример"), "αβγ пример");
}

TEST(TitleTextTest, KeepsBytesThatAreNotUtf8) {
  const std::string broken =
      "A\xFF"
      "B\xC3";
  EXPECT_EQ(lowercased(broken),
            "a\xFF"
            "b\xC3");
  EXPECT_EQ(trimWhitespace(" \xFF "), "\xFF");
}

}  // namespace
}  // namespace vitrail
