// The manager on the simulated desktop, with virtual time.

#include "engine/watchers/accessibility_watcher_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/accessibility/testing/sim_desktop_fixture.h"
#include "engine/watchers/testing/recorder.h"

namespace vitrail {
namespace {

using Kind = AccessibilityEvent::Kind;
using Event = AccessibilityWatcherManager::Event;
using lumora::platform::WindowNumber;
using lumora::runtime::seconds;

// Each test starts with two launched processes, one window each, and nothing watched; the recorder
// subscribes to the manager's stream before any test step runs.
class AccessibilityWatcherManagerTest : public testing::SimDesktopTest {
 protected:
  Pid launch(const std::string& name) { return desktop.launch(testing::appSpec("com.example." + name, name)); }
  WindowNumber open(Pid owner) {
    // The windows don't become main, so opening one adds no main-window notification to what a
    // test sees.
    return desktop.openWindow(owner, testing::windowSpec("Window", [](auto& w) { w.becomesMain = false; }));
  }
  // Reads the frame the desktop currently holds and sets it shifted by dx, so repeated calls keep
  // moving the window and each fires a move.
  void move(WindowNumber window, double dx) {
    lumora::platform::Rect frame = desktop.window(window)->spec.frame;
    frame.origin.x += dx;
    desktop.setWindowFrame(window, frame);
  }
  void rename(WindowNumber window, const std::string& title) { desktop.setWindowTitle(window, title); }
  void advance(double s) { runtime.advanceBy(seconds(s)); }
  // The pair the manager should send for a move of this window: its owning process, and
  // windowMoved on the window's element.
  Event moved(WindowNumber window) const {
    return {desktop.window(window)->owner, {Kind::windowMoved, windowElement(window)}};
  }
  // Counts createObserver calls seen by the desktop, failed attempts included, so one per watcher
  // made or reset.
  std::uint64_t observersCreated() { return desktop.axCallStats().byOperation["createObserver"]; }

  Pid editor = launch("Editor");
  Pid viewer = launch("Viewer");
  WindowNumber editorWindow = open(editor);
  WindowNumber viewerWindow = open(viewer);
  AccessibilityWatcherManager manager;
  // Declared after the manager, so it is destroyed first and never outlives the subject it
  // records.
  testing::Recorder<Event> events{manager.events()};
};

TEST_F(AccessibilityWatcherManagerTest, MergesTheEventsOfEveryWatchedProcessWithTheirProcess) {
  ASSERT_TRUE(manager.watch(editor));
  ASSERT_TRUE(manager.watch(viewer));

  move(editorWindow, 10);
  move(viewerWindow, 10);
  // 0.1 s is exactly the coalescing delay, so each process's single move publishes now; the two
  // come from separate items on the shared queue, hence the unordered match.
  advance(0.1);
  EXPECT_THAT(events.values(), ::testing::UnorderedElementsAre(moved(editorWindow), moved(viewerWindow)));
}

TEST_F(AccessibilityWatcherManagerTest, WatchingTwiceKeepsOneWatcher) {
  EXPECT_TRUE(manager.watch(editor));
  // The second call finds the slot already filled and returns true without making a watcher, which
  // the count of one observer confirms.
  EXPECT_TRUE(manager.watch(editor));
  EXPECT_TRUE(manager.isWatching(editor));
  EXPECT_EQ(observersCreated(), 1u);

  move(editorWindow, 10);
  advance(0.1);
  EXPECT_THAT(events.values(), ::testing::ElementsAre(moved(editorWindow)));
}

TEST_F(AccessibilityWatcherManagerTest, AProcessThatCannotBeObservedIsNotWatched) {
  desktop.setObserverCreationFails(editor, true);
  EXPECT_FALSE(manager.watch(editor));
  EXPECT_FALSE(manager.isWatching(editor));
  // A process the desktop never launched cannot be observed either, so no slot is left behind.
  EXPECT_FALSE(manager.watch(9999));
}

TEST_F(AccessibilityWatcherManagerTest, UnwatchingDropsPendingAndLaterEventsOfThatProcessOnly) {
  manager.watch(editor);
  manager.watch(viewer);
  move(editorWindow, 10);
  move(viewerWindow, 10);
  // Delivers both moves and starts their coalescing without moving the clock, so both are pending
  // when the editor is unwatched.
  runtime.runUntilIdle();

  manager.unwatch(editor);
  move(editorWindow, 10);
  advance(1);
  EXPECT_FALSE(manager.isWatching(editor));
  EXPECT_TRUE(manager.isWatching(viewer));
  EXPECT_THAT(events.values(), ::testing::ElementsAre(moved(viewerWindow)));
}

TEST_F(AccessibilityWatcherManagerTest, UnwatchAllStopsEveryWatcher) {
  manager.watch(editor);
  manager.watch(viewer);
  move(editorWindow, 10);
  runtime.runUntilIdle();

  // Swaps the whole map out under the lock and stops every watcher after; the editor's pending
  // move is dropped and the viewer's later move is never observed.
  manager.unwatchAll();
  move(viewerWindow, 10);
  advance(1);
  EXPECT_FALSE(manager.isWatching(editor));
  EXPECT_FALSE(manager.isWatching(viewer));
  EXPECT_TRUE(events.values().empty());
}

// Making a watcher of a hung process waits out a messaging timeout per notification; the manager
// answers meanwhile, and an unwatch in between wins.
TEST_F(AccessibilityWatcherManagerTest, AnUnwatchWhileTheWatcherIsBeingMadeWins) {
  // Every call into the hung editor waits out a timeout, so the watch posted to the pool is still
  // making its watcher when the main-loop task runs at 1 s.
  desktop.hang(editor, seconds(30));
  std::optional<bool> watched;
  runtime.pool().post([&] { watched = manager.watch(editor); });
  std::vector<bool> seenWhileMaking;
  // At 1 s the slot is empty: isWatching says false, a second watch reports true without making
  // anything, and the unwatch erases the slot, so the first watch finds it gone, returns false and
  // its watcher stops as it is dropped.
  runtime.main().postAfter(seconds(1), [&] {
    seenWhileMaking.push_back(manager.isWatching(editor));
    seenWhileMaking.push_back(manager.watch(editor));
    manager.unwatch(editor);
  });
  advance(60);

  EXPECT_THAT(seenWhileMaking, ::testing::ElementsAre(false, true));
  EXPECT_EQ(watched, false);
  EXPECT_FALSE(manager.isWatching(editor));
  move(editorWindow, 10);
  advance(1);
  EXPECT_TRUE(events.values().empty());
}

TEST_F(AccessibilityWatcherManagerTest, ResetAllOnAnEmptyManagerDoesNothing) {
  manager.resetAll();
  EXPECT_EQ(observersCreated(), 0u);
  EXPECT_FALSE(manager.isWatching(editor));
}

TEST_F(AccessibilityWatcherManagerTest, ResetAllKeepsTheStreamAndDropsWhatCannotBeObservedAgain) {
  manager.watch(editor);
  manager.watch(viewer);
  move(editorWindow, 10);
  runtime.runUntilIdle();
  desktop.setObserverCreationFails(viewer, true);

  manager.resetAll();
  // Two observers from the watches, then one attempt per watcher in the reset, the viewer's failed
  // one included.
  EXPECT_EQ(observersCreated(), 4u);
  EXPECT_TRUE(manager.isWatching(editor));
  EXPECT_FALSE(manager.isWatching(viewer));

  // The notification that was being coalesced went with the old observer.
  advance(1);
  EXPECT_TRUE(events.values().empty());
  move(editorWindow, 10);
  move(viewerWindow, 10);
  advance(0.1);
  EXPECT_THAT(events.values(), ::testing::ElementsAre(moved(editorWindow)));
}

// Events are sent without the manager's lock held, so a subscriber may change what is watched
// from inside its handler.
TEST_F(AccessibilityWatcherManagerTest, ASubscriberMayUnwatchFromItsHandler) {
  // The handler runs inside Output::send, outside mutex_, so calling unwatch and watch here cannot
  // deadlock on the manager's lock.
  manager.watch(editor);
  lumora::runtime::Subscription unwatcher = manager.events().subscribe([&](const Event& event) {
    manager.unwatch(event.first);
    manager.watch(viewer);
  });

  move(editorWindow, 10);
  advance(0.1);
  EXPECT_FALSE(manager.isWatching(editor));
  EXPECT_TRUE(manager.isWatching(viewer));
}

TEST_F(AccessibilityWatcherManagerTest, AManagerThatIsGoneSendsNothing) {
  std::optional<AccessibilityWatcherManager> shortLived(std::in_place);
  int received = 0;
  lumora::runtime::Subscription subscription =
      shortLived->events().subscribe([&](const Event&) { ++received; });
  shortLived->watch(editor);
  move(editorWindow, 10);
  runtime.runUntilIdle();

  // Destroying the manager stops its watcher and frees the shared Output; the forward's weak
  // pointer then fails to lock, so nothing reaches the subscriber.
  shortLived.reset();
  advance(1);
  EXPECT_EQ(received, 0);
}

// A storm of notifications from many processes: whatever their number, the work waiting on the
// queue stays bounded by one item per process and kind, and each of them publishes once.
TEST_F(AccessibilityWatcherManagerTest, ABurstCoalescesWithBoundedPendingWork) {
  constexpr int kProcesses = 50;
  constexpr int kRounds = 100;
  constexpr std::size_t kKinds = 2;  // moves and title changes
  std::vector<WindowNumber> windows;
  for (int i = 0; i < kProcesses; ++i) {
    const Pid pid = launch("App" + std::to_string(i));
    windows.push_back(open(pid));
    ASSERT_TRUE(manager.watch(pid));
  }
  // The queue shared by every watcher, probed below to count the work waiting on it.
  std::shared_ptr<ObserverWorkQueue> queue = ObserverWorkQueue::shared();
  auto pendingItems = [&] {
    std::size_t count = 0;
    // The count is read from inside a posted item, so it reflects the queue as that item runs.
    queue->post([&] { count = queue->pendingCount(); });
    runtime.runUntilIdle();
    return count;
  };

  std::size_t mostPending = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (WindowNumber window : windows) {
      move(window, 1);
      rename(window, "Round " + std::to_string(round));
    }
    // Each round comes within the coalescing delay of the one before.
    advance(0.01);
    mostPending = std::max(mostPending, pendingItems());
  }
  // 50 processes times 2 kinds gives at most 100 pending items, however many notifications the 100
  // rounds fired.
  EXPECT_EQ(mostPending, kProcesses * kKinds);
  EXPECT_TRUE(events.values().empty());

  // The last round's notifications came 0.01 s before the final probe, so 0.1 s more passes every
  // deadline and publishes one event per process and kind.
  advance(0.1);
  EXPECT_EQ(events.values().size(), kProcesses * kKinds);
  EXPECT_EQ(pendingItems(), 0u);
}

}  // namespace
}  // namespace vitrail
