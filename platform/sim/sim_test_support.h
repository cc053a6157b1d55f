/*
 * Provides the base test fixture for the simulated desktop: a virtual runtime made current for the
 * test, a fresh desktop, and helpers to launch applications and open windows with fixed defaults.
 * A small log collects accessibility notifications in the order they arrive.
 */
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"
#include "runtime/virtual_runtime.h"

namespace lumora::platform::sim {

// A desktop that has granted the application these permissions (or not).
inline SimDesktopOptions withPermissions(bool accessibility, bool screenRecording) {
  SimDesktopOptions options;
  options.accessibilityTrusted = accessibility;
  options.screenRecordingGranted = screenRecording;
  return options;
}

// A fresh desktop on virtual time for each test.
class SimDesktopTest : public ::testing::Test {
 protected:
  Pid launchApp(const std::string& name, ActivationPolicy policy = ActivationPolicy::regular) {
    // The bundle id is the name prefixed with "com.example.", so "Editor" becomes
    // "com.example.Editor", which the tests check.
    return desktop.launch(AppSpec{"com.example." + name, name, "", policy, true, nullptr});
  }
  // The default frame is {{100, 100}, {800, 600}}; tests rely on its width of 800 and its origin.
  WindowNumber openWindow(Pid pid, const std::string& title, Rect frame = {{100, 100}, {800, 600}}) {
    WindowSpec spec;
    spec.title = title;
    spec.frame = frame;
    return desktop.openWindow(pid, spec);
  }
  Element windowElement(Pid pid, WindowNumber window) {
    // This requires the window to exist and to have an element number, since both are
    // dereferenced.
    auto token = makeRemoteToken(pid, *desktop.window(window)->spec.elementNumber);
    return *desktop.accessibility().createWithRemoteToken(token);
  }

  // The order of these members matters: the runtime is installed before the desktop is built and
  // removed only after the desktop is destroyed.
  runtime::VirtualRuntime runtime;
  runtime::ScopedRuntime scopedRuntime{runtime};
  SimDesktop desktop;
  // The reference stays valid only as long as desktop.
  Accessibility& ax = desktop.accessibility();
};

// The accessibility notifications an observer delivered, in order.
struct NotificationLog {
  std::vector<std::string> names;
  std::vector<Element> elements;
  ObserverCallback callback() {
    // The callback captures this, so the log must outlive any observer that holds it.
    return [this](Pid, const Element& element, const std::string& name, void*) {
      names.push_back(name);
      elements.push_back(element);
    };
  }
};

}  // namespace lumora::platform::sim
