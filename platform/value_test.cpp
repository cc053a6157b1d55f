/*
 * Checks that Value accessors answer only for their own kind, that dictionary lookups chain and
 * collections compare by content, and that Rect::contains treats its far edges as outside.
 */
#include "platform/value.h"

#include <gtest/gtest.h>

namespace lumora::platform {
namespace {

TEST(Value, KindsReadOnlyAsThemselves) {
  Value none;
  EXPECT_TRUE(none.isAbsent());
  EXPECT_FALSE(none.boolean());

  Value flag(true);
  EXPECT_EQ(flag.boolean(), true);
  // A stored bool does not convert to a Number.
  EXPECT_FALSE(flag.number()) << "a Boolean is not a number";

  Value text("AXWindow");
  ASSERT_TRUE(text.string());
  EXPECT_EQ(*text.string(), "AXWindow");
  EXPECT_FALSE(text.boolean());

  Value position(Point{10, 20});
  ASSERT_TRUE(position.axValue());
  EXPECT_EQ(position.axValue()->type(), AXValue::Type::point);
  EXPECT_EQ(position.axValue()->point(), (Point{10, 20}));
  EXPECT_FALSE(position.axValue()->size()) << "a point does not convert as a size";
}

TEST(Value, CollectionsCompareByContentAndLookUpKeys) {
  // The literals convert implicitly: 42 becomes a Number and the inner Dictionary a shared nested
  // Value.
  Value row(Dictionary{{"kCGWindowNumber", 42}, {"kCGWindowBounds", Dictionary{{"X", 1.5}}}});
  ASSERT_TRUE(row.find("kCGWindowNumber"));
  EXPECT_EQ(row.find("kCGWindowNumber")->number()->toInt64(), 42);
  EXPECT_EQ(row.find("kCGWindowBounds")->find("X")->number()->toDouble(), 1.5);
  EXPECT_EQ(row.find("missing"), nullptr);
  // Two separately built arrays hold different pointers yet compare equal by content.
  EXPECT_EQ(Value(Array{1, "a"}), Value(Array{1, "a"}));
  EXPECT_NE(Value(Array{1}), Value(Array{2}));
}

TEST(Geometry, ContainsUsesHalfOpenEdges) {
  Rect r{{0, 0}, {100, 50}};
  EXPECT_TRUE(r.contains({0, 0}));
  // x = 100 is the right edge, y = 50 the bottom edge; both lie outside, while the origin lies
  // inside.
  EXPECT_FALSE(r.contains({100, 10}));
  EXPECT_FALSE(r.contains({10, 50}));
  EXPECT_EQ(describe(Rect{{1, 2.5}, {100, 50}}), "(1, 2.5, 100, 50)");
}

}  // namespace
}  // namespace lumora::platform
