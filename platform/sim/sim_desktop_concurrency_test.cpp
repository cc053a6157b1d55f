/*
 * Four serial queues each run a hundred rounds against one SimDesktop under the production
 * runtime: they move and minimize windows through remote-token elements, retitle them, list and
 * capture windows and switch the active application. Meanwhile an accessibility observer and a
 * catch-all workspace handler call back into the desktop from the main loop. The main thread runs
 * the main loop until the last queue fulfils the promise, then runs it a little longer so that
 * callbacks still queued get delivered. The checks only require that no window was lost and that
 * the observer saw something; the interleavings themselves are left to the sanitizer builds.
 */
#include <atomic>
#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"
#include "runtime/production_runtime.h"

// Many queues use one desktop at once, while observer callbacks and notification handlers call
// back into it. The assertions hold under any interleaving; the sanitizer builds check the rest.
namespace lumora::platform::sim {
namespace {

// Each queue touches window `(q + round) % kWindows`, so queues work on different windows in the
// same round but overlap across rounds; for example queue 1 in round 6 uses window 2, as does
// queue 2 in round 5.
constexpr int kQueues = 4;
constexpr int kRounds = 100;
constexpr int kWindows = 5;

TEST(SimDesktopConcurrencyTest, QueuesObserversAndHandlersShareTheWorld) {
  runtime::ProductionRuntime rt;
  runtime::ScopedRuntime scoped(rt);
  SimDesktop desktop;
  Accessibility& ax = desktop.accessibility();
  const Pid app = desktop.launch(AppSpec{"com.example.busy", "Busy", "", ActivationPolicy::regular, true, nullptr});
  std::vector<WindowNumber> windows;
  for (int i = 0; i < kWindows; ++i) {
    WindowSpec spec;
    spec.title = "W" + std::to_string(i);
    spec.frame = {{0, 30}, {160, 120}};
    windows.push_back(desktop.openWindow(app, spec));
  }

  std::atomic<int> notified{0};
  // The callback reads the title through the same seam it was delivered from; the desktop releases
  // its mutex before running handlers, so this nested call can take the lock.
  auto observer = ax.createObserver(app, [&](Pid, const Element& element, const std::string&, void*) {
    // Calling back into the desktop from the callback must not deadlock.
    ax.copyAttributeValue(element, ax::kTitle);
    notified.fetch_add(1);
  }).value;
  const Element appElement = ax.createApplication(app);
  for (const char* name : {ax::kTitleChanged, ax::kWindowMoved, ax::kWindowMiniaturized, ax::kWindowDeminiaturized}) {
    observer->addNotification(appElement, name, nullptr);
  }
  observer->setScheduledOnMainRunLoop(true);
  // An empty name with no queue subscribes to every workspace notification, such as the
  // did-activate posts from `activate` below. The handler then reads the running applications,
  // which re-enters the desktop.
  auto token = desktop.workspace().notificationCenter().addObserver(
      "", nullptr, [&](const Notification&) { desktop.workspace().runningApplications(); });

  std::atomic<int> left{kQueues};
  std::promise<void> done;
  std::vector<std::shared_ptr<runtime::SerialQueue>> queues;
  for (int q = 0; q < kQueues; ++q) {
    queues.push_back(rt.makeSerialQueue("q" + std::to_string(q)));
    queues.back()->post([&, q] {
      for (int round = 0; round < kRounds; ++round) {
        const WindowNumber w = windows[static_cast<std::size_t>((q + round) % kWindows)];
        // The element is rebuilt from the window's element number each round, so creating
        // remote-token elements is exercised under contention too.
        const Element element = *ax.createWithRemoteToken(makeRemoteToken(app, desktop.window(w)->spec.elementNumber.value()));
        ax.setAttributeValue(element, ax::kPosition, Value(Point{double(round), double(q)}));
        ax.setAttributeValue(element, ax::kMinimized, Value(round % 2 == 0));
        desktop.setWindowTitle(w, "T" + std::to_string(q) + "-" + std::to_string(round));
        desktop.windowServer().copyWindowInfo(cglist::kOptionOnScreenOnly, 0);
        desktop.privateWindowServer().hwCaptureWindowList(0, {w}, 1, 2560);
        // Rounds 0, 10, 20… activate the app and rounds 5, 15… activate the Finder, so activation
        // notifications keep flowing while the other calls run.
        if (round % 10 == 0) desktop.activate(app);
        if (round % 10 == 5) desktop.activate(*desktop.finderPid());
      }
      // `fetch_sub` returns the previous count, so only the queue that takes it from 1 to 0 sets
      // the promise and stops the main loop.
      if (left.fetch_sub(1) == 1) {
        done.set_value();
        rt.quitMainLoop();
      }
    });
  }
  auto finished = done.get_future();
  // The assertion fails only when `runMainLoopFor` returns false while the queues are still
  // unfinished, which is how a deadlock would show.
  while (finished.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    ASSERT_TRUE(rt.runMainLoopFor(std::chrono::seconds(60)) || finished.wait_for(std::chrono::seconds(0)) ==
                                                                 std::future_status::ready)
        << "hung";
  }
  // Observer and handler callbacks posted just before the loop quit are still delivered here,
  // before the checks read `notified`.
  rt.runMainLoopFor(std::chrono::milliseconds(50));

  // The rounds minimize and move windows but never close one, so all five windows must still be
  // listed for the process.
  EXPECT_EQ(desktop.process(app)->windows.size(), static_cast<std::size_t>(kWindows));
  EXPECT_GT(notified.load(), 0);
  desktop.workspace().notificationCenter().removeObserver(token);
}

}  // namespace
}  // namespace lumora::platform::sim
