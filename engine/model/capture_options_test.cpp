/*
 * Checks CaptureOptions against the window server's raw bit values and against its option-set
 * algebra. The results are compared by raw value. The test sets are built from two or three
 * members so that each operation and relation has both shared and unshared bits to work on.
 */
#include "engine/model/capture_options.h"

#include <gtest/gtest.h>

namespace vitrail {
namespace {

using O = CaptureOptions;

TEST(CaptureOptions, MembersHaveTheWindowServersRawValues) {
  EXPECT_EQ(O::ignoreClipping.rawValue(), 0x800U);
  EXPECT_EQ(O::efficientResolution.rawValue(), 0x200U);
  EXPECT_EQ(O::fullResolution.rawValue(), 0x100U);
  EXPECT_EQ(O::stageManagerFullSize.rawValue(), 0x80000U);
}

TEST(CaptureOptions, ListConstructionOrsTheMembers) {
  EXPECT_EQ(O(std::initializer_list<O>{}).rawValue(), 0U);
  // 0x800 | 0x200 = 0xA00 = 2560.
  EXPECT_EQ((O{O::ignoreClipping, O::efficientResolution}).rawValue(), 2560U);
  // A repeated member ORs in the same bits, so duplicates collapse.
  EXPECT_EQ((O{O::ignoreClipping, O::ignoreClipping}), O::ignoreClipping);
  EXPECT_EQ(O(2560U), (O{O::efficientResolution, O::ignoreClipping}));
}

struct AlgebraCase {
  const char* name;
  O result;
  O expected;
};

// ab and bc share only efficientResolution. So the union has three bits, the intersection is the
// shared bit, the symmetric difference is the two unshared bits, and subtracting leaves
// ignoreClipping.
TEST(CaptureOptions, SetAlgebra) {
  const O ab{O::ignoreClipping, O::efficientResolution};
  const O bc{O::efficientResolution, O::fullResolution};
  const AlgebraCase cases[] = {
      {"union", ab.unionWith(bc), O{O::ignoreClipping, O::efficientResolution, O::fullResolution}},
      {"intersection", ab.intersection(bc), O::efficientResolution},
      {"symmetricDifference", ab.symmetricDifference(bc), O{O::ignoreClipping, O::fullResolution}},
      {"subtracting", ab.subtracting(bc), O::ignoreClipping},
      {"subtracting a disjoint set", ab.subtracting(O::stageManagerFullSize), ab},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result.rawValue(), c.expected.rawValue()) << c.name;
}

TEST(CaptureOptions, Relations) {
  const O ab{O::ignoreClipping, O::efficientResolution};
  EXPECT_TRUE(ab.contains(O::ignoreClipping));
  EXPECT_FALSE(ab.contains(O::fullResolution));
  // contains needs every bit of the argument, so a partial overlap counts as false.
  EXPECT_FALSE(ab.contains(O{O::ignoreClipping, O::fullResolution}));
  EXPECT_TRUE(O(O::ignoreClipping).isSubset(ab));
  // Every set is a subset of itself, because nothing is left once its own bits are masked out.
  EXPECT_TRUE(ab.isSubset(ab));
  EXPECT_FALSE(ab.isSubset(O::ignoreClipping));
  EXPECT_TRUE(ab.isSuperset(O::efficientResolution));
  EXPECT_FALSE(O(O::efficientResolution).isSuperset(ab));
  EXPECT_TRUE(ab.isDisjoint(O{O::fullResolution, O::stageManagerFullSize}));
  EXPECT_FALSE(ab.isDisjoint(O::efficientResolution));
  EXPECT_TRUE(O().isEmpty());
}

TEST(CaptureOptions, InsertReportsWhetherTheMemberWasNew) {
  O options;
  EXPECT_TRUE(options.insert(O::fullResolution));
  EXPECT_FALSE(options.insert(O::fullResolution));
  EXPECT_EQ(options, O::fullResolution);
}

TEST(CaptureOptions, RemovingAnAbsentMemberChangesNothingAndReportsNothing) {
  O options{O::ignoreClipping, O::efficientResolution};
  // Removing an absent member returns nullopt and leaves the raw value at 2560.
  EXPECT_EQ(options.remove(O::fullResolution), std::nullopt);
  EXPECT_EQ(options.rawValue(), 2560U);

  EXPECT_EQ(options.remove(O::ignoreClipping), O::ignoreClipping);
  EXPECT_EQ(options, O::efficientResolution);
}

TEST(CaptureOptions, UpdateReturnsWhatWasAlreadyThere) {
  O options{O::ignoreClipping};
  // update returns the part already present: nothing for the new member, the member itself when it
  // is repeated. The two calls together leave 0x800 | 0x200 = 2560.
  EXPECT_EQ(options.update(O::efficientResolution), std::nullopt);
  EXPECT_EQ(options.update(O::ignoreClipping), O::ignoreClipping);
  EXPECT_EQ(options.rawValue(), 2560U);
}

}  // namespace
}  // namespace vitrail
