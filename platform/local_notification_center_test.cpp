/*
 * Checks that a direct observer runs within `post` while a queued one waits for its executor, and
 * that removal drops deliveries already queued.
 */
#include "platform/local_notification_center.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/virtual_runtime.h"

namespace lumora::platform {
namespace {

using ::testing::ElementsAre;

TEST(LocalNotificationCenterTest, DeliversOnTheGivenExecutorOrAtOnceAndStopsOnRemoval) {
  runtime::VirtualRuntime runtime;
  LocalNotificationCenter center;
  std::vector<std::string> seen;
  auto queued = center.addObserver("a", &runtime.main(), [&](const Notification& n) { seen.push_back("queued " + n.name); });
  auto direct = center.addObserver("", nullptr, [&](const Notification& n) { seen.push_back("direct " + n.name); });
  // The observer of "a" only has tasks queued on the main executor, so nothing from it appears
  // yet.
  center.post({"a", {}});
  center.post({"b", {}});
  EXPECT_THAT(seen, ElementsAre("direct a", "direct b"));
  // Removal happens before the queue runs, so both queued deliveries find the flag cleared.
  center.removeObserver(queued);
  runtime.runUntilIdle();
  EXPECT_THAT(seen, ElementsAre("direct a", "direct b")) << "removed before its turn came";
  EXPECT_EQ(center.observerCount(), 1u);
}

}  // namespace
}  // namespace lumora::platform
