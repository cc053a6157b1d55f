/*
 * Moves a three-step walkthrough forward and forwards window requests to hooks set by the owner.
 * advance stores the next step before announcing it on stepChanges_. From the last step it only
 * runs onComplete_. Every hook goes through call, which skips empty ones.
 */
#include "app/shell/onboarding/onboarding_coordinator.h"

#include <utility>

namespace lumora::app {

OnboardingCoordinator::OnboardingCoordinator(std::shared_ptr<PermissionsManager> permissions,
                                             std::function<void()> onComplete)
    : permissions_(std::move(permissions)), onComplete_(std::move(onComplete)) {}

void OnboardingCoordinator::advance() {
  switch (step_) {
    case Step::welcome:
      step_ = Step::accessibility;
      break;
    case Step::accessibility:
      step_ = Step::screenRecording;
      break;
    case Step::screenRecording:
      // No announcement and no step change: pressing Finish twice runs onComplete_ twice.
      call(onComplete_);
      return;
  }
  stepChanges_.send(step_);
}

void OnboardingCoordinator::bringToFront() const { call(window_.bringToFront); }

void OnboardingCoordinator::setWindowLevelNormal() const { call(window_.setWindowLevelNormal); }

void OnboardingCoordinator::quit() const { call(window_.quit); }

void OnboardingCoordinator::call(std::function<void()> hook) {
  if (hook) hook();
}

}  // namespace lumora::app
