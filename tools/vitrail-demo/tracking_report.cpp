/*
 * Reports what the shared engine publishes. The constructor routes the engine's log lines and
 * window events through print, which prefixes each line with the current DemoTime in seconds.
 * begin turns on logging and tracking and lets one second pass. summarize lets the settle time
 * pass and then lists each tracked application's windows. The destructor ends tracking, runs the
 * remaining work with a zero pass and unhooks the log handler.
 */
#include "tools/vitrail-demo/tracking_report.h"

#include <cstdio>

#include "engine/facade/app_window_state.h"
#include "engine/logging/logger.h"
#include "platform/platform.h"
#include "tools/engine_steps/record_text.h"

namespace vitrail::demo {
namespace {

namespace rt = lumora::runtime;

// Each kind reads its own payload with as<>. The padding lines the descriptions up in a column
// after the event name.
std::string describeEvent(const WindowEvent& event) {
  switch (event.kind()) {
    case WindowEvent::Kind::windowAppeared:
      return "windowAppeared   " + steps::describeRecord(event.as<WindowEvent::WindowAppeared>()->window);
    case WindowEvent::Kind::windowDisappeared:
      return "windowDisappeared window " + std::to_string(event.as<WindowEvent::WindowDisappeared>()->windowID);
    case WindowEvent::Kind::windowChanged:
      return "windowChanged    " + steps::describeRecord(event.as<WindowEvent::WindowChanged>()->window);
    case WindowEvent::Kind::previewCaptured:
      return "previewCaptured  window " + std::to_string(event.as<WindowEvent::PreviewCaptured>()->windowID);
    case WindowEvent::Kind::notificationBannerChanged:
      return "notificationBannerChanged";
  }
  // Reached only for a kind value the switch does not name.
  return "?";
}

// The debug lines worth a newcomer's attention; the others reason about single elements.
bool isNotable(std::string_view label, std::string_view message) {
  // Any label other than DEBUG is notable. A DEBUG line counts only when its message starts with
  // one of these prefixes, as "New windows discovered" does.
  if (label != "DEBUG") return true;
  for (const std::string_view prefix : {"Badge changed", "Badge full refresh", "New windows discovered",
                                        "Destroy burst tapering", "Suppressing AX event", "AX canary failed"}) {
    if (message.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace

TrackingReport::TrackingReport(DemoTime time, Output out, EngineLog engineLog)
    : time_(std::move(time)), out_(std::move(out)), engine_(Vitrail::shared()) {
  // The lambda captures this, so the handler must be cleared before the report goes away; the
  // destructor does that.
  engine_.setLogHandler([this, engineLog](std::string_view label, std::string_view message,
                                          std::optional<std::string_view> details) {
    if (engineLog == EngineLog::notable && !isNotable(label, message)) return;
    print(Logger::entryText(label, message, details));
  });
  // events_ keeps the subscription alive for the report's lifetime.
  events_ = engine_.events().subscribe([this](const WindowEvent& event) { print(describeEvent(event)); });
}

TrackingReport::~TrackingReport() {
  engine_.endTracking();
  // A zero pass runs the work queued by endTracking before logging and the handler are turned off.
  time_.pass(rt::Duration::zero());
  engine_.setLogging(false);
  engine_.setLogHandler({});
}

void TrackingReport::print(const std::string& text) const {
  char time[32];
  // %8.2f pads to eight characters, so 3.5 s prints as "    3.50".
  std::snprintf(time, sizeof time, "  %8.2f s  ", time_.now());
  out_(time + text);
}

void TrackingReport::begin() {
  engine_.setLogging(true);
  engine_.beginTracking();
  // One second is given for the first full scan.
  time_.pass(rt::seconds(1));
}

void TrackingReport::summarize(rt::Duration settle) {
  time_.pass(settle);
  for (const auto& application : engine_.trackedApplications()) {
    const auto state = engine_.windowState(application);
    std::string heading = "  " + application->localizedName().value_or("?") + " (" +
                          std::to_string(application->processIdentifier()) + ")";
    // The badge part is added only when the state has a label.
    if (const auto badge = state->badgeLabel()) heading += ", Dock badge \"" + *badge + "\"";
    out_(heading);
    // Window lines go straight to out_, without a time prefix.
    for (const auto& window : state->windows()) out_("    " + steps::describeRecord(window));
  }
}

}  // namespace vitrail::demo
