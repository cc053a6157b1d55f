/*
 * Checks text parsing and slider positions against three scales: a decimal step, a whole-number
 * step and a range symmetric about zero. The first test walks a table of text, separator, scale
 * and expected optional, and compares exactly, so a snapped value must be the very double its
 * decimal spells. The second test checks the position count, both directions of the mapping, and
 * that a value beyond the range lands on the last position.
 */
#include "app/shell/settings_window/slider_value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumora::app {
namespace {

// Steps of 0.05 are not exact in binary, so this scale exercises the nine-decimal rounding in
// every snapped case.
constexpr SliderScale kHoverDelay{0.1, 1.0, 0.05};
constexpr SliderScale kThumbnailWidth{100, 400, 10};
// The negative half shows that halves also round away from zero below zero: -0.375 becomes -0.4,
// not -0.35.
constexpr SliderScale kSymmetric{-1.0, 1.0, 0.05};

TEST(SliderValueTest, TypedTextBecomesASnappedClampedValueOrNothing) {
  struct Case {
    const char* text;
    const char* separator;
    SliderScale scale;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"0.35", ".", kHoverDelay, 0.35},
      {"0,35", ",", kHoverDelay, 0.35},
      {"0.35", ",", kHoverDelay, 0.35},  // a point still reads as one
      {"0.37", ".", kHoverDelay, 0.35},
      {"0.38", ".", kHoverDelay, 0.4},
      {"0.375", ".", kHoverDelay, 0.4},  // halfway goes away from zero
      {"-0.375", ".", kSymmetric, -0.4},
      {"-0.37", ".", kSymmetric, -0.35},
      {"5", ".", kHoverDelay, 1.0},
      {"0", ".", kHoverDelay, 0.1},
      {"-3", ".", kHoverDelay, 0.1},
      {"  0.5\t", ".", kHoverDelay, 0.5},
      {"+0.5", ".", kHoverDelay, 0.5},
      {".5", ".", kHoverDelay, 0.5},
      {"1e-1", ".", kHoverDelay, 0.1},
      {"0.7", ".", kHoverDelay, 0.7},  // 0.7 / 0.05 is 13.999…: still 14 steps
      {"255", ".", kThumbnailWidth, 260},
      {"244.9", ".", kThumbnailWidth, 240},
      {"abc", ".", kHoverDelay, std::nullopt},
      {"0.3s", ".", kHoverDelay, std::nullopt},
      {"0.3 0.4", ".", kHoverDelay, std::nullopt},
      {"1,000.5", ",", kThumbnailWidth, std::nullopt},
      {"+-1", ".", kHoverDelay, std::nullopt},
      {"inf", ".", kHoverDelay, std::nullopt},
      {"nan", ".", kHoverDelay, std::nullopt},
      {"", ".", kHoverDelay, std::nullopt},
      {"   ", ".", kHoverDelay, std::nullopt},
  };
  for (const Case& c : cases) {
    // The trace puts text and separator into any failure message, because the expectation alone
    // would show only the two values.
    SCOPED_TRACE(std::string("text \"") + c.text + "\" separator \"" + c.separator + "\"");
    // Exact: a snapped value is the number the step's decimals spell, not a neighbour of it.
    EXPECT_EQ(valueFromText(c.text, c.separator, c.scale), c.expected);
  }
}

TEST(SliderValueTest, SliderPositionsCoverTheRangeInSteps) {
  EXPECT_EQ(sliderPositionCount(kHoverDelay), 18);
  EXPECT_EQ(sliderPosition(0.35, kHoverDelay), 5);
  EXPECT_EQ(valueAtSliderPosition(5, kHoverDelay), 0.35);
  EXPECT_EQ(valueAtSliderPosition(18, kHoverDelay), 1.0);
  EXPECT_EQ(sliderPosition(7.0, kHoverDelay), 18) << "a stored value beyond the range sits at the end";
  // 1.8 / 0.05 gives 36 positions; lround absorbs any small error in the quotient of decimal
  // bounds.
  EXPECT_EQ(sliderPositionCount(SliderScale{0.2, 2.0, 0.05}), 36);
}

}  // namespace
}  // namespace lumora::app
