/*
 * Declares the welcome page, a StepPage built from the coordinator.
 */
#pragma once

#include "app/shell/onboarding/onboarding_coordinator.h"
#include "app/shell/onboarding/step_page.h"

namespace lumora::app {

class WelcomeStep : public StepPage {
 public:
  WelcomeStep(OnboardingCoordinator& coordinator, QWidget* parent = nullptr);
};

}  // namespace lumora::app
