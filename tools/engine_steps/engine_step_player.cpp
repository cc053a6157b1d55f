/*
 * Turns the engine-level scenario steps into calls on the Vitrail facade and renders the facade's
 * state as text lines. `plays` sorts a step by which variant alternative it holds, and `play`
 * dispatches on the same three alternatives: it switches tracking or badge polling, or writes
 * `stateLines` through the output callback with two spaces of indent. Every other step gets
 * `kNeedsApplication`. `stateLines` gives four summary lines, then the `applicationLines` block of
 * each tracked application in pid order, where each window is one `describeRecord` line.
 */
#include "tools/engine_steps/engine_step_player.h"

#include <algorithm>
#include <variant>

#include "tools/engine_steps/record_text.h"

namespace vitrail::steps {
namespace {

namespace scenario = lumora::platform::sim::scenario;
using lumora::platform::RunningApplicationPtr;

// "Notes (501)".
std::string nameOf(const RunningApplicationPtr& application) {
  // A null pointer prints as "none", for example when nothing is frontmost.
  if (!application) return "none";
  // A missing localized name prints as "?", so an unnamed pid 501 reads "? (501)".
  return application->localizedName().value_or("?") + " (" + std::to_string(application->processIdentifier()) + ")";
}

// Joins with ", " and no trailing separator, e.g. "Notes (501), Mail (502)"; an empty list prints
// "none".
std::string namesOf(const std::vector<RunningApplicationPtr>& applications) {
  if (applications.empty()) return "none";
  std::string text;
  for (const auto& application : applications) text += (text.empty() ? "" : ", ") + nameOf(application);
  return text;
}

// The store keeps no order of its own; the print goes by pid.
std::vector<RunningApplicationPtr> byPid(std::vector<RunningApplicationPtr> applications) {
  // Sorts its by-value parameter in ascending pid order and returns it, so the order the facade
  // returned does not reach the print.
  std::sort(applications.begin(), applications.end(),
            [](const auto& a, const auto& b) { return a->processIdentifier() < b->processIdentifier(); });
  return applications;
}

std::string counted(std::size_t count, const std::string& one, const std::string& many) {
  // counted(1, "window", "windows") gives "1 window"; 0 and 2 take the plural, "0 windows", "2
  // windows".
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

EngineStepPlayer::EngineStepPlayer(Vitrail& engine, Output out) : engine_(engine), out_(std::move(out)) {}

// Must name the same three alternatives that `play` handles; a step accepted here but missing
// there would come back as `kNeedsApplication`.
bool EngineStepPlayer::plays(const scenario::ClientStep& step) {
  return std::holds_alternative<scenario::SetTracking>(step) || std::holds_alternative<scenario::SetBadgePolling>(step) ||
         std::holds_alternative<scenario::PrintEngine>(step);
}

std::optional<std::string> EngineStepPlayer::play(const scenario::ClientStep& step) {
  if (const auto* tracking = std::get_if<scenario::SetTracking>(&step)) {
    if (tracking->on) {
      engine_.beginTracking();
    } else {
      engine_.endTracking();
    }
  } else if (const auto* polling = std::get_if<scenario::SetBadgePolling>(&step)) {
    if (polling->on) {
      engine_.startBadgePolling();
    } else {
      engine_.stopBadgePolling();
    }
  } else if (std::holds_alternative<scenario::PrintEngine>(step)) {
    for (const std::string& line : stateLines()) out_("  " + line);
  } else {
    // Any other alternative is refused with this text; every handled step falls through to
    // nullopt.
    return kNeedsApplication;
  }
  return std::nullopt;
}

std::vector<std::string> EngineStepPlayer::stateLines() {
  // Sorted once so the "tracked:" summary and the per-application blocks below follow the same pid
  // order; the launching list is printed in the facade's own order.
  const std::vector<RunningApplicationPtr> tracked = byPid(engine_.trackedApplications());
  std::vector<std::string> lines{
      std::string("tracking ") + (engine_.tracker().isTracking() ? "on" : "off") + ", badge polling " +
          (engine_.isBadgePolling() ? "on" : "off"),
      "frontmost: " + nameOf(engine_.frontmostApplication()),
      "tracked: " + namesOf(tracked),
      "launching: " + namesOf(engine_.launchingApplications())};
  for (const auto& application : tracked) {
    for (std::string& line : applicationLines(application)) lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> EngineStepPlayer::applicationLines(const RunningApplicationPtr& application) {
  // The state object holds the version counters printed below, so two prints of the same
  // application can be compared.
  const std::shared_ptr<AppWindowState> state = engine_.windowState(application);
  std::string heading = nameOf(application) + ": window version " + std::to_string(state->windowVersion()) +
                        ", badge version " + std::to_string(state->badgeVersion()) + ", " +
                        counted(state->count(), "window", "windows") + ", " +
                        std::to_string(state->visibleCount()) + " visible";
  if (state->allMinimized()) heading += ", all minimized";
  if (state->allHidden()) heading += ", all hidden";
  // A label with a count prints as `badge "3" (count 3)`; a label without one prints `(no count)`;
  // no label prints "no badge".
  if (const auto badge = state->badgeLabel()) {
    const auto count = state->badgeCount();
    heading += ", badge \"" + *badge + "\" (" + (count ? "count " + std::to_string(*count) : "no count") + ")";
  } else {
    heading += ", no badge";
  }
  std::vector<std::string> lines{heading};
  // Each window line is indented two spaces deeper than the heading, and the caller adds two more
  // to both.
  for (const CapturedWindow& window : state->windows()) lines.push_back("  " + describeRecord(window));
  return lines;
}

}  // namespace vitrail::steps
