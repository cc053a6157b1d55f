// The manager on real threads: processes are watched, unwatched and reset from worker threads
// while the simulated desktop fires notifications from others and the main loop delivers them.
// Meant for the sanitizer builds as much as for the plain one.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/accessibility/testing/sim_desktop_fixture.h"
#include "engine/watchers/accessibility_watcher_manager.h"
#include "platform/sim/sim_desktop.h"
#include "runtime/production_runtime.h"

namespace vitrail {
namespace {

using lumora::platform::WindowNumber;
using lumora::runtime::seconds;

TEST(AccessibilityWatcherManagerConcurrencyTest, WatchingChangesWhileNotificationsArriveOnOtherThreads) {
  constexpr int kProcesses = 8;
  constexpr int kRounds = 200;
  lumora::runtime::ProductionRuntime runtime(lumora::runtime::ProductionRuntime::Options{4});
  lumora::runtime::ScopedRuntime runtimeScope(runtime);
  lumora::platform::sim::SimDesktop desktop;
  lumora::platform::ScopedPlatform platformScope(desktop);

  std::vector<Pid> pids;
  std::vector<WindowNumber> windows;
  for (int i = 0; i < kProcesses; ++i) {
    pids.push_back(desktop.launch(testing::appSpec("com.example.app" + std::to_string(i), "App" + std::to_string(i))));
    windows.push_back(desktop.openWindow(pids.back(), testing::windowSpec("Window")));
  }
  AccessibilityWatcherManager manager;
  for (Pid pid : pids) ASSERT_TRUE(manager.watch(pid));

  std::atomic<int> busy{3};
  auto finished = [&] {
    if (--busy == 0) runtime.quitMainLoop();
  };
  runtime.pool().post([&] {
    for (int round = 0; round < kRounds; ++round) {
      for (WindowNumber window : windows) {
        desktop.setWindowFrame(window, {{static_cast<double>(round), 100}, {800, 600}});
      }
    }
    finished();
  });
  runtime.pool().post([&] {
    for (int round = 0; round < kRounds; ++round) {
      const Pid pid = pids[static_cast<std::size_t>(round % kProcesses)];
      manager.unwatch(pid);
      manager.watch(pid);
    }
    finished();
  });
  runtime.pool().post([&] {
    for (int round = 0; round < kRounds / 4; ++round) manager.resetAll();
    finished();
  });
  ASSERT_TRUE(runtime.runMainLoopFor(seconds(60)));

  // Afterwards every process is watched once and reports a new kind of notification once.
  std::atomic<int> titleChanges{0};
  lumora::runtime::Subscription subscription = manager.events().subscribe([&](const AccessibilityWatcherManager::Event& event) {
    if (event.second.kind == AccessibilityEvent::Kind::titleChanged && ++titleChanges == kProcesses) {
      runtime.quitMainLoop();
    }
  });
  for (Pid pid : pids) EXPECT_TRUE(manager.isWatching(pid));
  for (WindowNumber window : windows) desktop.setWindowTitle(window, "Renamed");
  EXPECT_TRUE(runtime.runMainLoopFor(seconds(60)));
  EXPECT_EQ(titleChanges.load(), kProcesses);
}

}  // namespace
}  // namespace vitrail
