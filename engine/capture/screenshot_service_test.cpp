/*
 * Tests ScreenshotService and the hardware capture call against a simulated desktop wrapped in a
 * recorder that logs each window server call. Each test starts from a fresh runtime and desktop
 * with one application and two windows of different frames, so their images can be told apart by
 * size and pixels. Captured images are compared with the desktop's own capture of the same window,
 * and the recorder's log shows whether and how the window server was asked. The tests cover
 * request order, permission and headless refusals, capture failures and batches.
 */
#include "engine/capture/screenshot_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/accessibility/testing/sim_desktop_fixture.h"
#include "engine/actions/testing/recording_platform.h"
#include "engine/actions/testing/run_task.h"
#include "engine/capture/hardware_capture.h"
#include "engine/model/errors.h"
#include "engine/permissions/headless_mode.h"
#include "engine/permissions/screen_recording_answer.h"
#include "platform/platform.h"
#include "platform/sim/sim_desktop.h"
#include "runtime/virtual_runtime.h"

namespace vitrail {
namespace {

namespace sim = lumora::platform::sim;
using lumora::platform::Image;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

sim::WindowSpec framedWindow(std::string title, lumora::platform::Rect frame) {
  return testing::windowSpec(std::move(title), [&](sim::WindowSpec& window) { window.frame = frame; });
}

// One application with two windows on a simulated desktop that records what reaches the window
// server. Headless mode and the cached screen-recording answer start and end each test unset.
class ScreenshotServiceTest : public ::testing::Test {
 protected:
  // The cached screen-recording answer is cleared before anything else, so no earlier test's
  // answer carries over.
  ScreenshotServiceTest() {
    ScreenRecordingAnswer::forget();
    const lumora::platform::Pid pid = desktop.launch(testing::appSpec("com.example.editor", "Editor"));
    first = desktop.openWindow(pid, framedWindow("Notes", {{0, 0}, {320, 200}}));
    second = desktop.openWindow(pid, framedWindow("Draft", {{40, 40}, {200, 120}}));
  }
  // Headless mode and the cached answer are process-wide, so they are reset here for the next
  // test.
  ~ScreenshotServiceTest() override {
    setHeadlessMode(false);
    ScreenRecordingAnswer::forget();
  }

  // Builds the exact log line the recorder writes for one hardware capture request with the given
  // ids, count and the service's options.
  std::string captureCall(const std::string& ids, int count) {
    return "hwCapture conn=" + std::to_string(desktop.privateWindowServer().mainConnectionID()) + " [" + ids +
           "] count=" + std::to_string(count) + " options=2560";
  }
  // Compares size and pixels with the simulated desktop's capture of the window; false when either
  // image is empty.
  bool showsWindow(const Image& image, WindowID window) const {
    const Image expected = desktop.captureWindow(window);
    return image && expected && image->width == expected->width && image->height == expected->height &&
           image->rgba == expected->rgba;
  }

  lumora::runtime::VirtualRuntime runtime;
  lumora::runtime::ScopedRuntime runtimeScope{runtime};
  sim::SimDesktop desktop;
  // The recorder wraps the desktop and the scope installs it, so platform calls made through the
  // current platform pass through the recorder.
  testing::RecordingPlatform recorder{desktop};
  lumora::platform::ScopedPlatform platformScope{recorder};
  WindowID first = 0;
  WindowID second = 0;
};

TEST_F(ScreenshotServiceTest, HardwareCaptureHandsBackImagesInWindowOrder) {
  // Asking for the second window first checks that the images follow the request order and come
  // from one call with a count of 2.
  const auto images = cgsHardwareCaptureWindows({second, first}, ScreenshotService::captureOptions);

  ASSERT_TRUE(images);
  ASSERT_EQ(images->size(), 2u);
  EXPECT_TRUE(showsWindow((*images)[0], second));
  EXPECT_TRUE(showsWindow((*images)[1], first));
  EXPECT_THAT(recorder.calls(), ElementsAre(captureCall(std::to_string(second) + " " + std::to_string(first), 2)));
}

TEST_F(ScreenshotServiceTest, HardwareCaptureOfNoWindowsAsksNothing) {
  EXPECT_FALSE(cgsHardwareCaptureWindows({}, ScreenshotService::captureOptions));
  EXPECT_THAT(recorder.calls(), IsEmpty());
}

TEST_F(ScreenshotServiceTest, HardwareCaptureIsNoneWhenThePlatformLacksTheCall) {
  desktop.setPrivateCallMissing(sim::PrivateCall::hwCaptureWindowList, true);
  EXPECT_FALSE(cgsHardwareCaptureWindows({first}, ScreenshotService::captureOptions));
}

TEST_F(ScreenshotServiceTest, CapturesOneWindowWithClipFreeEfficientOptions) {
  const Image image = ScreenshotService{}.captureWindow(first);

  EXPECT_TRUE(showsWindow(image, first));
  EXPECT_THAT(recorder.calls(), ElementsAre(captureCall(std::to_string(first), 1)));
}

TEST_F(ScreenshotServiceTest, DeniesPermissionBeforeAskingTheWindowServer) {
  struct Case {
    const char* name;
    bool serviceHeadless;
    bool engineHeadless;
    bool cachedAnswer;
  };
  // Each case blocks capture by one condition alone; the third also turns both headless flags off
  // again.
  for (const Case& c : {Case{"service headless", true, false, true}, Case{"engine headless", false, true, true},
                        Case{"cached answer is no", false, false, false}}) {
    SCOPED_TRACE(c.name);
    ScreenRecordingAnswer::store(c.cachedAnswer);
    setHeadlessMode(c.engineHeadless);
    const ScreenshotService service{.headless = c.serviceHeadless};

    try {
      (void)service.captureWindow(first);
      ADD_FAILURE() << "captured";
    } catch (const ScreenshotErrorException& e) {
      EXPECT_EQ(e.code(), ScreenshotError::permissionDenied);
    }
    EXPECT_THAT(testing::runTask(runtime, service.captureBatch({first, second}, 2)), IsEmpty());
    // The log stays empty across all cases, so neither the single capture nor the batch reached
    // the window server.
    EXPECT_THAT(recorder.calls(), IsEmpty());
  }
}

TEST_F(ScreenshotServiceTest, FailsTheCaptureWhenTheWindowServerGivesNoImage) {
  struct Case {
    const char* name;
    std::function<WindowID()> arrange;  // the window to capture
  };
  // The missing call comes last: it stays missing for the rest of the test.
  const Case cases[] = {
      {"capture fault", [&] { desktop.setWindowCaptureFault(first, sim::CaptureFault::fail); return first; }},
      {"window closed", [&] { desktop.closeWindow(second); return second; }},
      {"no such window", [] { return WindowID{9999}; }},
      {"call missing",
       [&] {
         // Clears the first case's fault so that only the missing call can cause the failure.
         desktop.setWindowCaptureFault(first, sim::CaptureFault::none);
         desktop.setPrivateCallMissing(sim::PrivateCall::hwCaptureWindowList, true);
         return first;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowID window = c.arrange();
    try {
      (void)ScreenshotService{}.captureWindow(window);
      ADD_FAILURE() << "captured";
    } catch (const ScreenshotErrorException& e) {
      EXPECT_EQ(e.code(), ScreenshotError::captureFailure);
    }
  }
}

TEST_F(ScreenshotServiceTest, BatchKeepsTheWindowsThatCouldBeCaptured) {
  desktop.setWindowCaptureFault(first, sim::CaptureFault::fail);

  // The batch leaves out the failing first window instead of failing as a whole.
  const auto images = testing::runTask(runtime, ScreenshotService{}.captureBatch({first, second}, 2));

  ASSERT_EQ(images.size(), 1u);
  ASSERT_TRUE(images.contains(second));
  EXPECT_TRUE(showsWindow(images.at(second), second));
}

// A batch starts when awaited; by then the service that made it may have changed or gone.
TEST_F(ScreenshotServiceTest, BatchIsOfTheServiceAsItWasWhenAsked) {
  std::optional<ScreenshotService> service = ScreenshotService{};
  auto batch = service->captureBatch({first, second}, 2);
  // Turning the service headless and destroying it after asking leaves the batch's own copy
  // unchanged: both windows are captured, one call each.
  service->headless = true;
  service.reset();

  const auto images = testing::runTask(runtime, std::move(batch));

  EXPECT_EQ(images.size(), 2u);
  EXPECT_THAT(recorder.calls(), ::testing::SizeIs(2));
}

TEST_F(ScreenshotServiceTest, BatchOfNoWindowsIsEmpty) {
  // An empty list makes no window server call at all.
  EXPECT_THAT(testing::runTask(runtime, ScreenshotService{}.captureBatch({}, 4)), IsEmpty());
  EXPECT_THAT(recorder.calls(), IsEmpty());
}

TEST_F(ScreenshotServiceTest, BatchWithALimitOfZeroStillCapturesEveryWindow) {
  // A limit of 0 still captures both windows.
  const auto images = testing::runTask(runtime, ScreenshotService{}.captureBatch({first, second}, 0));
  EXPECT_EQ(images.size(), 2u);
}

}  // namespace
}  // namespace vitrail
