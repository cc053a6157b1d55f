#pragma once

#include <string>
#include <vector>

#include "platform/sim/scenario/scenario.h"
#include "platform/sim/sim_desktop.h"

namespace lumora::platform::sim {

// The state of the desktop as the scenario runner prints it, one line per display, application or
// window (format: docs/scenarios.md, "Snapshots").
//
//   display 1 (0, 0, 1440, 900) Spaces 1*, 2
//   app 501 Notes (com.example.notes) regular active
//   window 101 of 501 "Editor — Notes" (100, 100, 800, 600) Space 1: onscreen, main
//   hoverDelay: double 0.25
std::vector<std::string> snapshotLines(SimDesktop& desktop, scenario::Print::What what);

std::string describeDisplay(SimDesktop& desktop, const DisplaySpec& display);
std::string describeApplication(const ProcessState& process);
std::string describeWindow(const WindowState& window);
// A stored value with its kind: `bool true`, `integer 3`, `double 0.25`, `string "Notes"`,
// `array [integer 1, string "a"]`, `dictionary {"key": bool false}`.
std::string describeValue(const Value& value);
// A text in double quotes, escaped as JSON escapes it ("\n" for a line break, "\"" for a quote); a
// byte that is not UTF-8 becomes U+FFFD.
std::string jsonQuoted(const std::string& text);

}  // namespace lumora::platform::sim
