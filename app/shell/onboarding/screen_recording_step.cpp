/*
 * Builds the Screen Recording step, whose Request Access button reads Checking… once pressed. A
 * request lowers the window level and asks the permissions manager for access. A change in the
 * screen recording flag swaps the form and raises the window. An application-activation
 * notification without the grant turns the button back to Request Access. A grant never advances
 * by itself; Finish completes the walkthrough.
 */
#include "app/shell/onboarding/screen_recording_step.h"

#include "app/shell/onboarding/step_colors.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace lumora::app {
namespace {

// Used both to make the button and to find it again for requestButton_, so the two always match.
const QString kRequestTitle = QStringLiteral("Request Access");
const QString kCheckingTitle = QStringLiteral("Checking…");

StepForm notGrantedForm(OnboardingCoordinator& coordinator, std::function<void()> request) {
  return StepForm{
      .symbol = Symbol::recordCircleFill,
      .symbolColor = stepcolors::kRecord,
      .title = QStringLiteral("Screen Recording Access"),
      .text = QStringLiteral("Lumora 2 uses Screen Recording to draw thumbnail previews of your open windows. Without it, you'll still see the window list, but without thumbnails.\n\nClick **Request Access** and enable Lumora 2 in the system dialog."),
      .buttons = {{QStringLiteral("Quit"), [&coordinator] { coordinator.quit(); }, false},
                  {kRequestTitle, std::move(request), true}},
  };
}

StepForm grantedForm(OnboardingCoordinator& coordinator) {
  return StepForm{
      .symbol = Symbol::checkmarkCircleFill,
      .symbolColor = stepcolors::kGranted,
      .title = QStringLiteral("Screen Recording Granted"),
      .text = QStringLiteral("Lumora 2 can now show live window previews."),
      .buttons = {{QStringLiteral("Finish"), [&coordinator] { coordinator.advance(); }, true}},
  };
}

}  // namespace

ScreenRecordingStep::ScreenRecordingStep(OnboardingCoordinator& coordinator, QWidget* parent)
    : PermissionStep(notGrantedForm(coordinator, [this] { request(); }), grantedForm(coordinator),
                     coordinator.permissions().screenRecordingGranted(), parent),
      coordinator_(coordinator),
      requestButton_(notGrantedPage().button(kRequestTitle)),
      activationCenter_(platform::current().defaultCenter()) {
  permissionChanges_ = coordinator.permissions().changes().subscribe([this](const PermissionsManager::Change& change) {
    if (change.flag != PermissionsManager::Flag::screenRecordingGranted) return;
    showForm(change.value);
    coordinator_.bringToFront();
  });
  activationObserver_ = activationCenter_.addObserver(
      platform::notification::kApplicationDidBecomeActive, &runtime::current().main(),
      [this](const platform::Notification&) {
        // With the grant, the granted form already shows and the button is out of sight, so only
        // the missing case needs resetting.
        if (!coordinator_.permissions().screenRecordingGranted()) setDidRequest(false);
      });
}

// The observer is removed through the same center it was added to, so no notification reaches a
// destroyed step.
ScreenRecordingStep::~ScreenRecordingStep() { activationCenter_.removeObserver(activationObserver_); }

void ScreenRecordingStep::request() {
  // The button shows Checking… from here until an activation without the grant or the grant itself
  // changes what is shown.
  setDidRequest(true);
  // Normal level first, so that the system dialog can come up above the window.
  coordinator_.setWindowLevelNormal();
  coordinator_.permissions().requestScreenRecording();
}

void ScreenRecordingStep::setDidRequest(bool didRequest) {
  didRequest_ = didRequest;
  requestButton_->setText(didRequest_ ? kCheckingTitle : kRequestTitle);
}

}  // namespace lumora::app
