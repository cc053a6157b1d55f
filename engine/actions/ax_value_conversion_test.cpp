/*
 * Checks that finite geometry becomes an AXValue of the matching type, and that a NaN or infinite
 * component in any position yields no value.
 */
#include "engine/actions/ax_value_conversion.h"

#include <gtest/gtest.h>

#include <limits>

namespace vitrail {
namespace {

using lumora::platform::AXValue;
using lumora::platform::Point;
using lumora::platform::Rect;
using lumora::platform::Size;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(AXValueConversionTest, FiniteGeometryBecomesAValueOfItsOwnType) {
  // Negative and zero numbers are finite and convert. For size and rect only the type tag is
  // compared.
  EXPECT_EQ(AXValueConversion::from(Point{-12.5, 40}), (AXValue{Point{-12.5, 40}}));
  EXPECT_EQ(AXValueConversion::from(Size{0, 300})->type(), AXValue::Type::size);
  EXPECT_EQ(AXValueConversion::from(Rect{{1, 2}, {3, 4}})->type(), AXValue::Type::rect);
}

// Each case spoils exactly one component, including negative infinity and both the origin and size
// of a rectangle, so every field is shown to be checked.
TEST(AXValueConversionTest, AnyNumberThatIsNotFiniteGivesNoValue) {
  EXPECT_FALSE(AXValueConversion::from(Point{kNaN, 0}));
  EXPECT_FALSE(AXValueConversion::from(Point{0, -kInfinity}));
  EXPECT_FALSE(AXValueConversion::from(Size{kInfinity, 10}));
  EXPECT_FALSE(AXValueConversion::from(Size{10, kNaN}));
  EXPECT_FALSE(AXValueConversion::from(Rect{{0, 0}, {10, kInfinity}}));
  EXPECT_FALSE(AXValueConversion::from(Rect{{kNaN, 0}, {10, 10}}));
}

}  // namespace
}  // namespace vitrail
