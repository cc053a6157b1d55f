/*
 * Turns the simulated desktop's state into the text lines the scenario runner prints.
 * snapshotLines picks sections by the requested What. A full snapshot gives displays, then
 * applications, then windows; the defaults request gives the user defaults alone. Each section
 * maps one desktop record to one line through the describe functions. describeValue recurses
 * through arrays and dictionaries, and every string, URL and dictionary key passes through
 * jsonQuoted, so quotes and line breaks in a value cannot split a printed line.
 */
#include "platform/sim/scenario/scenario_snapshot.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "platform/sim/peripherals/sim_user_defaults.h"
#include "platform/sim/scenario/json_object_reader.h"
#include "platform/sim/scenario/scenario_names.h"

namespace lumora::platform::sim {
namespace {

std::string join(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  // The separator goes before every part but the first, so {"a", "b", "c"} with ", " gives "a, b,
  // c"; one part comes back unchanged and no parts give an empty string.
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : separator) + parts[i];
  return text;
}

std::string spacesText(const std::vector<SpaceID>& spaces) {
  // An empty list reads "no Space"; one Space takes the singular ("Space 3") and more take the
  // plural ("Spaces 1, 2").
  if (spaces.empty()) return "no Space";
  std::vector<std::string> names;
  for (SpaceID space : spaces) names.push_back(std::to_string(space));
  return (spaces.size() == 1 ? "Space " : "Spaces ") + join(names, ", ");
}

// The applications a reader follows: all but the system's agents (the Dock, Stage Manager,
// Notification Center), which stay out of the way.
std::vector<ProcessState> shownApplications(SimDesktop& desktop) {
  // An agent the desktop does not have is nullopt here, which never equals a process's pid, so it
  // filters nothing.
  const std::optional<Pid> agents[] = {desktop.dockPid(), desktop.windowManagerPid(), desktop.notificationCenterPid()};
  std::vector<ProcessState> shown;
  for (const RunningApplicationPtr& app : desktop.workspace().runningApplications()) {
    const auto process = desktop.process(app->processIdentifier());
    // Skips applications the desktop no longer knows or whose process has terminated, so a quit
    // app drops out of the snapshot.
    if (!process || process->terminated) continue;
    if (std::find(std::begin(agents), std::end(agents), process->pid) == std::end(agents)) shown.push_back(*process);
  }
  return shown;
}

std::vector<std::string> defaultsLines(SimDesktop& desktop) {
  SimUserDefaults& defaults = desktop.userDefaultsSim();
  std::vector<std::string> lines;
  for (const std::string& key : defaults.keys()) lines.push_back(key + ": " + describeValue(defaults.object(key)));
  // An empty defaults store still prints one line, so the section never comes out empty.
  if (lines.empty()) lines.emplace_back("(no keys)");
  return lines;
}

}  // namespace

std::string jsonQuoted(const std::string& text) {
  // Indent -1 keeps the text on one line, ensure_ascii false leaves valid non-ASCII characters
  // unescaped, and the replace handler keeps dump from throwing on bad bytes.
  return scenario::Json(text).dump(-1, ' ', false, scenario::Json::error_handler_t::replace);
}

std::string describeValue(const Value& value) {
  using Kind = Value::Kind;
  switch (value.kind()) {
    case Kind::absent:
      return "absent";
    case Kind::boolean:
      return *value.boolean() ? "bool true" : "bool false";
    case Kind::number: {
      const Number number = *value.number();
      // isIntegral picks between the exact int64 text and formatNumber's text for the rest.
      return number.isIntegral() ? "integer " + std::to_string(number.toInt64())
                                 : "double " + formatNumber(number.toDouble());
    }
    case Kind::string:
      return "string " + jsonQuoted(*value.string());
    case Kind::url:
      return "url " + jsonQuoted(value.url()->text);
    case Kind::data:
      // Data prints only its byte count, never its contents.
      return "data of " + std::to_string(value.data()->size()) + " bytes";
    case Kind::array: {
      std::vector<std::string> items;
      for (const Value& item : *value.array()) items.push_back(describeValue(item));
      return "array [" + join(items, ", ") + "]";
    }
    case Kind::dictionary: {
      std::vector<std::string> entries;
      // Keys are quoted like strings, and entries appear in the dictionary's iteration order.
      for (const auto& [key, item] : *value.dictionary()) entries.push_back(jsonQuoted(key) + ": " + describeValue(item));
      return "dictionary {" + join(entries, ", ") + "}";
    }
    // Accessibility values, elements and images print only their kind.
    case Kind::axValue:
      return "accessibility value";
    case Kind::element:
      return "element";
    case Kind::image:
      return "image";
  }
  // Reached only for a kind value outside the switch's cases.
  return "?";
}

std::string describeDisplay(SimDesktop& desktop, const DisplaySpec& display) {
  const SpaceID current = desktop.currentSpace(display.id);
  std::vector<std::string> spaces;
  for (SpaceID space : desktop.spaces(display.id)) {
    // The display's current Space gets a star, so Spaces 1 and 2 with 1 current read "1*, 2".
    spaces.push_back(std::to_string(space) + (space == current ? "*" : ""));
  }
  return "display " + std::to_string(display.id) + " " + describe(display.frame) + " Spaces " + join(spaces, ", ");
}

std::string describeApplication(const ProcessState& process) {
  std::string line = "app " + std::to_string(process.pid) + " " + process.app.name + " (" +
                     process.app.bundleID + ") " + scenario::nameOf(scenario::policyNames(), process.app.policy);
  if (process.active) line += " active";
  if (process.hidden) line += " hidden";
  return line;
}

std::string describeWindow(const WindowState& window) {
  std::vector<std::string> states{window.isOnScreen ? "onscreen" : "offscreen"};
  if (window.spec.minimized) states.emplace_back("minimized");
  if (window.spec.fullScreen) states.emplace_back("fullScreen");
  if (window.spec.ghost) states.emplace_back("ghost");
  // A window left out of the windows list is marked bruteForceOnly.
  if (!window.spec.listedInWindows) states.emplace_back("bruteForceOnly");
  if (window.isMain) states.emplace_back("main");
  return "window " + std::to_string(window.number) + " of " + std::to_string(window.owner) + " \"" +
         window.spec.title + "\" " + describe(window.spec.frame) + " " +
         spacesText(window.spec.spaces.value_or(std::vector<SpaceID>{})) + ": " + join(states, ", ");
}

std::vector<std::string> snapshotLines(SimDesktop& desktop, scenario::Print::What what) {
  using What = scenario::Print::What;
  std::vector<std::string> lines;
  // A full snapshot emits displays, applications and windows in that order; a single-section
  // request emits only its own.
  if (what == What::snapshot || what == What::displays) {
    for (const DisplaySpec& display : desktop.displays()) lines.push_back(describeDisplay(desktop, display));
  }
  if (what == What::snapshot || what == What::applications) {
    for (const ProcessState& process : shownApplications(desktop)) lines.push_back(describeApplication(process));
  }
  if (what == What::snapshot || what == What::windows) {
    for (const WindowState& window : desktop.windows()) lines.push_back(describeWindow(window));
  }
  // Defaults are only printed on their own, so this assignment replaces a list that is still empty
  // at this point.
  if (what == What::defaults) lines = defaultsLines(desktop);
  return lines;
}

}  // namespace lumora::platform::sim
