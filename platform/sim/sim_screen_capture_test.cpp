/*
 * Tests the shareable-content query on a desktop with one application, one ordinary window and one
 * minimized window. Each query excludes desktop windows and asks for on-screen windows only, so
 * the minimized window is expected to be left out. Results arrive only when virtual time runs,
 * which lets the tests check both the not-yet-completed and the completed states.
 */
#include "platform/sim/sim_screen_capture.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_test_support.h"

namespace lumora::platform::sim {
namespace {

class ScreenCaptureTest : public SimDesktopTest {
 protected:
  struct Result {
    bool completed = false;
    std::optional<ShareableContent> content;
    std::optional<std::string> error;
  };

  // The result is shared so the completion can fill it after query returns; completed tells a
  // delivered error apart from no delivery at all.
  std::shared_ptr<Result> query() {
    auto result = std::make_shared<Result>();
    desktop.screenCapture().getShareableContent(true, true, [result](auto content, auto error) {
      *result = {true, std::move(content), std::move(error)};
    });
    return result;
  }

  void SetUp() override {
    app = launchApp("Editor");
    shown = openWindow(app, "Shown");
    // The minimized window is opened directly with a bare spec; as an off-screen window it is
    // filtered out, leaving exactly one.
    WindowSpec minimized;
    minimized.minimized = true;
    desktop.openWindow(app, minimized);
  }

  Pid app = 0;
  WindowNumber shown = 0;
};

TEST_F(ScreenCaptureTest, CompletesLaterWithOnScreenWindowsAndTheirApplications) {
  auto result = query();
  // The completion runs through the pool, never within the call, so nothing has arrived before the
  // runtime runs.
  EXPECT_FALSE(result->completed);
  runtime.runUntilIdle();
  ASSERT_TRUE(result->content.has_value());
  ASSERT_EQ(result->content->windows.size(), 1u);
  const ShareableWindow& w = result->content->windows[0];
  EXPECT_EQ(w.windowID, shown);
  EXPECT_EQ(w.title, "Shown");
  // The frame is the default from openWindow, checked in the coordinates the query reports.
  EXPECT_EQ(w.frame, (Rect{{100, 100}, {800, 600}}));
  EXPECT_TRUE(w.isOnScreen);
  ASSERT_TRUE(w.owningApplication.has_value());
  EXPECT_EQ(w.owningApplication->processID, app);
  EXPECT_EQ(w.owningApplication->bundleIdentifier, "com.example.Editor");
}

TEST_F(ScreenCaptureTest, FailsWithoutPermissionOrByFault) {
  struct Case {
    const char* name;
    bool granted;
    ShareableContentFault fault;
    const char* error;
  };
  // In each case one condition fails while the other is set to pass, so each error is shown to
  // have its own cause.
  const Case cases[] = {
      {"no permission", false, ShareableContentFault::none, SimScreenCapture::kPermissionError},
      {"fault", true, ShareableContentFault::fail, SimScreenCapture::kFailureError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desktop.setScreenRecordingGranted(c.granted);
    desktop.setShareableContentFault(c.fault);
    auto result = query();
    runtime.runUntilIdle();
    EXPECT_TRUE(result->completed);
    EXPECT_FALSE(result->content.has_value());
    EXPECT_EQ(result->error, c.error);
  }
}

TEST_F(ScreenCaptureTest, DelayedOrNeverCompleting) {
  // With a 12-second delay, nothing arrives at 11 seconds and the completion runs exactly at 12.
  desktop.setShareableContentFault(ShareableContentFault::delay, runtime::seconds(12));
  auto late = query();
  runtime.advanceBy(runtime::seconds(11));
  EXPECT_FALSE(late->completed);
  runtime.advanceBy(runtime::seconds(1));
  EXPECT_TRUE(late->completed);

  // Under the "never" fault, even an hour of virtual time delivers nothing.
  desktop.setShareableContentFault(ShareableContentFault::never);
  auto never = query();
  runtime.advanceBy(runtime::seconds(3600));
  EXPECT_FALSE(never->completed);
}

}  // namespace
}  // namespace lumora::platform::sim
