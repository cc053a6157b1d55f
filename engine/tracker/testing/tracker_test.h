/*
 * Test fixture for the tracker on a simulated desktop. Construction resets permissions and builds
 * the log capture, a tracker and a recorder of that tracker's events. The destructor stops
 * tracking and drains virtual time before resetting permissions again. Tests launch applications
 * with launchApp, call start, and move the clock with advanceTo or advanceBy. They then compare
 * published lines (rendered by describeEvent), log lines or sorted stored IDs.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/accessibility/testing/sim_desktop_fixture.h"
#include "engine/logging/testing/log_capture.h"
#include "engine/model/window_event.h"
#include "engine/tracker/testing/fresh_permissions.h"
#include "engine/tracker/window_tracker.h"
#include "engine/watchers/testing/recorder.h"
#include "runtime/virtual_runtime.h"

namespace vitrail::testing {

// One published event as a short line: "appeared 12", "disappeared 12", "changed 12",
// "preview 12", "banner".
inline std::string describeEvent(const WindowEvent& event) {
  switch (event.kind()) {
    case WindowEvent::Kind::windowAppeared:
      return "appeared " + std::to_string(event.as<WindowEvent::WindowAppeared>()->window.id());
    case WindowEvent::Kind::windowDisappeared:
      return "disappeared " + std::to_string(event.as<WindowEvent::WindowDisappeared>()->windowID);
    case WindowEvent::Kind::windowChanged:
      return "changed " + std::to_string(event.as<WindowEvent::WindowChanged>()->window.id());
    case WindowEvent::Kind::previewCaptured:
      return "preview " + std::to_string(event.as<WindowEvent::PreviewCaptured>()->windowID);
    case WindowEvent::Kind::notificationBannerChanged:
      return "banner";
  }
  // Every listed kind returns inside the switch, so this line is reached only for a kind value
  // outside them.
  return "?";
}

// A tracker over a fresh simulated desktop in virtual time, with the engine's log captured and
// every published event recorded.
class TrackerTest : public SimDesktopTest {
 protected:
  TrackerTest() { resetPermissions(); }
  // Tasks in flight hold the tracker: stop it and let them finish while the desktop still exists.
  ~TrackerTest() override {
    if (tracker) tracker->stopTracking();
    runtime.runUntilIdle();
    resetPermissions();
  }

  // A regular application with one window per title.
  Pid launchApp(const std::string& name, const std::vector<std::string>& titles = {}) {
    const Pid pid = desktop.launch(appSpec("com.example." + name, name));
    for (const std::string& title : titles) {
      auto spec = windowSpec(title);
      // Shifts each window 40 to the right for every window the process already shows, so titles
      // A, B, C on an application with none open land at x offsets 0, 40 and 80.
      spec.frame.origin.x += 40.0 * static_cast<double>(windowsOf(pid).size());
      desktop.openWindow(pid, spec);
    }
    return pid;
  }
  std::vector<lumora::platform::WindowNumber> windowsOf(Pid pid) const {
    std::vector<lumora::platform::WindowNumber> numbers;
    for (const auto& window : desktop.windows()) {
      if (window.owner == pid) numbers.push_back(window.number);
    }
    return numbers;
  }
  lumora::platform::RunningApplicationPtr application(Pid pid) const {
    return lumora::platform::current().workspace().runningApplication(pid);
  }

  void start() {
    tracker->startTracking();
    runtime.runUntilIdle();
  }
  // Takes an absolute time and advances by its difference from now, so advanceTo(t + 0.26) called
  // at t + 0.06 moves the clock 0.2 s.
  void advanceTo(double s) { runtime.advanceBy(lumora::runtime::seconds(s) - runtime.now()); }
  void advanceBy(double s) { runtime.advanceBy(lumora::runtime::seconds(s)); }
  double now() const { return lumora::runtime::toSeconds(runtime.now()); }

  std::vector<std::string> published() const {
    std::vector<std::string> lines;
    for (const WindowEvent& event : events.values()) lines.push_back(describeEvent(event));
    return lines;
  }
  std::size_t logged(const std::string& line) const {
    const auto lines = log.lines();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
  }
  // Log lines that start with `prefix`.
  std::vector<std::string> loggedStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : log.lines()) {
      // rfind starting at position 0 can only match at the very start, so this is a starts-with
      // test.
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    }
    return found;
  }
  std::vector<WindowID> storedIDs(Pid pid) const {
    std::vector<WindowID> ids;
    for (const auto& window : tracker->cachedWindows(pid)) ids.push_back(window.id());
    // Sorted so expectations do not depend on the store's order, which a focus change rearranges.
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  LogCapture log;
  std::shared_ptr<WindowTracker> tracker = WindowTracker::create();
  // Declared after tracker, so tracker is already built when this recorder subscribes to its
  // events; declaring it earlier would dereference an empty pointer.
  Recorder<WindowEvent> events{tracker->events()};
};

}  // namespace vitrail::testing
