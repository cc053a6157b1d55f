/*
 * Walks the simulated login-item service through successful and failing registrations. It checks
 * the status after each call, and that calls() records every request in order, failed ones
 * included.
 */
#include "platform/sim/peripherals/sim_login_items.h"

#include <gtest/gtest.h>

namespace lumora::platform::sim {
namespace {

using Call = SimLoginItems::Call;

TEST(SimLoginItems, RegistrationEnablesAndUnregistrationRemoves) {
  SimLoginItems items;
  EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);
  EXPECT_EQ(items.registerItem(), std::nullopt);
  EXPECT_EQ(items.status(), LoginItemStatus::enabled);
  EXPECT_EQ(items.unregisterItem(), std::nullopt);
  EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);
  EXPECT_EQ(items.calls(), (std::vector<Call>{Call::registerItem, Call::unregisterItem}));
}

TEST(SimLoginItems, AFailureReturnsItsTextChangesNothingAndIsStillRecorded) {
  SimLoginItems items;
  // A non-default starting status shows that a failed registration leaves the status untouched.
  items.setStatus(LoginItemStatus::requiresApproval);
  items.setRegisterFailure("Operation not permitted");
  EXPECT_EQ(items.registerItem(), "Operation not permitted");
  EXPECT_EQ(items.status(), LoginItemStatus::requiresApproval);

  // Only the registration was told to fail.
  EXPECT_EQ(items.unregisterItem(), std::nullopt);
  // A successful unregistration sets notRegistered whatever the status was before.
  EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);

  items.setRegisterFailure(std::nullopt);
  EXPECT_EQ(items.registerItem(), std::nullopt);
  // Three entries, because the failed registration is logged like the successful ones.
  EXPECT_EQ(items.calls(), (std::vector<Call>{Call::registerItem, Call::unregisterItem, Call::registerItem}));
}

}  // namespace
}  // namespace lumora::platform::sim
