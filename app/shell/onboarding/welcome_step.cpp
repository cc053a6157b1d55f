/*
 * Defines the first walkthrough page: the dock symbol in the accent colour, a welcome text, and
 * one prominent "Get Started" button that calls the coordinator's advance(). The button's lambda
 * keeps a reference to the coordinator, so the coordinator must outlive the page.
 */
#include "app/shell/onboarding/welcome_step.h"

#include "app/shell/onboarding/step_colors.h"

namespace lumora::app {
namespace {

StepForm welcomeForm(OnboardingCoordinator& coordinator) {
  return StepForm{
      .symbol = Symbol::dockRectangle,
      .symbolColor = stepcolors::kAccent,
      .title = QStringLiteral("Welcome to Lumora 2"),
      .text = QStringLiteral("Hover over any Dock icon to see live previews of its windows.\nTo get started, we need to set up a couple of system permissions."),
      .buttons = {{QStringLiteral("Get Started"), [&coordinator] { coordinator.advance(); }, true}},
      .spacing = 24,
  };
}

}  // namespace

WelcomeStep::WelcomeStep(OnboardingCoordinator& coordinator, QWidget* parent)
    : StepPage(welcomeForm(coordinator), parent) {}

}  // namespace lumora::app
