#pragma once

#include "app/shell/onboarding/onboarding_coordinator.h"
#include "app/shell/onboarding/permission_step.h"
#include "runtime/one_shot_timer.h"
#include "runtime/subscription.h"

namespace lumora::app {

// Asks for Accessibility, and follows the flag: its granted form appears (and the window comes to
// the front) the moment the permission arrives, and the walkthrough moves on by itself 0.6 s after
// the first grant seen here. A grant already present when the step appears is no change, so then
// the user presses "Next".
class AccessibilityStep : public PermissionStep {
 public:
  AccessibilityStep(OnboardingCoordinator& coordinator, QWidget* parent = nullptr);

 private:
  void accessibilityChanged(bool granted);

  OnboardingCoordinator& coordinator_;
  bool didAutoAdvance_ = false;
  runtime::OneShotTimer autoAdvance_;
  runtime::Subscription permissionChanges_;
};

}  // namespace lumora::app
