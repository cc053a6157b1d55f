/*
 * Checks that a value stored under one domain cannot be seen from another domain, and that
 * removing the key makes it read as absent again.
 */
#include "platform/sim/peripherals/sim_application_preferences.h"

#include <gtest/gtest.h>

namespace lumora::platform::sim {
namespace {

TEST(SimApplicationPreferences, KeysAreScopedByDomain) {
  SimApplicationPreferences preferences;
  preferences.set("com.apple.WindowManager", "GloballyEnabled", true);
  EXPECT_EQ(preferences.copyAppValue("GloballyEnabled", "com.apple.WindowManager").boolean(), true);
  // Same key but a different domain: the lookup misses and returns an absent value.
  EXPECT_TRUE(preferences.copyAppValue("GloballyEnabled", "com.apple.dock").isAbsent());

  preferences.remove("com.apple.WindowManager", "GloballyEnabled");
  EXPECT_TRUE(preferences.copyAppValue("GloballyEnabled", "com.apple.WindowManager").isAbsent());
}

}  // namespace
}  // namespace lumora::platform::sim
