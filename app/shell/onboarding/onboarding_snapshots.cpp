// Renders each walkthrough step, in each of its forms, to /tmp/onboarding-<name>.png.

#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/shell/onboarding/onboarding_coordinator.h"
#include "app/shell/onboarding/onboarding_view.h"
#include "app/shell/permissions/permissions_manager.h"
#include "platform/platform.h"
#include "platform/sim/sim_desktop.h"
#include "runtime/virtual_runtime.h"

namespace {

namespace app = lumora::app;
namespace sim = lumora::platform::sim;
namespace runtime = lumora::runtime;

// One picture: the permissions the simulated desktop starts with, and how many times the
// coordinator advances from welcome (0 shows welcome, 1 accessibility, 2 screen recording).
struct Snapshot {
  const char* name;
  bool accessibility;
  bool screenRecording;
  int advances;
  // Done once the step shows, before the picture is taken.
  std::function<void(app::OnboardingView&)> prepare{};
  // Time the slide plays before the picture: the whole slide unless a frame of it is wanted.
  runtime::Duration slideTime = app::StepSlide::kDuration;
};

// Each snapshot gets its own virtual clock and simulated desktop, installed as the current runtime
// and platform for this scope, so no state carries over from one picture to the next.
bool render(const Snapshot& snapshot) {
  runtime::VirtualRuntime virtualTime;
  runtime::ScopedRuntime runtimeScope(virtualTime);
  sim::SimDesktopOptions options;
  options.accessibilityTrusted = snapshot.accessibility;
  options.screenRecordingGranted = snapshot.screenRecording;
  sim::SimDesktop desktop(options);
  lumora::platform::ScopedPlatform platformScope(desktop);

  auto permissions = app::PermissionsManager::create();
  permissions->startMonitoring();
  auto coordinator = std::make_shared<app::OnboardingCoordinator>(permissions, [] {});
  app::OnboardingView view(coordinator);
  view.show();
  // The advances happen at once and the slide then plays for slideTime in virtual time;
  // welcome-sliding advances once and stops after 0.12 s, catching both pages partway across.
  for (int i = 0; i < snapshot.advances; ++i) coordinator->advance();
  virtualTime.advanceBy(snapshot.slideTime);
  // Runs after the slide, so a pressed button belongs to the step that has arrived.
  if (snapshot.prepare) snapshot.prepare(view);

  const std::string path = std::string("/tmp/onboarding-") + snapshot.name + ".png";
  if (!view.grab().save(QString::fromStdString(path))) {
    std::fprintf(stderr, "could not write %s\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

// Does nothing when the step on display has no visible, enabled button with that title.
void press(app::OnboardingView& view, const char* title) {
  if (QAbstractButton* button = view.buttonTitled(QString::fromUtf8(title))) button->click();
}

}  // namespace

int main(int argc, char** argv) {
  // Set before QApplication is constructed, so widgets render without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const Snapshot snapshots[] = {
      {"welcome", false, false, 0},
      {"welcome-sliding", false, false, 1, {}, runtime::seconds(0.12)},
      {"accessibility", false, false, 1},
      {"accessibility-granted", true, false, 1},
      {"screen-recording", true, false, 2},
      {"screen-recording-checking", true, false, 2, [](app::OnboardingView& view) { press(view, "Request Access"); }},
      {"screen-recording-granted", true, true, 2},
  };
  bool allWritten = true;
  // render is called before the && test, so a failed write does not skip the remaining snapshots.
  for (const Snapshot& snapshot : snapshots) allWritten = render(snapshot) && allWritten;
  return allWritten ? 0 : 1;
}
