/*
 * Builds the Accessibility step's two forms and switches between them as the permission changes.
 * Request Access lowers the window level and then asks the platform to prompt; Next advances the
 * coordinator. A subscription to the permissions manager's changes drives accessibilityChanged,
 * which swaps the form and raises the window. On the first grant seen, it also starts a one-shot
 * timer that advances the walkthrough after 0.6 s, provided it is still on this step.
 */
#include "app/shell/onboarding/accessibility_step.h"

#include "app/shell/onboarding/step_colors.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace lumora::app {
namespace {

constexpr runtime::Duration kAutoAdvanceDelay = runtime::seconds(0.6);

StepForm notGrantedForm(OnboardingCoordinator& coordinator) {
  return StepForm{
      .symbol = Symbol::accessibility,
      .symbolColor = stepcolors::kAccent,
      .title = QStringLiteral("Accessibility Access"),
      .text = QStringLiteral("Lumora 2 needs Accessibility permission to detect Dock icons under the cursor, enumerate windows across all apps, and bring the one you click to the front.\n\nClick **Request Access** and enable Lumora 2 in the system dialog."),
      .buttons = {{QStringLiteral("Quit"), [&coordinator] { coordinator.quit(); }, false},
                  {QStringLiteral("Request Access"),
                   [&coordinator] {
                     // Normal level first, so that the system dialog can come up above the window.
                     coordinator.setWindowLevelNormal();
                     // Passing true asks the system to show its prompt; the answer is not used
                     // here, since the grant arrives later through the permissions manager's
                     // change stream.
                     platform::current().accessibility().isProcessTrustedWithOptions(true);
                   },
                   true}},
  };
}

StepForm grantedForm(OnboardingCoordinator& coordinator) {
  return StepForm{
      .symbol = Symbol::checkmarkCircleFill,
      .symbolColor = stepcolors::kGranted,
      .title = QStringLiteral("Accessibility Granted"),
      .text = QStringLiteral("Lumora 2 can now read your Dock and window list."),
      .buttons = {{QStringLiteral("Next"), [&coordinator] { coordinator.advance(); }, true}},
  };
}

}  // namespace

AccessibilityStep::AccessibilityStep(OnboardingCoordinator& coordinator, QWidget* parent)
    : PermissionStep(notGrantedForm(coordinator), grantedForm(coordinator),
                     coordinator.permissions().accessibilityGranted(), parent),
      coordinator_(coordinator),
      autoAdvance_(runtime::current().main()) {
  // Held in a member so the callback lasts as long as this step; every other flag's changes are
  // ignored.
  permissionChanges_ = coordinator.permissions().changes().subscribe([this](const PermissionsManager::Change& change) {
    if (change.flag == PermissionsManager::Flag::accessibilityGranted) accessibilityChanged(change.value);
  });
}

void AccessibilityStep::accessibilityChanged(bool granted) {
  showForm(granted);
  coordinator_.bringToFront();
  // A revocation just shows the not-granted form again; didAutoAdvance_ stays set, so a grant
  // after a revoke starts no second timer.
  if (!granted || didAutoAdvance_) return;
  didAutoAdvance_ = true;
  // Only from this step: a user who pressed "Next" meanwhile has moved on already.
  autoAdvance_.start(kAutoAdvanceDelay, [this] {
    // With the grant seen at time t, this runs at t + 0.6 s; if Next was pressed before then, the
    // step is screenRecording and nothing happens, so the walkthrough never skips a step or
    // completes early.
    if (coordinator_.step() == OnboardingCoordinator::Step::accessibility) coordinator_.advance();
  });
}

}  // namespace lumora::app
