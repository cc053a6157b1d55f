#include "engine/overlay/overlay_anchor.h"

#include <gtest/gtest.h>

namespace vitrail {
namespace {

namespace platform = lumora::platform;
using H = OverlayAnchor::Horizontal;
using V = OverlayAnchor::Vertical;

// A screen off the origin, so that every case shows whether it adds the screen's origin.
const platform::Rect kScreen{{100, 50}, {1000, 800}};
const platform::Size kContent{200, 100};

struct PlacementCase {
  const char* name;
  OverlayAnchor anchor;
  platform::Rect expected;
};

TEST(OverlayAnchorTest, PlacesContentOnTheScreenByEachCase) {
  const PlacementCase cases[] = {
      {"center", {OverlayAnchor::Center{}}, {{500, 400}, kContent}},
      {"aboveCenter", {OverlayAnchor::AboveCenter{120}}, {{500, 520}, kContent}},
      {"aboveCenter below", {OverlayAnchor::AboveCenter{-40}}, {{500, 360}, kContent}},
      {"origin", {OverlayAnchor::Origin{10, 20}}, {{110, 70}, kContent}},
      {"aligned leading top", {OverlayAnchor::Aligned{H::leading, V::top, 16}}, {{116, 734}, kContent}},
      {"aligned trailing bottom", {OverlayAnchor::Aligned{H::trailing, V::bottom, 16}}, {{884, 66}, kContent}},
      {"aligned center center", {OverlayAnchor::Aligned{H::center, V::center, 16}}, {{500, 400}, kContent}},
      // The rectangle is absolute and its size wins over the content's.
      {"frame", {OverlayAnchor::Frame{{{5, 6}, {70, 80}}}}, {{5, 6}, {70, 80}}},
      // Nothing keeps the window on the screen.
      {"origin beyond the screen", {OverlayAnchor::Origin{2000, -500}}, {{2100, -450}, kContent}},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.anchor.frame(kContent, kScreen), c.expected);
  }
}

TEST(OverlayAnchorTest, NamesItsCasesAndTheVisibilities) {
  EXPECT_EQ(OverlayAnchor{}.caseName(), "center");
  EXPECT_EQ(OverlayAnchor{OverlayAnchor::Aligned{}}.caseName(), "aligned");
  EXPECT_EQ(name(OverlayVisibility::always), "always");
  EXPECT_EQ(name(OverlayVisibility::lockScreenOnly), "lockScreenOnly");
  EXPECT_EQ(name(OverlayVisibility::unlockedOnly), "unlockedOnly");
}

}  // namespace
}  // namespace vitrail
