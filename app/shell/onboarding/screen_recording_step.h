#pragma once

#include <QPushButton>
#include <memory>

#include "app/shell/onboarding/onboarding_coordinator.h"
#include "app/shell/onboarding/permission_step.h"
#include "runtime/subscription.h"

namespace lumora::platform {
class NotificationCenter;
class NotificationToken;
}  // namespace lumora::platform

namespace lumora::app {

// Asks for Screen Recording. After a request the button reads "Checking…" until the permission
// arrives, or until the application becomes active again still without it (the user came back
// from the system dialog without granting). Never moves on by itself: the user presses "Finish".
class ScreenRecordingStep : public PermissionStep {
 public:
  ScreenRecordingStep(OnboardingCoordinator& coordinator, QWidget* parent = nullptr);
  ~ScreenRecordingStep() override;
  ScreenRecordingStep(const ScreenRecordingStep&) = delete;
  ScreenRecordingStep& operator=(const ScreenRecordingStep&) = delete;

 private:
  void request();
  void setDidRequest(bool didRequest);

  OnboardingCoordinator& coordinator_;
  QPushButton* requestButton_;
  bool didRequest_ = false;
  runtime::Subscription permissionChanges_;
  platform::NotificationCenter& activationCenter_;
  std::shared_ptr<platform::NotificationToken> activationObserver_;
};

}  // namespace lumora::app
