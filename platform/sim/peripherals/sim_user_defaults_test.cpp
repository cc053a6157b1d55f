/*
 * Checks three things: seeded values read back with their types, an absent seed value is dropped,
 * and both storing absent and remove() delete a key.
 */
#include "platform/sim/peripherals/sim_user_defaults.h"

#include <gtest/gtest.h>

namespace lumora::platform::sim {
namespace {

TEST(SimUserDefaults, SeededKeysReadBackTypedAndListInKeyOrder) {
  SimUserDefaults defaults({{"hoverDelay", 0.25}, {"clickToHideEnabled", true}, {"unset", Value()}});
  EXPECT_EQ(defaults.object("hoverDelay"), Value(0.25));
  EXPECT_EQ(defaults.object("clickToHideEnabled").boolean(), true);
  EXPECT_TRUE(defaults.object("thumbnailWidth").isAbsent());
  // std::map iterates in sorted key order, so clickToHideEnabled comes before hoverDelay. The
  // "unset" key is missing because the constructor dropped it.
  EXPECT_EQ(defaults.keys(), (std::vector<std::string>{"clickToHideEnabled", "hoverDelay"}))
      << "an absent seed value stores nothing";
}

TEST(SimUserDefaults, StoringAbsentOrRemovingDeletesTheKey) {
  SimUserDefaults defaults;
  defaults.set("panelTheme", "dark");
  defaults.set("hoverDelay", 0.5);
  // Storing an absent Value erases panelTheme instead of keeping an empty entry.
  defaults.set("panelTheme", Value());
  defaults.remove("hoverDelay");
  EXPECT_TRUE(defaults.keys().empty());
}

}  // namespace
}  // namespace lumora::platform::sim
