/*
 * Turns a scenario's parsed Desktop into a SimDesktop in two phases. desktopOptions supplies what
 * the desktop is constructed with. populate then adds the rest in a fixed order: extra Spaces,
 * installed bundles, applications with their windows and badges, hidden and active states, Dock
 * items, Stage Manager, user defaults, and finally faults. applyStageManager and applyFault work
 * only from their arguments, so they can be applied to a desktop again after it is built.
 */
#include "platform/sim/scenario/scenario_desktop.h"

#include <type_traits>
#include <variant>

#include "platform/sim/peripherals/sim_application_preferences.h"
#include "platform/sim/peripherals/sim_events.h"
#include "platform/sim/peripherals/sim_login_items.h"
#include "platform/sim/peripherals/sim_user_defaults.h"

namespace lumora::platform::sim::scenario {

SimDesktopOptions desktopOptions(const Desktop& desktop) {
  SimDesktopOptions options;
  // Cleared so the display list holds only the scenario's displays.
  options.displays.clear();
  for (const Display& display : desktop.displays) {
    options.displays.push_back(display.spec);
    // front() needs at least one Space per display. Each display starts on its first Space, and
    // populate adds the rest.
    options.displays.back().space = display.spaces.front();
  }
  options.dock = desktop.dock;
  options.withDock = desktop.withDock;
  options.withFinder = desktop.withFinder;
  options.withWindowManager = desktop.withWindowManager;
  options.withNotificationCenter = desktop.withNotificationCenter;
  options.accessibilityTrusted = desktop.accessibility;
  options.screenRecordingGranted = desktop.screenRecording;
  return options;
}

void populate(SimDesktop& desktop, const Desktop& d, runtime::Duration now) {
  for (const Display& display : d.displays) {
    const DisplayID id = display.spec.id;
    // The first Space was given at construction, so adding starts at index 1. For example, spaces
    // [1, 2, 3] adds 2 and then 3.
    for (std::size_t i = 1; i < display.spaces.size(); ++i) desktop.addSpace(id, display.spaces[i]);
    // The switch is made only when the desktop is not already on the requested Space after the
    // additions.
    if (display.currentSpace != desktop.currentSpace(id)) desktop.switchSpace(id, display.currentSpace);
  }
  for (const AppSpec& app : d.installed) {
    desktop.install(app);
  }
  for (const Application& application : d.applications) {
    AppSpec app = application.app;
    // The Application's pid replaces whatever pid its AppSpec carries before the launch.
    app.pid = application.pid;
    desktop.launch(app);
    for (const Window& window : application.windows) openWindow(desktop, application.pid, window);
    // Applications are launched in scenario order, each with its windows opened right after it and
    // its badge set last.
    if (application.badge) desktop.setDockBadge(application.app.bundleID, application.badge);
  }
  // Hidden and active last, so that opening windows does not undo them.
  for (const Application& application : d.applications) {
    if (application.hidden) desktop.hide(application.pid);
    if (application.active) desktop.activate(application.pid);
  }
  // Dock items are set after every application has launched.
  desktop.setDockPersistentItems(d.dockItems);
  applyStageManager(desktop, d.stageManager);
  // Defaults are written one set call per key, in the map's key order.
  for (const auto& [key, value] : d.userDefaults) desktop.userDefaultsSim().set(key, value);
  // Faults come last and share the same now. For example, a Hang with forSeconds 2 built at 10 s
  // lasts until 12 s.
  for (const Fault& fault : d.faults) applyFault(desktop, fault, now);
}

std::unique_ptr<SimDesktop> buildDesktop(const Desktop& description, runtime::Duration now) {
  auto desktop = std::make_unique<SimDesktop>(desktopOptions(description));
  populate(*desktop, description, now);
  return desktop;
}

void openWindow(SimDesktop& desktop, Pid owner, const Window& window) {
  WindowSpec spec = window.spec;
  spec.number = window.number;
  desktop.openWindow(owner, spec);
}

void applyStageManager(SimDesktop& desktop, const StageManager& stageManager) {
  std::vector<StageGroup> groups;
  // Each scenario group of window numbers becomes one StageGroup, in the same order.
  for (const auto& windows : stageManager.groups) groups.push_back(StageGroup{windows});
  desktop.setStageManagerGroups(groups);
  // The strip shows while Stage Manager is on, or stays after it was switched off; the preference
  // tells which.
  desktop.setStageManagerEnabled(stageManager.enabled || stageManager.stripStays);
  // The preference records only enabled. With enabled false and stripStays true, the strip is
  // shown while GloballyEnabled reads false.
  desktop.applicationPreferencesSim().set(kBundleWindowManager, "GloballyEnabled", stageManager.enabled);
}

void applyFault(SimDesktop& desktop, const Fault& fault, runtime::Duration now) {
  std::visit(
      [&](const auto& f) {
        using F = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<F, Hang>) {
          std::optional<runtime::Duration> until;
          // Without forSeconds the hang has no end time. With it, the end is absolute: now plus
          // the seconds.
          if (f.forSeconds) until = now + runtime::seconds(*f.forSeconds);
          desktop.hang(f.pid, until);
        } else if constexpr (std::is_same_v<F, Unhang>) {
          desktop.unhang(f.pid);
        } else if constexpr (std::is_same_v<F, QuitAfterCalls>) {
          desktop.quitAfterCalls(f.pid, f.calls);
        } else if constexpr (std::is_same_v<F, DestroyWindowAfterReads>) {
          desktop.destroyWindowAfterReads(f.window, f.reads);
        } else if constexpr (std::is_same_v<F, PrivateCallSwitch>) {
          desktop.setPrivateCallMissing(f.call, f.missing);
        } else if constexpr (std::is_same_v<F, ObserverCreationSwitch>) {
          desktop.setObserverCreationFails(f.pid, f.fails);
        } else if constexpr (std::is_same_v<F, CaptureSwitch>) {
          // The window wins when both window and pid are set. With neither, the fault applies
          // globally.
          if (f.window) {
            desktop.setWindowCaptureFault(*f.window, f.fault);
          } else if (f.pid) {
            desktop.setProcessCaptureFault(*f.pid, f.fault);
          } else {
            desktop.setGlobalCaptureFault(f.fault);
          }
        } else if constexpr (std::is_same_v<F, ShareableContentSwitch>) {
          desktop.setShareableContentFault(f.fault, runtime::seconds(f.delaySeconds));
        } else if constexpr (std::is_same_v<F, GlobalMonitorsSwitch>) {
          desktop.eventsSim().setGlobalMonitorsRefused(f.refused);
        } else if (f.call == SimLoginItems::Call::registerItem) {
          desktop.loginItemsSim().setRegisterFailure(f.failure);
        } else {
          desktop.loginItemsSim().setUnregisterFailure(f.failure);
        }
      },
      fault);
}

}  // namespace lumora::platform::sim::scenario
