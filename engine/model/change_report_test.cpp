/*
 * Checks that ChangeReport::empty has three empty sets and is the same object on every call, and
 * that any single non-empty set makes hasChanges true.
 */
#include "engine/model/change_report.h"

#include <gtest/gtest.h>

#include "engine/model/testing/window_builder.h"

namespace vitrail {
namespace {

TEST(ChangeReport, EmptyHasNoChanges) {
  const ChangeReport& empty = ChangeReport::empty();
  EXPECT_TRUE(empty.added.empty());
  EXPECT_TRUE(empty.removed.empty());
  EXPECT_TRUE(empty.modified.empty());
  EXPECT_FALSE(empty.hasChanges());
  // Same address on both calls, so callers may compare against it by reference.
  EXPECT_EQ(&empty, &ChangeReport::empty());
}

TEST(ChangeReport, AnyNonEmptySetIsAChange) {
  const CapturedWindow window = testing::makeWindow({});
  // Each set is filled on its own in turn, showing that any one of them is enough to count as a
  // change.
  EXPECT_TRUE((ChangeReport{{window}, {}, {}}).hasChanges());
  EXPECT_TRUE((ChangeReport{{}, {42}, {}}).hasChanges());
  EXPECT_TRUE((ChangeReport{{}, {}, {window}}).hasChanges());
}

}  // namespace
}  // namespace vitrail
