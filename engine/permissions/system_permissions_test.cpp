/*
 * Tests PermissionState and SystemPermissions against a simulated desktop and a virtual runtime,
 * where posted work runs only when runUntilIdle() is called. The fixture forgets the cached
 * screen-recording answer before and after each test and turns headless mode off afterwards,
 * because both are process-wide. As the first assertions show, the simulated desktop starts with
 * both permissions granted. It counts prompts and opened URLs, so each request can be checked
 * without a real dialog.
 */
#include "engine/permissions/system_permissions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/logging/testing/log_capture.h"
#include "engine/permissions/headless_mode.h"
#include "engine/permissions/screen_recording_answer.h"
#include "platform/platform.h"
#include "platform/sim/sim_desktop.h"
#include "runtime/virtual_runtime.h"

namespace vitrail {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using PermissionType = SystemPermissions::PermissionType;

// The expected pages are spelled out in full, so a change to any URL constant in the
// implementation shows up here.
constexpr const char* kAccessibilityPage =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
constexpr const char* kScreenCapturePage =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";

TEST(PermissionStateTest, AllGrantedOnlyWhenBothAre) {
  struct Case {
    PermissionState state;
    bool allGranted;
  };
  // All four combinations of the two flags.
  for (const Case& c : {Case{{true, true}, true}, Case{{true, false}, false}, Case{{false, true}, false},
                        Case{{false, false}, false}}) {
    EXPECT_EQ(c.state.allGranted(), c.allGranted)
        << c.state.accessibilityGranted << "/" << c.state.screenCaptureGranted;
  }
}

// The process-wide settings (headless mode, the cached answer, the logger) start and end each test
// in their defaults, so every test asks its own desktop.
class SystemPermissionsTest : public ::testing::Test {
 protected:
  SystemPermissionsTest() { ScreenRecordingAnswer::forget(); }
  ~SystemPermissionsTest() override {
    setHeadlessMode(false);
    ScreenRecordingAnswer::forget();
  }

  // Member order matters: the runtime and desktop are installed as current before the test body
  // builds a SystemPermissions, whose constructor reads them.
  lumora::runtime::VirtualRuntime runtime;
  lumora::runtime::ScopedRuntime runtimeScope{runtime};
  lumora::platform::sim::SimDesktop desktop;
  lumora::platform::ScopedPlatform platformScope{desktop};
  testing::LogCapture logs;
};

TEST_F(SystemPermissionsTest, StartsFromTheTrustTestAndTheCachedScreenRecordingAnswer) {
  desktop.setAccessibilityTrusted(false);
  SystemPermissions permissions;
  // Accessibility comes from the desktop setting just above; screen recording is computed now,
  // from a desktop that grants it by default.
  EXPECT_EQ(permissions.currentState(), (PermissionState{false, true}));
}

TEST_F(SystemPermissionsTest, ScreenRecordingAnswerHoldsUntilARefreshReplacesIt) {
  EXPECT_TRUE(SystemPermissions::hasScreenRecording());
  desktop.setScreenRecordingGranted(false);
  // The desktop changed, but the answer computed on the line before is still cached.
  EXPECT_TRUE(SystemPermissions::hasScreenRecording());

  SystemPermissions permissions;
  permissions.refresh();
  // Before runUntilIdle the pool task has not run, so the cached answer is unchanged.
  EXPECT_TRUE(SystemPermissions::hasScreenRecording()) << "the platform is asked off the caller's thread";
  runtime.runUntilIdle();
  EXPECT_FALSE(SystemPermissions::hasScreenRecording());
}

TEST_F(SystemPermissionsTest, AnswerFirstComputedInHeadlessModeStaysNoAfterwards) {
  setHeadlessMode(true);
  EXPECT_FALSE(ScreenRecordingAnswer::cached());
  setHeadlessMode(false);
  // The first computation happened in headless mode and cached a denial; leaving headless mode
  // does not recompute it.
  EXPECT_FALSE(ScreenRecordingAnswer::cached());
}

TEST_F(SystemPermissionsTest, RefreshPublishesEachChangeOnceOnTheMainExecutor) {
  SystemPermissions permissions;
  std::vector<PermissionState> published;
  bool allOnMain = true;
  auto subscription = permissions.stateChanges().subscribe([&](const PermissionState& state) {
    published.push_back(state);
    allOnMain = allOnMain && runtime.main().isCurrent();
  });

  permissions.refresh();
  runtime.runUntilIdle();
  EXPECT_THAT(published, IsEmpty()) << "nothing changed";

  desktop.setAccessibilityTrusted(false);
  permissions.refresh();
  // Both refreshes read the same values; the second finds the state already updated and sends
  // nothing.
  permissions.refresh();
  runtime.runUntilIdle();
  desktop.setScreenRecordingGranted(false);
  permissions.refresh();
  runtime.runUntilIdle();

  // One entry per actual change: accessibility is lost first, then screen recording.
  EXPECT_THAT(published, ElementsAre(PermissionState{false, true}, PermissionState{false, false}));
  EXPECT_TRUE(allOnMain);
  EXPECT_EQ(permissions.currentState(), (PermissionState{false, false}));
}

TEST_F(SystemPermissionsTest, RefreshLandingAfterTheInstanceWentOnlyReplacesTheCachedAnswer) {
  auto permissions = std::make_unique<SystemPermissions>();
  int deliveries = 0;
  auto subscription = permissions->stateChanges().subscribe([&](const PermissionState&) { ++deliveries; });
  desktop.setScreenRecordingGranted(false);

  permissions->refresh();
  // The instance is destroyed while both posted steps are still queued.
  permissions.reset();
  runtime.runUntilIdle();

  EXPECT_EQ(deliveries, 0);
  // The pool step ran anyway and stored the denied answer.
  EXPECT_FALSE(SystemPermissions::hasScreenRecording());
}

TEST_F(SystemPermissionsTest, HeadlessModeDeniesScreenRecordingWhateverThePlatformSays) {
  SystemPermissions permissions;
  ASSERT_TRUE(SystemPermissions::hasScreenRecording());
  setHeadlessMode(true);
  EXPECT_FALSE(SystemPermissions::hasScreenRecording());

  permissions.refresh();
  runtime.runUntilIdle();
  // Screen recording is false because the refresh ran in headless mode, although the desktop still
  // grants it.
  EXPECT_EQ(permissions.currentState(), (PermissionState{true, false}));
  setHeadlessMode(false);
  EXPECT_FALSE(SystemPermissions::hasScreenRecording()) << "the refresh cached the headless answer";
}

TEST_F(SystemPermissionsTest, RequestScreenRecordingInHeadlessModeOnlyWritesItsDebugLine) {
  desktop.setScreenRecordingGranted(false);
  SystemPermissions permissions;
  setHeadlessMode(true);

  permissions.requestScreenRecording();
  runtime.runUntilIdle();

  EXPECT_EQ(desktop.screenRecordingPromptCount(), 0);
  EXPECT_THAT(desktop.openedURLs(), IsEmpty());
  // The debug line is the only visible effect: no stream was created and no page was opened.
  EXPECT_THAT(logs.lines(), ElementsAre("[DEBUG] requestScreenRecording skipped — headless mode is active"));
}

TEST_F(SystemPermissionsTest, RequestScreenRecordingPromptsAndOpensTheScreenCapturePage) {
  desktop.setScreenRecordingGranted(false);
  SystemPermissions permissions;

  permissions.requestScreenRecording();

  // No runUntilIdle is needed, because the prompt and the page both happen inside the call.
  EXPECT_EQ(desktop.screenRecordingPromptCount(), 1);
  EXPECT_THAT(desktop.openedURLs(), ElementsAre(kScreenCapturePage));
  EXPECT_THAT(logs.lines(), IsEmpty());
}

TEST_F(SystemPermissionsTest, RequestAccessibilityPromptsAndOpensTheAccessibilityPage) {
  desktop.setAccessibilityTrusted(false);
  SystemPermissions permissions;

  permissions.requestAccessibility();

  EXPECT_EQ(desktop.accessibilityPromptCount(), 1);
  EXPECT_THAT(desktop.openedURLs(), ElementsAre(kAccessibilityPage));
}

TEST_F(SystemPermissionsTest, OpensTheSettingsPageOfEachPermission) {
  SystemPermissions permissions;
  permissions.openPrivacySettings(PermissionType::screenRecording);
  permissions.openPrivacySettings(PermissionType::accessibility);
  // Pages open in call order, one URL per call.
  EXPECT_THAT(desktop.openedURLs(), ElementsAre(kScreenCapturePage, kAccessibilityPage));
}

}  // namespace
}  // namespace vitrail
