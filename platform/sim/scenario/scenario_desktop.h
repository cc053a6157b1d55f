#pragma once

#include <memory>

#include "platform/sim/scenario/scenario.h"
#include "platform/sim/sim_desktop.h"
#include "runtime/clock.h"

// The desktop a scenario describes, built on whatever runtime is current: the scenario runner's
// virtual time, or real time for the live view. The runner's steps make the same changes.
namespace lumora::platform::sim::scenario {

SimDesktopOptions desktopOptions(const Desktop& desktop);
// Everything of the description that follows the desktop's construction: Spaces, bundles,
// applications and their windows, Dock items, Stage Manager, user defaults and faults.
void populate(SimDesktop& desktop, const Desktop& description, runtime::Duration now);
std::unique_ptr<SimDesktop> buildDesktop(const Desktop& description, runtime::Duration now);

void openWindow(SimDesktop& desktop, Pid owner, const Window& window);
void applyStageManager(SimDesktop& desktop, const StageManager& stageManager);
// `now` is the continuous time a timed hang counts from.
void applyFault(SimDesktop& desktop, const Fault& fault, runtime::Duration now);

}  // namespace lumora::platform::sim::scenario
