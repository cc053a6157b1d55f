// The tracker's lifecycle, tracking passes, full scans, process events and previews on the
// simulated desktop in virtual time.

#include "engine/tracker/window_tracker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/actions/testing/run_task.h"
#include "engine/tracker/testing/tracker_test.h"
#include "runtime/spawn.h"

namespace vitrail {
namespace {

using lumora::platform::ActivationPolicy;
using lumora::runtime::seconds;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;
using testing::runTask;

// Fixture over the simulated desktop in virtual time; its Finder is the one regular application
// every test starts with, so scans count it beside whatever a test launches.
class WindowTrackerTest : public testing::TrackerTest {
 protected:
  // Finder's pid, read once from the desktop; the tests activate or terminate it to shape the set
  // of regular applications.
  Pid finder = *desktop.finderPid();
};

// Each of start and stop takes effect once: a second call finds the state already reached and logs
// nothing. Only regular applications are counted and watched.
TEST_F(WindowTrackerTest, StartsAndStopsOnce) {
  const Pid editor = launchApp("Editor", {"One", "Two"});
  const Pid helper = desktop.launch(testing::appSpec("com.example.Helper", "Helper"));
  // Turned accessory before tracking starts, so the scan skips it: count=2 below is Editor plus
  // Finder, and the helper gets no watcher.
  desktop.setActivationPolicy(helper, ActivationPolicy::accessory);

  start();
  // A second start while tracking does nothing, so the logs below count one start and one full
  // scan.
  tracker->startTracking();
  runtime.runUntilIdle();

  EXPECT_EQ(logged("[INFO] Starting window tracking"), 1U);
  EXPECT_EQ(logged("[INFO] Performing full window scan"), 1U);
  EXPECT_EQ(logged("[DEBUG] Found running applications | count=2"), 1U);
  EXPECT_EQ(logged("[INFO] Application tracked | pid=" + std::to_string(editor) + ", name=Editor, windows=2"), 1U);
  // Virtual time does not move while the scan runs, hence duration=0.0ms; apps=2 matches the count
  // of regular applications found.
  EXPECT_EQ(logged("[INFO] Full scan complete | duration=0.0ms, apps=2"), 1U);
  EXPECT_TRUE(tracker->isWatching(editor));
  EXPECT_FALSE(tracker->isWatching(helper));
  // The tracker is the process watcher's only subscriber while tracking; stopping drops the count
  // to zero.
  EXPECT_EQ(tracker->processEvents().subscriberCount(), 1U);
  EXPECT_EQ(storedIDs(editor).size(), 2U);
  for (const auto number : windowsOf(editor)) EXPECT_THAT(published(), Contains("appeared " + std::to_string(number)));

  tracker->stopTracking();
  // The second stop finds the tracker stopped and logs nothing more, as the count of one shows.
  tracker->stopTracking();
  EXPECT_EQ(logged("[INFO] Stopping window tracking"), 1U);
  EXPECT_FALSE(tracker->isWatching(editor));
  EXPECT_EQ(tracker->processEvents().subscriberCount(), 0U);

  // A stopped tracker can start again, with new watchers.
  start();
  EXPECT_EQ(logged("[INFO] Starting window tracking"), 2U);
  EXPECT_TRUE(tracker->isWatching(editor));
}

// With Finder terminated no regular application is left: the scan counts zero and has nothing to
// publish.
TEST_F(WindowTrackerTest, AFullScanWithoutRegularApplications) {
  desktop.terminate(finder);
  start();
  EXPECT_EQ(logged("[INFO] Full scan complete | duration=0.0ms, apps=0"), 1U);
  EXPECT_THAT(published(), IsEmpty());
}

// Tracking is stopped first, so no window notification reports the close; only the scan notices
// the window's invalid element, and it drops the window without publishing.
TEST_F(WindowTrackerTest, TheFullScanPurgesClosedWindowsSilently) {
  const Pid editor = launchApp("Editor", {"One", "Two"});
  start();
  tracker->stopTracking();
  const auto closed = windowsOf(editor).front();
  desktop.closeWindow(closed);
  // Cleared so that only what the scan itself publishes is checked.
  events.clear();

  runTask(runtime, tracker->performFullScan());

  EXPECT_THAT(storedIDs(editor), ElementsAre(windowsOf(editor).front()));
  EXPECT_THAT(published(), Not(Contains("disappeared " + std::to_string(closed))));
}

// Launch and activation queue passes under the same debounce key, each restarting its wait. With
// activation at A, nothing runs at A+0.29; at A+0.31 both queued passes run one after another.
TEST_F(WindowTrackerTest, ALaunchAndAnActivationRunBothPassesAfterTheLaterOne) {
  start();
  log.clear();
  const Pid notes = launchApp("Notes", {"Draft"});
  const double launched = now();
  advanceBy(0.1);
  // Finder is activated first so that activating Notes next is a change of the frontmost
  // application.
  desktop.activate(finder);
  desktop.activate(notes);
  const double activated = now();
  const std::string tracking = "[DEBUG] Tracking application | pid=" + std::to_string(notes) + ", name=Notes, policy=0";

  advanceTo(activated + 0.29);
  // The launch time only appears in the failure message.
  EXPECT_EQ(logged(tracking), 0U) << "launched at " << launched;
  advanceTo(activated + 0.31);
  runtime.runUntilIdle();
  // The launch's pass and the activation's, one after the other.
  EXPECT_EQ(logged(tracking), 2U);
  EXPECT_EQ(logged("[INFO] Application tracked | pid=" + std::to_string(notes) + ", name=Notes, windows=1"), 2U);
  EXPECT_THAT(published(), Contains("appeared " + std::to_string(windowsOf(notes).front())));
}

// Captures are delayed 5 s and the second pass starts 0.5 s after the first, so the first is still
// discovering. The second cancels it: the first answers empty, logs nothing and publishes nothing,
// and only the second's two appearances reach the events.
TEST_F(WindowTrackerTest, ANewerPassDiscardsTheOlderOnesResult) {
  const Pid editor = launchApp("Editor", {"One", "Two"});
  // The capture service answers late, so that the first pass is still discovering when the second
  // starts.
  desktop.setShareableContentFault(lumora::platform::sim::ShareableContentFault::delay, seconds(5));
  // Optional so that the assertion can tell a pass that finished with nothing from one that never
  // finished.
  std::optional<std::vector<CapturedWindow>> first;
  std::vector<CapturedWindow> second;
  auto firstPass = [&]() -> lumora::runtime::Task<void> { first = co_await tracker->trackApplication(application(editor)); };
  auto secondPass = [&]() -> lumora::runtime::Task<void> { second = co_await tracker->trackApplication(application(editor)); };
  lumora::runtime::spawn(runtime.main(), lumora::runtime::asTask(firstPass));
  advanceBy(0.5);
  lumora::runtime::spawn(runtime.main(), lumora::runtime::asTask(secondPass));
  runtime.runUntilIdle();
  // Sixty seconds covers both passes' 5-second capture waits.
  advanceBy(60);

  ASSERT_TRUE(first.has_value());
  EXPECT_THAT(*first, IsEmpty());
  EXPECT_EQ(second.size(), 2U);
  EXPECT_EQ(loggedStartingWith("[INFO] Application tracked | pid=" + std::to_string(editor)).size(), 1U);
  EXPECT_EQ(published().size(), 2U);
}

// The new window's discovery and the activation's pass both wait on the 2-second capture delay
// when the process ends. The purge publishes the stored window's disappearance; the pending
// results are never stored or published.
TEST_F(WindowTrackerTest, AProcessThatEndsDuringItsPassLeavesNothingBehind) {
  const Pid editor = launchApp("Editor", {"One"});
  start();
  advanceBy(1);
  desktop.setShareableContentFault(lumora::platform::sim::ShareableContentFault::delay, seconds(2));
  const auto first = windowsOf(editor).front();
  desktop.openWindow(editor, testing::windowSpec("Two"));
  advanceBy(1);  // the new window's discovery waits for the capture service
  desktop.activate(editor);
  advanceBy(0.5);  // and so does the activation's pass
  events.clear();
  desktop.terminate(editor);
  advanceBy(10);

  EXPECT_THAT(storedIDs(editor), IsEmpty());
  // The stored window disappears; the new one, whose discovery was still waiting, never appears.
  EXPECT_THAT(published(), ElementsAre("disappeared " + std::to_string(first)));
}

// Re-tracking a process whose policy turned accessory answers no windows, logs the new policy and
// purges every stored window, each published as disappeared.
TEST_F(WindowTrackerTest, AnApplicationThatIsNoLongerRegularIsPurged) {
  const Pid editor = launchApp("Editor", {"One", "Two"});
  start();
  events.clear();
  desktop.setActivationPolicy(editor, ActivationPolicy::accessory);

  EXPECT_THAT(runTask(runtime, tracker->trackApplication(application(editor))), IsEmpty());

  EXPECT_EQ(logged("[DEBUG] App no longer .regular, purging | pid=" + std::to_string(editor) + ", name=Editor, policy=1"),
            1U);
  std::vector<std::string> expected;
  for (const auto number : windowsOf(editor)) expected.push_back("disappeared " + std::to_string(number));
  EXPECT_THAT(published(), ::testing::UnorderedElementsAreArray(expected));
  EXPECT_THAT(storedIDs(editor), IsEmpty());
}

// A destroy-burst entry is pending when the process ends; termination clears it, and each window
// disappears exactly once.
TEST_F(WindowTrackerTest, ATerminatedProcessLeavesOnceWithEveryWindow) {
  const Pid editor = launchApp("Editor", {"One", "Two"});
  start();
  tracker->handleAccessibilityEvent(editor, AccessibilityEvent{AccessibilityEvent::Kind::windowDestroyed, {}});
  ASSERT_EQ(tracker->destroyBurstEntryCount(), 1U);
  const auto numbers = windowsOf(editor);
  events.clear();

  desktop.terminate(editor);
  runtime.runUntilIdle();
  // Five seconds lets any deferred destroy handling run, proving it adds no second disappearance.
  advanceBy(5);

  EXPECT_THAT(published(), UnorderedElementsAre("disappeared " + std::to_string(numbers[0]),
                                                "disappeared " + std::to_string(numbers[1])));
  EXPECT_EQ(tracker->destroyBurstEntryCount(), 0U);
  EXPECT_FALSE(tracker->isWatching(editor));
}

// An accessory application is neither watched nor tracked, even after it opens a window.
TEST_F(WindowTrackerTest, AnAccessoryLaunchIsNotTracked) {
  start();
  events.clear();
  auto spec = testing::appSpec("com.example.Agent", "Agent");
  spec.policy = ActivationPolicy::accessory;
  const Pid agent = desktop.launch(spec);
  desktop.openWindow(agent, testing::windowSpec("Panel"));
  advanceBy(5);
  EXPECT_THAT(published(), IsEmpty());
  EXPECT_FALSE(tracker->isWatching(agent));
}

TEST_F(WindowTrackerTest, ASpaceChangeScansAfterItsDebounce) {
  start();
  log.clear();
  const auto display = desktop.displays().front().id;
  desktop.switchSpace(display, desktop.addSpace(display));
  const double changed = now();
  advanceTo(changed + 0.29);
  EXPECT_EQ(logged("[INFO] Performing full window scan"), 0U);
  advanceTo(changed + 0.31);
  runtime.runUntilIdle();
  EXPECT_EQ(logged("[INFO] Performing full window scan"), 1U);
}

// Previews: captured only for windows without a fresh one, never while headless.
TEST_F(WindowTrackerTest, RefreshingPreviewsCapturesStaleOnes) {
  // Right after start the discovery's images are fresh, so the first refresh captures nothing.
  const Pid editor = launchApp("Editor", {"One", "Two"});
  start();
  events.clear();

  EXPECT_EQ(runTask(runtime, tracker->cachedWindowsRefreshingPreviews(editor)).size(), 2U);
  EXPECT_THAT(published(), IsEmpty()) << "the discovery's images are fresh";

  // 30 + 1 = 31 seconds puts every discovered image past the 30-second cache duration, so both
  // windows are captured again.
  advanceBy(WindowTracker::kPreviewCacheDuration + 1);
  const auto windows = runTask(runtime, tracker->cachedWindowsRefreshingPreviews(editor));
  const auto numbers = windowsOf(editor);
  EXPECT_THAT(published(), UnorderedElementsAre("preview " + std::to_string(numbers[0]),
                                                "preview " + std::to_string(numbers[1])));
  for (const auto& window : windows) {
    EXPECT_EQ(window.previewTimestamp(), runtime.clock().wallNow()) << "the yielded records carry the new images";
  }
}

// While headless a refresh still answers the stored windows, but a capture answers null and
// nothing is published.
TEST_F(WindowTrackerTest, HeadlessRefreshesPublishNothing) {
  const Pid editor = launchApp("Editor", {"One"});
  start();
  tracker->setHeadless(true);
  advanceBy(WindowTracker::kPreviewCacheDuration + 1);
  events.clear();

  EXPECT_EQ(runTask(runtime, tracker->cachedWindowsRefreshingPreviews(editor)).size(), 1U);
  EXPECT_EQ(runTask(runtime, tracker->capturePreview(windowsOf(editor).front())), nullptr);
  EXPECT_THAT(published(), IsEmpty());
}

// A live window is captured and published once; after it closes the capture answers null and
// publishes nothing, leaving a single preview event.
TEST_F(WindowTrackerTest, CapturePreviewOfOneWindow) {
  const Pid editor = launchApp("Editor", {"One"});
  start();
  const auto number = windowsOf(editor).front();
  events.clear();

  EXPECT_NE(runTask(runtime, tracker->capturePreview(number)), nullptr);
  desktop.closeWindow(number);
  EXPECT_EQ(runTask(runtime, tracker->capturePreview(number)), nullptr);
  EXPECT_THAT(published(), ElementsAre("preview " + std::to_string(number)));
}

// Closing a window with a close button suppresses it and publishes its disappearance; a window
// without one fails with the manipulation error and publishes nothing. Tracking is stopped so that
// no notification adds events.
TEST_F(WindowTrackerTest, ClosingAWindowSuppressesItAndFailuresPublishNothing) {
  const Pid editor = launchApp("Editor", {"One"});
  desktop.openWindow(editor, testing::windowSpec("Sheetless", [](auto& spec) { spec.hasCloseButton = false; }));
  start();
  tracker->stopTracking();
  const auto windows = tracker->cachedWindows(editor);
  const auto titled = [&](const std::string& title) {
    return *std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.title() == title; });
  };
  const CapturedWindow closable = titled("One");
  events.clear();

  runTask(runtime, tracker->closeWindow(closable));
  EXPECT_THAT(published(), ElementsAre("disappeared " + std::to_string(closable.id())));
  EXPECT_TRUE(tracker->repository()->isSuppressed(closable.id(), editor));

  events.clear();
  EXPECT_THROW(runTask(runtime, tracker->closeWindow(titled("Sheetless"))), WindowManipulationErrorException);
  EXPECT_THAT(published(), IsEmpty());
}

}  // namespace
}  // namespace vitrail
