/*
 * Checks Version's ordering and parsing through its public interface. Parametrized pairs must sort
 * strictly lower before higher, other pairs must compare equal, and a list of texts must be
 * refused by parse. Every case parses its texts first and stops at the ASSERT when either fails,
 * so no case ever dereferences an empty optional.
 */
#include "app/shell/update/version_compare.h"

#include <gtest/gtest.h>

#include <compare>
#include <string>

namespace lumora::app {
namespace {

struct Ordered {
  std::string lower;
  std::string higher;
};

class VersionOrderTest : public ::testing::TestWithParam<Ordered> {};

TEST_P(VersionOrderTest, LowerSortsBeforeHigher) {
  const auto lower = Version::parse(GetParam().lower);
  const auto higher = Version::parse(GetParam().higher);
  ASSERT_TRUE(lower && higher);
  // Both directions are checked, so operator<=> is tested with the arguments in each order.
  EXPECT_LT(*lower, *higher);
  EXPECT_GT(*higher, *lower);
}

// The last pair is larger than any 64-bit integer, so it holds only if numbers of any length
// compare exactly.
INSTANTIATE_TEST_SUITE_P(Versions, VersionOrderTest,
                         ::testing::Values(Ordered{"1.9", "1.10"},   // numeric, not textual
                                           Ordered{"1.2", "1.2.1"},  // missing parts are zero
                                           Ordered{"0.9.9", "1"}, Ordered{"2", "10"},
                                           Ordered{"1.2-beta.1", "1.2"},  // pre-release before release
                                           Ordered{"1.2b1", "1.2"},
                                           Ordered{"1.1", "1.2-alpha"},  // ... but after the previous one
                                           Ordered{"1.2a1", "1.2b1"},
                                           Ordered{"1.2-beta", "1.2-beta.1"},     // a shorter tag first
                                           Ordered{"1.2-beta.2", "1.2-beta.10"},  // numeric within the tag
                                           Ordered{"1.2-Beta.3", "1.2-rc1"},      // letters ignore case
                                           Ordered{"1.2-1", "1.2-alpha"},         // digits before letters
                                           Ordered{"99999999999999999999", "100000000000000000000"}));

struct Same {
  std::string a;
  std::string b;
};

class VersionEqualityTest : public ::testing::TestWithParam<Same> {};

TEST_P(VersionEqualityTest, CompareEqual) {
  const auto a = Version::parse(GetParam().a);
  const auto b = Version::parse(GetParam().b);
  ASSERT_TRUE(a && b);
  // The test compares the strong_ordering result itself. "1.2" against "1.02" relies on leading
  // zeros being dropped, and "1.2-RC1" against "1.2_rc_1" relies on case folding and on separators
  // only splitting runs.
  EXPECT_EQ(*a <=> *b, std::strong_ordering::equal);
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionEqualityTest,
                         ::testing::Values(Same{"1.2", "1.2.0"}, Same{"1.2", "1.02"}, Same{"1.2-beta.1", "1.2beta1"},
                                           Same{"1.2-RC1", "1.2_rc_1"}));

TEST(VersionParseTest, RefusesWhatIsNoVersionNumber) {
  // The texts cover different ways to fail: empty, starting with a letter or a dot, ending in a
  // separator, holding a space or '/', and two separators in a row, which the test also expects to
  // be refused.
  for (const char* text : {"", "v1.2", "beta", "1.2-", "1.2..3-", "1.2 beta", "1.2/../3", "1.2--beta", ".1"}) {
    EXPECT_FALSE(Version::parse(text)) << text;
  }
}

}  // namespace
}  // namespace lumora::app
