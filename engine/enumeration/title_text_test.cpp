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

// Unicode's simple mapping, whatever locales the machine has: a machine without a UTF-8 locale
// must not fall back to ASCII.
TEST(TitleTextTest, LowerCasesEveryScriptTheSameWay) {
  const struct {
    const char* text;
    const char* lower;
  } cases[] = {
      {"Report.PDF", "report.pdf"},
      {"ÜBER Straße ÆØÅ", "über straße æøå"},  // ß has no one-letter capital to undo
      {"ŁÓDŹ ČESKÝ", "łódź český"},            // capitals and small letters alternate
      {"ΣΟΦΊΑ ΑΒΓ", "σοφία αβγ"},              // no final-sigma rule in a one-letter mapping
      {"ПРИМЕР Ёж", "пример ёж"},
      {"ՀԱՅ", "հայ"},
      {"ᲐᲑᲒ", "აბგ"},                          // Georgian Mtavruli
      {"ＡＢＣ", "ａｂｃ"},                    // full-width Latin
      {"İstanbul", "istanbul"},                // the dotted capital I becomes a plain i
      {"\u212A", "k"},                         // the Kelvin sign
      {"\u01C5", "\u01C6"},                    // a title-case digraph
      {"\U00010400\U00010401", "\U00010428\U00010429"},  // Deseret, four bytes each
      {"日本語 ✓ 😀", "日本語 ✓ 😀"},
  };
  for (const auto& c : cases) EXPECT_EQ(lowercased(c.text), c.lower) << c.text;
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
