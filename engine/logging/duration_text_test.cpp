/*
 * Checks secondsText against a table of durations. Whole seconds keep one fractional zero,
 * fractions drop their trailing zeros, and one nanosecond shows all nine digits.
 */
#include "engine/logging/duration_text.h"

#include <gtest/gtest.h>

namespace vitrail {
namespace {

using lumora::runtime::seconds;

TEST(SecondsTextTest, WritesTheShortestNumberWithAFractionalDigit) {
  const struct {
    lumora::runtime::Duration duration;
    const char* text;
  } cases[] = {
      {seconds(0.05), "0.05 seconds"}, {seconds(0.4), "0.4 seconds"},   {seconds(0.8), "0.8 seconds"},
      {seconds(1), "1.0 seconds"},     {seconds(3), "3.0 seconds"},     {seconds(15), "15.0 seconds"},
      {seconds(0), "0.0 seconds"},     {std::chrono::nanoseconds(1), "0.000000001 seconds"},
  };
  for (const auto& c : cases) EXPECT_EQ(secondsText(c.duration), c.text);
}

}  // namespace
}  // namespace vitrail
