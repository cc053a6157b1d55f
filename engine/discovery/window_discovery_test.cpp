/*
 * Tests WindowDiscovery against a simulated desktop in virtual time. Each test opens windows for
 * one launched application, may store records or inject faults (hangs, quits, failing captures,
 * slow shareable content), runs a discovery to completion through the fixture's `run` helper, and
 * checks the returned records and the exact debug lines logged. CallSitePlatform wraps the
 * platform to record the executor of each accessibility call and how many calls overlapped. The
 * fixture resets process-wide permission state around every test, and a final test on real threads
 * checks that concurrent discoveries share the discovery queue one call at a time.
 */
#include "engine/discovery/window_discovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/accessibility/testing/sim_desktop_fixture.h"
#include "engine/actions/testing/recording_platform.h"
#include "engine/discovery/discovery_queue.h"
#include "engine/logging/testing/log_capture.h"
#include "engine/model/testing/window_builder.h"
#include "engine/permissions/headless_mode.h"
#include "engine/permissions/screen_recording_answer.h"
#include "platform/testing/forwarding_accessibility.h"
#include "platform/testing/forwarding_platform.h"
#include "runtime/executor_scope.h"
#include "runtime/production_runtime.h"
#include "runtime/spawn.h"

namespace vitrail {
namespace {

namespace platform = lumora::platform;
namespace sim = lumora::platform::sim;
using lumora::runtime::Duration;
using lumora::runtime::seconds;
using lumora::runtime::Task;
using lumora::runtime::VirtualRuntime;
using lumora::runtime::WallTime;
using platform::Rect;
using platform::WindowNumber;
using testing::appSpec;
using testing::windowSpec;
using Records = std::vector<CapturedWindow>;

// Forwards to another platform and notes, for every accessibility call, the executor it was made
// on and how many calls were under way at once.
class CallSitePlatform final : public platform::testing::ForwardingPlatform {
 public:
  // Only accessibility goes through the counting wrapper; every other platform call is forwarded
  // unchanged by the base class.
  explicit CallSitePlatform(platform::Platform& base)
      : ForwardingPlatform(base), accessibility_(*this, base.accessibility()) {}

  // How many accessibility calls were made on each executor, by label ("none" outside any).
  std::map<std::string, std::size_t> callsByExecutor() const {
    // Returns a copy under the lock, so a test can read the counts while discoveries on other
    // threads are still adding to them.
    std::lock_guard lock(mutex_);
    return calls_;
  }
  int mostCallsAtOnce() const { return mostAtOnce_.load(); }

  platform::Accessibility& accessibility() override { return accessibility_; }

 private:
  // Every forwarded accessibility call passes through here: it counts the call under the current
  // executor's label, raises the overlap counter, tracks the peak, runs the real call and lowers
  // the counter again.
  void noted(const std::function<void()>& call) {
    const lumora::runtime::Executor* executor = lumora::runtime::currentExecutor();
    {
      std::lock_guard lock(mutex_);
      // A call made outside any executor is counted under "none", so a stray call still shows up
      // as a second key in the map.
      ++calls_[executor != nullptr ? std::string(executor->label()) : "none"];
    }
    // The value after the increment includes this call, so a lone call gives 1 and two overlapping
    // calls give 2.
    const int atOnce = ++underWay_;
    int most = mostAtOnce_.load();
    // Lock-free peak update: on failure compare_exchange_weak reloads `most` with the current
    // peak, and the loop stops once this count is no longer higher or the swap succeeds. With a
    // stored peak of 1 and atOnce of 2, the swap writes 2.
    while (atOnce > most && !mostAtOnce_.compare_exchange_weak(most, atOnce)) {
    }
    call();
    --underWay_;
  }

  // Hooks ForwardingAccessibility's single `forward` point so that every accessibility method the
  // discovery uses is noted without overriding each one.
  class Accessibility final : public platform::testing::ForwardingAccessibility {
   public:
    Accessibility(CallSitePlatform& owner, platform::Accessibility& base)
        : ForwardingAccessibility(base), owner_(owner) {}

   private:
    void forward(const std::function<void()>& call) override { owner_.noted(call); }

    CallSitePlatform& owner_;
  };

  Accessibility accessibility_;
  // Mutable so that the const `callsByExecutor` can lock it.
  mutable std::mutex mutex_;
  std::map<std::string, std::size_t> calls_;
  // Calls in progress right now; `mostAtOnce_` keeps the highest value this ever reached.
  std::atomic<int> underWay_{0};
  std::atomic<int> mostAtOnce_{0};
};

class WindowDiscoveryTest : public testing::SimDesktopTest {
 protected:
  // Longer than any discovery here takes in virtual time, a hung application's included.
  static constexpr Duration kPatience = seconds(3600);

  // The screen-recording answer is cached and headless mode is a global switch, so both are reset
  // before and after each test; otherwise one test's setting would leak into the next.
  WindowDiscoveryTest() { resetPermissions(); }
  ~WindowDiscoveryTest() override { resetPermissions(); }

  static void resetPermissions() {
    ScreenRecordingAnswer::forget();
    setHeadlessMode(false);
  }

  // Looked up again on each call, so a discovery always gets the application as the simulated
  // workspace currently reports it.
  platform::RunningApplicationPtr app() { return desktop.workspace().runningApplication(pid); }

  // `adjust` is optional; without it the window keeps the defaults of `windowSpec(title)`.
  WindowNumber open(const std::string& title, std::function<void(sim::WindowSpec&)> adjust = {}) {
    sim::WindowSpec spec = windowSpec(title);
    if (adjust) adjust(spec);
    return desktop.openWindow(pid, spec);
  }

  // Runs the discovery as a task on the main executor, letting virtual time pass until it is done.
  Records run(Task<Records> task) {
    // Shared so the spawned coroutine and this frame both hold it; it stays empty if the task
    // never completes.
    auto outcome = std::make_shared<std::optional<Records>>();
    // Marks where this discovery's log lines start, so that `lines()` and `linesWith()` ignore
    // anything logged by setup or earlier runs.
    linesBefore = log.lines().size();
    lumora::runtime::spawn(runtime.main(), collect(std::move(task), outcome));
    // Advancing virtual time by an hour lets every timeout, hang and delay inside the discovery
    // expire, so a discovery that can finish at all has finished by the time this returns.
    runtime.advanceBy(kPatience);
    // A discovery that is still pending after the full hour fails the test outright instead of
    // being read as an empty result.
    if (!*outcome) throw std::logic_error("the discovery did not finish");
    return std::move(**outcome);
  }
  Records discoverWindows() { return run(discovery.discoverWindows(app())); }
  Records discoverNew() { return run(discovery.discoverNew(app())); }

  static std::vector<WindowID> idsOf(const Records& records) {
    std::vector<WindowID> ids;
    for (const CapturedWindow& record : records) ids.push_back(record.id());
    return ids;
  }

  // The lines the last discovery logged.
  std::vector<std::string> lines() const {
    const std::vector<std::string> all = log.lines();
    // Drops the first `linesBefore` lines, e.g. 5 lines before the run and 9 after leaves the last
    // 4.
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(linesBefore), all.end());
  }
  // The lines of one kind ("SCK discovery complete", ...) the last discovery logged, in order.
  std::vector<std::string> linesWith(const std::string& message) const {
    std::vector<std::string> found;
    for (const std::string& line : lines()) {
      // The log format is "[LEVEL] message | details"; matching "] message |" gives only exact
      // messages, so a search for "discovery complete" would not hit "SCK discovery complete".
      if (line.find("] " + message + " |") != std::string::npos) found.push_back(line);
    }
    return found;
  }
  std::string found(const std::string& message, std::size_t count) const {
    // Builds the exact line each half logs when it finishes, e.g. found("AX discovery complete",
    // 0) for a half that produced no record.
    return "[DEBUG] " + message + " | pid=" + std::to_string(pid) + ", found=" + std::to_string(count);
  }

  // A stored record of the window, with an image taken at `imageTime` when given.
  void storeRecord(WindowID id, WallTime lastInteraction, const platform::Image& image = nullptr,
                   WallTime imageTime = {}) {
    // Only id, pid and the interaction time are set, so the discovery can be seen either keeping
    // these stored times or stamping new ones.
    CapturedWindow record = testing::makeWindow({.id = id, .pid = pid, .lastInteraction = lastInteraction});
    // The image is attached only when one is given; a stored record without one makes the
    // discovery treat the window as having no image yet.
    if (image) record.setPreview(image, imageTime);
    // Goes straight into the repository the discovery reads, before the discovery runs.
    repository->store(pid, {record});
  }

  Task<void> collect(Task<Records> task, std::shared_ptr<std::optional<Records>> outcome) {
    *outcome = co_await std::move(task);
    // Records virtual time at completion, letting timeout tests check exactly how long a discovery
    // took.
    finishedAt = runtime.now();
  }

  testing::LogCapture log;
  // Declared before `discovery` so it already exists when `discovery` copies the pointer during
  // member initialisation.
  std::shared_ptr<WindowRepository> repository = std::make_shared<WindowRepository>();
  WindowDiscovery discovery{repository, ScreenshotService{}, WindowEnumerator{}};
  // Launched while the fixture is constructed, so every test has one application, "Editor", before
  // its body runs.
  Pid pid = desktop.launch(appSpec("com.example.editor", "Editor"));
  // Virtual time at which the last discovery returned.
  Duration finishedAt{};
  std::size_t linesBefore = 0;
};

// Virtual time starts here, so windows opened before any `advanceBy` have this creation time.
const WallTime kStart = VirtualRuntime::defaultStart();

// --- Both halves ---

TEST_F(WindowDiscoveryTest, ScreenCaptureHalfBuildsTheWholeRecordAndTheAccessibilityHalfAddsNothing) {
  // Opened at the start of virtual time, so a record that is new to the store gets kStart for both
  // creation and interaction.
  const WindowNumber notes = open("Notes", [](auto& w) { w.frame = Rect{{100, 100}, {800, 600}}; });
  const std::string p = std::to_string(pid);
  const std::string n = std::to_string(notes);

  const Records records = discoverWindows();

  // The whole log is compared: one acceptance line, one pairing line, and the screen-capture half
  // finishing with one record while the accessibility half adds nothing, because the window it
  // would find is already covered.
  EXPECT_EQ(lines(),
            (std::vector<std::string>{"[DEBUG] SCK window accepted | id=" + n + ", app=Editor, pid=" + p +
                                          ", title=Notes, onScreen=true, layer=0, frame=(100, 100, 800, 600)",
                                      "[DEBUG] SCK→AX match details | id=" + n +
                                          ", role=AXWindow, subrole=AXStandardWindow, closeBtn=true, minBtn=true",
                                      found("SCK discovery complete", 1), found("AX discovery complete", 0)}));
  ASSERT_EQ(records.size(), 1u);
  const CapturedWindow& r = records.front();
  EXPECT_EQ(r.id(), notes);
  EXPECT_EQ(r.title(), "Notes");
  EXPECT_EQ(r.ownerBundleID(), "com.example.editor");
  EXPECT_EQ(r.ownerPID(), pid);
  EXPECT_EQ(r.bounds(), (Rect{{100, 100}, {800, 600}}));
  EXPECT_FALSE(r.isMinimized());
  EXPECT_FALSE(r.isFullscreen());
  EXPECT_FALSE(r.isOwnerHidden());
  EXPECT_TRUE(r.isVisible());
  EXPECT_EQ(r.owningDisplayID(), platform::DisplayID{1});
  EXPECT_EQ(r.desktopSpace(), desktop.currentSpace(1));
  EXPECT_EQ(r.creationTime(), kStart);
  EXPECT_EQ(r.lastInteractionTime(), kStart);
  // An image taken during this discovery, time-stamped now, which is still kStart.
  EXPECT_NE(r.cachedPreview(), nullptr);
  EXPECT_EQ(r.previewTimestamp(), kStart);
  EXPECT_EQ(r.axElement(), windowElement(notes).element());
  EXPECT_EQ(r.appAxElement(), AXElement::application(pid).element());
  EXPECT_TRUE(r.closeButton().has_value());
  EXPECT_EQ(r.subrole(), "AXStandardWindow");
}

TEST_F(WindowDiscoveryTest, BruteForceOnlyWindowComesFromTheAccessibilityHalfAndNoWindowComesTwice) {
  const WindowNumber listed = open("Inbox", [](auto& w) { w.frame = Rect{{0, 30}, {700, 500}}; });
  const WindowNumber unlisted = open("Draft", [](auto& w) {
    w.frame = Rect{{720, 30}, {700, 500}};
    // Not in the application's accessibility window list, so the screen-capture half cannot pair
    // it and only the brute-force scan of the accessibility half reaches it.
    w.listedInWindows = false;
  });

  const Records records = discoverWindows();

  // Screen-capture records come first, so the listed window precedes the unlisted one, and neither
  // appears twice.
  EXPECT_EQ(idsOf(records), (std::vector<WindowID>{listed, unlisted}));
  EXPECT_EQ(linesWith("SCK discovery complete"), std::vector<std::string>{found("SCK discovery complete", 1)});
  // The accessibility half accepts only the unlisted window; the listed one was already covered by
  // the screen-capture half.
  EXPECT_EQ(linesWith("AX window accepted"),
            std::vector<std::string>{"[DEBUG] AX window accepted | pid=" + std::to_string(pid) +
                                     ", id=" + std::to_string(unlisted) + ", bounds=(720, 30, 700, 500)"});
  EXPECT_EQ(records.back().axElement(), windowElement(unlisted).element());
  EXPECT_EQ(records.back().title(), "Draft");
  // The accessibility half still gives its record an image when capture is possible.
  EXPECT_NE(records.back().cachedPreview(), nullptr);
}

TEST_F(WindowDiscoveryTest, EveryAccessibilityCallRunsOnTheDiscoveryQueue) {
  open("Inbox", [](auto& w) { w.frame = Rect{{0, 30}, {700, 500}}; });
  open("Draft", [](auto& w) {
    w.frame = Rect{{720, 30}, {700, 500}};
    w.listedInWindows = false;
  });
  // Installed after the windows are opened and before any discovery, so only the two discoveries'
  // calls are counted.
  CallSitePlatform callSites(desktop);
  platform::ScopedPlatform scope(callSites);

  EXPECT_EQ(discoverWindows().size(), 2u);
  // Both stored nothing, so the new-window discovery finds the same two windows and runs its own
  // accessibility calls rather than the fast path.
  EXPECT_EQ(discoverNew().size(), 2u);

  const auto calls = callSites.callsByExecutor();
  // A single key means no call ran on the main executor or outside an executor; on failure the
  // message names the first label found.
  ASSERT_EQ(calls.size(), 1u) << "calls were made on " << calls.begin()->first;
  EXPECT_EQ(calls.begin()->first, kDiscoveryQueueLabel);
  // Each of the two discoveries runs the brute-force scan, so together they must exceed twice the
  // scan's element count.
  EXPECT_GT(calls.begin()->second, 2 * WindowEnumerator::kBruteForceElementCount);
}

TEST_F(WindowDiscoveryTest, NullApplicationIsRefused) {
  // The refusal is thrown by the call itself, before any task is awaited, so it needs no runtime.
  EXPECT_THROW((void)discovery.discoverWindows(nullptr), std::invalid_argument);
  EXPECT_THROW((void)discovery.discoverNew(nullptr), std::invalid_argument);
}

// --- Capture impossible ---

struct CaptureImpossibleCase {
  const char* name;
  bool headless;
  bool screenRecordingGranted;
  bool newWindowsOnly;
};

class CaptureImpossibleTest : public WindowDiscoveryTest,
                              public ::testing::WithParamInterface<CaptureImpossibleCase> {};

// Headless mode or a missing screen-recording permission each stop the screen-capture half, for
// both kinds of discovery; the accessibility half alone builds the record, and it has no image.
TEST_P(CaptureImpossibleTest, OnlyTheAccessibilityHalfRunsAndNothingIsCaptured) {
  const CaptureImpossibleCase& c = GetParam();
  setHeadlessMode(c.headless);
  desktop.setScreenRecordingGranted(c.screenRecordingGranted);
  const WindowNumber notes = open("Notes", [](auto& w) { w.frame = Rect{{100, 100}, {800, 600}}; });
  // The new-window discovery logs its own completion message, so the expected line depends on the
  // case.
  const std::string done = c.newWindowsOnly ? "AX new-window discovery complete" : "AX discovery complete";

  const Records records = c.newWindowsOnly ? discoverNew() : discoverWindows();

  // No screen-capture lines at all: the half is skipped entirely, not run and left empty.
  EXPECT_EQ(lines(), (std::vector<std::string>{"[DEBUG] AX window accepted | pid=" + std::to_string(pid) +
                                                   ", id=" + std::to_string(notes) + ", bounds=(100, 100, 800, 600)",
                                               found(done, 1)}));
  ASSERT_EQ(idsOf(records), std::vector<WindowID>{notes});
  const CapturedWindow& r = records.front();
  EXPECT_EQ(r.title(), "Notes");
  EXPECT_EQ(r.bounds(), (Rect{{100, 100}, {800, 600}}));
  EXPECT_TRUE(r.isVisible());
  EXPECT_EQ(r.owningDisplayID(), platform::DisplayID{1});
  EXPECT_EQ(r.desktopSpace(), desktop.currentSpace(1));
  EXPECT_EQ(r.axElement(), windowElement(notes).element());
  EXPECT_EQ(r.appAxElement(), AXElement::application(pid).element());
  EXPECT_TRUE(r.closeButton().has_value());
  EXPECT_EQ(r.subrole(), "AXStandardWindow");
  EXPECT_EQ(r.cachedPreview(), nullptr);
  EXPECT_EQ(r.previewTimestamp(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptureImpossibleTest,
                         ::testing::Values(CaptureImpossibleCase{"Headless", true, true, false},
                                           CaptureImpossibleCase{"HeadlessNewWindows", true, true, true},
                                           CaptureImpossibleCase{"NoPermission", false, false, false},
                                           CaptureImpossibleCase{"NoPermissionNewWindows", false, false, true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(WindowDiscoveryTest, HeadlessScreenshotServiceStillRunsTheScreenCaptureHalfWithoutImages) {
  // Unlike the engine's headless mode this flag only makes each capture fail; the screen-capture
  // half still runs and pairs the window, and the record simply has no image.
  discovery.screenshotService.headless = true;
  open("Notes");

  const Records records = discoverWindows();

  EXPECT_EQ(linesWith("SCK discovery complete"), std::vector<std::string>{found("SCK discovery complete", 1)});
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records.front().cachedPreview(), nullptr);
}

// --- Window buttons ---

struct ButtonCase {
  const char* name;
  bool closeButton;
  bool minimizeButton;
  // Otherwise the accessibility half finds it.
  bool fromScreenCapture;
};

class ButtonRuleTest : public WindowDiscoveryTest, public ::testing::WithParamInterface<ButtonCase> {};

// Pairing is logged for every window the capture service lists, whatever its buttons; the button
// check comes afterwards.
TEST_P(ButtonRuleTest, ScreenCaptureHalfKeepsOnlyWindowsWithACloseOrMinimizeButton) {
  const ButtonCase& c = GetParam();
  const WindowNumber window = open("Palette", [&](auto& w) {
    w.hasCloseButton = c.closeButton;
    w.hasMinimizeButton = c.minimizeButton;
  });
  const auto yesNo = [](bool value) { return value ? std::string("true") : std::string("false"); };

  const Records records = discoverWindows();

  EXPECT_EQ(linesWith("SCK→AX match details"),
            std::vector<std::string>{"[DEBUG] SCK→AX match details | id=" + std::to_string(window) +
                                     ", role=AXWindow, subrole=AXStandardWindow, closeBtn=" + yesNo(c.closeButton) +
                                     ", minBtn=" + yesNo(c.minimizeButton)});
  EXPECT_EQ(linesWith("SCK discovery complete"),
            std::vector<std::string>{found("SCK discovery complete", c.fromScreenCapture ? 1 : 0)});
  EXPECT_EQ(linesWith("AX discovery complete"),
            std::vector<std::string>{found("AX discovery complete", c.fromScreenCapture ? 0 : 1)});
  ASSERT_EQ(idsOf(records), std::vector<WindowID>{window});
  // The record's close button mirrors the simulated window's, even when the minimize button alone
  // let it through.
  EXPECT_EQ(records.front().closeButton().has_value(), c.closeButton);
}

INSTANTIATE_TEST_SUITE_P(Cases, ButtonRuleTest,
                         ::testing::Values(ButtonCase{"Both", true, true, true},
                                           ButtonCase{"MinimizeOnly", false, true, true},
                                           ButtonCase{"CloseOnly", true, false, true},
                                           ButtonCase{"Neither", false, false, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// --- Acceptance by state and Space ---

struct StateCase {
  const char* name;
  // Adjusts the window; the second argument is a Space that is not shown.
  std::function<void(sim::WindowSpec&, SpaceID)> adjust;
  bool hideApplication;
  // The rejection line's message; none when the window is accepted.
  std::optional<std::string> rejection;
};

class StateRuleTest : public WindowDiscoveryTest, public ::testing::WithParamInterface<StateCase> {};

// Checks which non-visible states the accessibility half accepts: ghosts and unminimized windows
// on a Space not shown are rejected with their own log line, while minimized windows, wherever
// they are, and windows of a hidden application are accepted.
TEST_P(StateRuleTest, AccessibilityHalfAcceptsExactlyByTheRules) {
  const StateCase& c = GetParam();
  // Something on screen on the current Space, so that the Space counts as active.
  desktop.openWindow(desktop.launch(appSpec("com.example.other", "Other")), windowSpec("Anchor"));
  // A second Space on display 1 that is not shown, passed to each case's adjust function.
  const SpaceID otherSpace = desktop.addSpace(1);
  const WindowNumber window = open("Subject", [&](auto& w) { c.adjust(w, otherSpace); });
  // Hidden after the window is opened, so the window exists first and then loses visibility
  // through its owner.
  if (c.hideApplication) desktop.hide(pid);

  const Records records = discoverWindows();

  if (c.rejection) {
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(linesWith(*c.rejection),
              std::vector<std::string>{"[DEBUG] " + *c.rejection + " | id=" + std::to_string(window) + ", app=Editor"});
    return;
  }
  ASSERT_EQ(idsOf(records), std::vector<WindowID>{window});
  const auto state = desktop.window(window);
  EXPECT_EQ(records.front().isMinimized(), state->spec.minimized);
  EXPECT_EQ(records.front().isOwnerHidden(), c.hideApplication);
  // Every accepted case here is minimized, off-Space or hidden, so none of the records is visible.
  EXPECT_FALSE(records.front().isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StateRuleTest,
    ::testing::Values(StateCase{"Ghost", [](auto& w, SpaceID) { w.ghost = true; }, false, "Rejecting ghost window"},
                      StateCase{"OnAnotherSpace",
                                [](auto& w, SpaceID other) { w.spaces = std::vector<SpaceID>{other}; }, false,
                                "Rejecting ghost window with stale space ID"},
                      StateCase{"Minimized", [](auto& w, SpaceID) { w.minimized = true; }, false, std::nullopt},
                      StateCase{"MinimizedOnAnotherSpace",
                                [](auto& w, SpaceID other) {
                                  w.minimized = true;
                                  w.spaces = std::vector<SpaceID>{other};
                                },
                                false, std::nullopt},
                      StateCase{"OfAHiddenApplication", [](auto&, SpaceID) {}, true, std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// --- New windows ---

TEST_F(WindowDiscoveryTest, NewWindowDiscoveryMakesNoCallWhenTheStoreHoldsEveryListedWindow) {
  const WindowNumber inbox = open("Inbox");
  const WindowNumber draft = open("Draft");
  storeRecord(inbox, kStart);
  storeRecord(draft, kStart);
  // Counts start from zero here, so the opening of windows does not count towards the total
  // checked below.
  desktop.resetAXCallStats();

  EXPECT_TRUE(discoverNew().empty());

  // The fast path's only line reports how many window ids the store already holds, here the two
  // stored ones.
  EXPECT_EQ(lines(), std::vector<std::string>{"[DEBUG] discoverNew fast-path: no uncached CG IDs | pid=" +
                                              std::to_string(pid) + ", cached=2"});
  // Zero accessibility calls: the decision rests on the window list and the store alone.
  EXPECT_EQ(desktop.axCallStats().total, 0u);
}

TEST_F(WindowDiscoveryTest, NewWindowDiscoveryLeavesStoredWindowsOutOfBothHalves) {
  const WindowNumber inbox = open("Inbox", [](auto& w) { w.frame = Rect{{0, 30}, {700, 500}}; });
  const WindowNumber draft = open("Draft", [](auto& w) { w.frame = Rect{{720, 30}, {700, 500}}; });
  const WindowNumber unlisted = open("Scratch", [](auto& w) {
    w.frame = Rect{{200, 300}, {400, 400}};
    w.listedInWindows = false;
  });
  storeRecord(inbox, kStart);

  const Records records = discoverNew();

  // Draft comes from the screen-capture half and Scratch from the accessibility half, each counted
  // once in its half's completion line.
  EXPECT_EQ(idsOf(records), (std::vector<WindowID>{draft, unlisted}));
  // Three windows are open and one is stored; two acceptance lines mean the stored Inbox was
  // skipped before that step.
  EXPECT_EQ(linesWith("SCK window accepted").size(), 2u) << "the stored window is not even looked at";
  EXPECT_EQ(linesWith("SCK new-window discovery complete"),
            std::vector<std::string>{found("SCK new-window discovery complete", 1)});
  EXPECT_EQ(linesWith("AX new-window discovery complete"),
            std::vector<std::string>{found("AX new-window discovery complete", 1)});
}

TEST_F(WindowDiscoveryTest, NewWindowDiscoveryWithAnEmptyWindowListRunsBothHalves) {
  // A stored id with no open window: the list is empty, and this case does not take the fast path.
  storeRecord(4242, kStart);

  EXPECT_TRUE(discoverNew().empty());

  // Both halves run and each reports zero, rather than the fast-path line.
  EXPECT_EQ(lines(), (std::vector<std::string>{found("SCK new-window discovery complete", 0),
                                               found("AX new-window discovery complete", 0)}));
}

// --- Times and images ---

struct HalfCase {
  const char* name;
  bool captureImpossible;
};

class RecordTimesTest : public WindowDiscoveryTest, public ::testing::WithParamInterface<HalfCase> {};

// Runs once per half: headless mode either lets the screen-capture half build both records or
// leaves them to the accessibility half, and the time rules must hold in both.
TEST_P(RecordTimesTest, KnownWindowKeepsItsTimesAndANewOneIsStampedNow) {
  setHeadlessMode(GetParam().captureImpossible);
  const WindowNumber known = open("Known", [](auto& w) { w.frame = Rect{{0, 30}, {700, 500}}; });
  const WindowNumber fresh = open("Fresh", [](auto& w) { w.frame = Rect{{720, 30}, {700, 500}}; });
  const WallTime interacted = kStart + std::chrono::seconds(5);
  // The stored interaction happens 5 s in; another 55 s pass before discovery, so discovery runs
  // at kStart + 60 s.
  runtime.advanceBy(seconds(5));
  storeRecord(known, interacted);
  runtime.advanceBy(seconds(55));

  Records records = discoverWindows();

  // Sorting by id makes the check independent of the order the halves return records in.
  std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.id() < b.id(); });
  ASSERT_EQ(idsOf(records), (std::vector<WindowID>{known, fresh}));
  // The known window keeps kStart and its stored interaction time of +5 s, not the discovery time.
  EXPECT_EQ(records[0].creationTime(), kStart);
  EXPECT_EQ(records[0].lastInteractionTime(), interacted);
  // The window missing from the store is stamped with the discovery time, 5 + 55 = 60 s after
  // start, for both times.
  EXPECT_EQ(records[1].creationTime(), kStart + std::chrono::seconds(60));
  EXPECT_EQ(records[1].lastInteractionTime(), kStart + std::chrono::seconds(60));
}

INSTANTIATE_TEST_SUITE_P(Halves, RecordTimesTest,
                         ::testing::Values(HalfCase{"ScreenCapture", false}, HalfCase{"Accessibility", true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

struct ImageCase {
  const char* name;
  bool stored;
  int ageSeconds;
  sim::CaptureFault fault;
  int captures;
  enum Expect { storedImage, newImage, noImage } expect;
};

class RecordImageTest : public WindowDiscoveryTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(RecordImageTest, ReusesFreshImagesCapturesOthersAndKeepsTheOldOneWhenCaptureFails) {
  const ImageCase& c = GetParam();
  const WindowNumber window = open("Notes");
  const auto oldImage = std::make_shared<const platform::ImageData>();
  // The stored image is time-stamped kStart, so after `advanceBy` its age is exactly `ageSeconds`.
  if (c.stored) storeRecord(window, kStart, oldImage, kStart);
  desktop.setWindowCaptureFault(window, c.fault);
  runtime.advanceBy(seconds(c.ageSeconds));
  // Installed after the clock moves, so only captures made by the discovery are counted below.
  testing::RecordingPlatform recording(desktop);
  platform::ScopedPlatform scope(recording);

  const Records records = discoverWindows();

  const std::vector<std::string> calls = recording.calls();
  // Each window capture appears as a call whose name starts with "hwCapture"; zero means the
  // stored image was reused without capturing.
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const auto& call) { return call.starts_with("hwCapture"); }),
            c.captures);
  ASSERT_EQ(records.size(), 1u);
  const CapturedWindow& r = records.front();
  switch (c.expect) {
    case ImageCase::storedImage:
      EXPECT_EQ(r.cachedPreview(), oldImage);
      EXPECT_EQ(r.previewTimestamp(), kStart);
      break;
    case ImageCase::newImage:
      EXPECT_NE(r.cachedPreview(), nullptr);
      EXPECT_NE(r.cachedPreview(), oldImage);
      EXPECT_EQ(r.previewTimestamp(), kStart + std::chrono::seconds(c.ageSeconds));
      break;
    case ImageCase::noImage:
      EXPECT_EQ(r.cachedPreview(), nullptr);
      EXPECT_EQ(r.previewTimestamp(), std::nullopt);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordImageTest,
    ::testing::Values(
        ImageCase{"FreshImageIsReused", true, 30, sim::CaptureFault::none, 0, ImageCase::storedImage},
        ImageCase{"OlderImageIsReplaced", true, 31, sim::CaptureFault::none, 1, ImageCase::newImage},
        ImageCase{"FailedCaptureKeepsTheOlderImage", true, 31, sim::CaptureFault::fail, 1, ImageCase::storedImage},
        ImageCase{"FailedCaptureOfANewWindowLeavesNoImage", false, 0, sim::CaptureFault::fail, 1, ImageCase::noImage}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// --- Applications and services that misbehave ---

struct ContentCase {
  const char* name;
  sim::ShareableContentFault fault;
  Duration delay;
  bool screenCaptureHalfCounts;
  Duration finishesAt;
};

class ShareableContentTest : public WindowDiscoveryTest, public ::testing::WithParamInterface<ContentCase> {};

// The capture service's window list may fail, arrive late or never arrive; in each case the window
// is still found once, by whichever half ends up holding it.
TEST_P(ShareableContentTest, ContentThatFailsOrComesTooLateLeavesTheWindowsToTheAccessibilityHalf) {
  const ContentCase& c = GetParam();
  desktop.setShareableContentFault(c.fault, c.delay);
  const WindowNumber notes = open("Notes");

  const Records records = discoverWindows();

  EXPECT_EQ(idsOf(records), std::vector<WindowID>{notes});
  // A failed or late list gives no screen-capture completion line at all; only a list that arrives
  // in time does.
  EXPECT_EQ(linesWith("SCK discovery complete").size(), c.screenCaptureHalfCounts ? 1u : 0u);
  EXPECT_EQ(linesWith("AX discovery complete"),
            std::vector<std::string>{found("AX discovery complete", c.screenCaptureHalfCounts ? 0 : 1)});
  // Checks when the discovery returned in virtual time.
  EXPECT_EQ(finishedAt, c.finishesAt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShareableContentTest,
    ::testing::Values(ContentCase{"Fails", sim::ShareableContentFault::fail, {}, false, {}},
                      ContentCase{"JustInTime", sim::ShareableContentFault::delay, seconds(9.9), true, seconds(9.9)},
                      ContentCase{"TooLate", sim::ShareableContentFault::delay, seconds(11), false, seconds(10)},
                      ContentCase{"Never", sim::ShareableContentFault::never, {}, false, seconds(10)}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

class HungApplicationTest : public WindowDiscoveryTest {
 protected:
  static constexpr int kWindows = 10;
  // Set on the system-wide element below, so each call to an application that does not answer
  // takes 2 s of virtual time.
  static constexpr float kMessagingTimeout = 2.0f;

  HungApplicationTest() {
    for (int i = 0; i < kWindows; ++i) {
      // Ten windows, each shifted 20 points right and down from the previous one.
      windows.insert(open("Window " + std::to_string(i), [&](auto& w) {
        w.frame = Rect{{20.0 * i, 30.0 + 20.0 * i}, {600, 400}};
      }));
    }
    // The test stops here if the timeout cannot be set, because the timings below depend on it.
    EXPECT_TRUE(AXElement::systemWide().setMessagingTimeout(kMessagingTimeout));
    Logger::setLogHandler([this](Logger::Level, std::string_view message, std::optional<std::string_view> details) {
      // Records when the screen-capture half finished and its details text, so its timing can be
      // checked apart from the whole run.
      if (message == "SCK discovery complete") screenCaptureDone.emplace(runtime.now(), std::string(*details));
    });
  }

  std::set<WindowID> windows;
  std::optional<std::pair<Duration, std::string>> screenCaptureDone;
};

// The screen-capture half gives up at its 10-second limit; the accessibility half, whose calls
// the application answers again by then, still finds every window.
TEST_F(HungApplicationTest, ScreenCaptureHalfGivesUpAtItsLimit) {
  // The application stops answering for the first 10 s only.
  desktop.hang(pid, seconds(10));

  const Records records = discoverWindows();

  const std::vector<WindowID> ids = idsOf(records);
  EXPECT_EQ(std::set<WindowID>(ids.begin(), ids.end()), windows);
  ASSERT_TRUE(screenCaptureDone);
  // Completion at exactly 10 s with zero records: the half gave up at its limit rather than
  // waiting out the hang.
  EXPECT_EQ(*screenCaptureDone, std::pair(seconds(10), "pid=" + std::to_string(pid) + ", found=0"));
}

// Nothing answers: each call waits out the messaging timeout. The screen-capture half stops at its
// limit, plus the builds already queued by then (in virtual time a blocked call holds back the
// limit's timer), each of which waits out its timeout; the candidate search has no limit of its
// own, so its 1 + 1000 calls all time out.
TEST_F(HungApplicationTest, ApplicationThatNeverAnswersYieldsNothingAfterEveryCallTimedOut) {
  // No duration: the application never answers again.
  desktop.hang(pid);

  EXPECT_TRUE(discoverWindows().empty());

  ASSERT_TRUE(screenCaptureDone);
  EXPECT_EQ(screenCaptureDone->second, "pid=" + std::to_string(pid) + ", found=0");
  EXPECT_GE(screenCaptureDone->first, seconds(10));
  // Upper bound: 10 s plus one 2 s timeout for each of the up to four builds running at once, 10 +
  // 2 × 4 = 18 s.
  EXPECT_LE(screenCaptureDone->first, seconds(10) + seconds(kMessagingTimeout) * WindowDiscovery::kConcurrentBuilds);
  // With a 2 s timeout, the rest of the run takes 2 s times one plus the brute-force element
  // count.
  EXPECT_EQ(finishedAt - screenCaptureDone->first,
            seconds(kMessagingTimeout) * (1 + WindowEnumerator::kBruteForceElementCount));
}

struct InterruptionCase {
  const char* name;
  int calls;
  // The interruption comes too late to matter.
  bool complete = false;
};

class InterruptedDiscoveryTest : public WindowDiscoveryTest, public ::testing::WithParamInterface<InterruptionCase> {
 protected:
  // Two windows listed and one unlisted, so an interruption can fall in either half.
  InterruptedDiscoveryTest() {
    opened = {open("Inbox",
                   [](auto& w) {
                     w.frame = Rect{{0, 30}, {700, 500}};
                   }),
              open("Draft",
                   [](auto& w) {
                     w.frame = Rect{{720, 30}, {700, 500}};
                   }),
              open("Scratch", [](auto& w) {
                w.frame = Rect{{200, 300}, {400, 400}};
                w.listedInWindows = false;
              })};
  }

  // Every record is one of the opened windows, none twice; all of them when nothing went wrong.
  void expectDistinctOpenedWindows(const Records& records) const {
    const std::vector<WindowID> ids = idsOf(records);
    const std::set<WindowID> distinct(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), ids.size());
    // std::includes needs both ranges sorted, which std::set guarantees.
    EXPECT_TRUE(std::includes(opened.begin(), opened.end(), distinct.begin(), distinct.end()));
    if (GetParam().complete) {
      EXPECT_EQ(distinct, opened);
    }
  }

  std::set<WindowID> opened;
};

TEST_P(InterruptedDiscoveryTest, ApplicationThatQuitsMidwayYieldsWhatWasFoundBeforehand) {
  // The application quits after the given number of accessibility calls; whatever was built before
  // that is returned.
  desktop.quitAfterCalls(pid, GetParam().calls);
  const Records records = discoverWindows();
  expectDistinctOpenedWindows(records);
  // Records taken from before the quit still carry the application's pid.
  for (const CapturedWindow& record : records) EXPECT_EQ(record.ownerPID(), pid);
}

TEST_P(InterruptedDiscoveryTest, WindowDestroyedMidwayLeavesTheOthers) {
  // The second-smallest id of the three opened windows.
  const WindowID doomed = *std::next(opened.begin());
  // Only that one window disappears after the given number of reads, while the application keeps
  // answering.
  desktop.destroyWindowAfterReads(static_cast<WindowNumber>(doomed), GetParam().calls);
  const Records records = discoverWindows();
  expectDistinctOpenedWindows(records);
  const std::vector<WindowID> ids = idsOf(records);
  // Every window other than the destroyed one must still be found, whichever point the destruction
  // hit.
  for (WindowID survivor : opened) {
    if (survivor != doomed) {
      EXPECT_NE(std::find(ids.begin(), ids.end(), survivor), ids.end()) << survivor;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Points, InterruptedDiscoveryTest,
                         ::testing::Values(InterruptionCase{"AtOnce", 1}, InterruptionCase{"FirstBuild", 3},
                                           InterruptionCase{"SecondBuild", 12},
                                           InterruptionCase{"ScreenCaptureHalfDone", 40},
                                           InterruptionCase{"MidScan", 500}, InterruptionCase{"TooLate", 100000, true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(WindowDiscoveryTest, DiscoveryCancelledBeforeItRanMakesNoAccessibilityCall) {
  open("Notes");
  // Starts the count after the window is opened, so only discovery calls would show up.
  desktop.resetAXCallStats();

  auto handle = lumora::runtime::spawn(runtime.main(), discovery.discoverWindows(app()));
  // Cancelled before virtual time advances, so the task never gets to start its work.
  handle.cancel();
  runtime.advanceBy(kPatience);

  // A task cancelled before it ran still finishes, and it made no accessibility call.
  EXPECT_TRUE(handle.isFinished());
  EXPECT_EQ(desktop.axCallStats().total, 0u);
}

// On real threads: discoveries of several applications at once, as a full scan runs them, share
// the one discovery queue and never make two accessibility calls at the same time.
TEST(WindowDiscoveryOnThreadsTest, ConcurrentDiscoveriesMakeOneAccessibilityCallAtATime) {
  constexpr int kApplications = 3;
  constexpr int kWindowsEach = 3;
  sim::SimDesktop desktop;
  CallSitePlatform callSites(desktop);
  // A real thread pool in place of virtual time, so the discoveries truly run in parallel.
  lumora::runtime::ProductionRuntime runtime;
  lumora::runtime::ScopedRuntime runtimeScope(runtime);
  platform::ScopedPlatform platformScope(callSites);
  // There is no fixture here, so the cached screen-recording answer is cleared at the start and
  // again at the end.
  ScreenRecordingAnswer::forget();
  // Captured by value in each task below, so every application's discovery runs on its own copy.
  const WindowDiscovery discovery{std::make_shared<WindowRepository>(), ScreenshotService{}, WindowEnumerator{}};

  std::vector<std::future<std::size_t>> found;
  for (int a = 0; a < kApplications; ++a) {
    const std::string name = "App" + std::to_string(a);
    const Pid pid = desktop.launch(appSpec("com.example." + name, name));
    for (int w = 0; w < kWindowsEach; ++w) {
      desktop.openWindow(pid, windowSpec(name + " window " + std::to_string(w), [&](auto& spec) {
                           // Each window's frame is stepped by its index and its application's
                           // index, so no two of the nine share a position.
                           spec.frame = Rect{{40.0 * w, 40.0 + 200.0 * a}, {600, 400}};
                         }));
    }
    auto promise = std::make_shared<std::promise<std::size_t>>();
    found.push_back(promise->get_future());
    lumora::runtime::spawn(runtime.pool(),
                           lumora::runtime::asTask(
                               [discovery, app = desktop.workspace().runningApplication(pid), promise]() -> Task<void> {
                                 // Reports each application's record count back to the test thread
                                 // through its promise.
                                 promise->set_value((co_await discovery.discoverWindows(app)).size());
                               }));
  }

  for (auto& count : found) {
    // Waits at most 60 s per application, so a stuck discovery fails the test instead of hanging
    // it.
    ASSERT_EQ(count.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(count.get(), static_cast<std::size_t>(kWindowsEach));
  }
  const auto calls = callSites.callsByExecutor();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls.begin()->first, kDiscoveryQueueLabel);
  // A peak of one call in progress, across three concurrent discoveries, shows that the queue runs
  // accessibility calls strictly one at a time.
  EXPECT_EQ(callSites.mostCallsAtOnce(), 1);
  ScreenRecordingAnswer::forget();
}

}  // namespace
}  // namespace vitrail
