#pragma once

#include <functional>
#include <optional>
#include <string>

#include "tools/vitrail-demo/tracking_report.h"

namespace vitrail::demo {

struct LiveOptions {
  std::string display;  // empty: $DISPLAY
  std::optional<double> seconds;  // none: until interrupted
  TrackingReport::EngineLog engineLog = TrackingReport::EngineLog::notable;
};

// Runs the engine on the running X session: prints what it discovers there, then every window event
// it publishes until the time is up or the program is interrupted (SIGINT, SIGTERM), then what it
// holds. A display that cannot be used, or one that goes away, is told in one line on `err`; the
// exit status is then 1.
int runLiveSession(const LiveOptions& options, const std::function<void(const std::string&)>& out,
                   const std::function<void(const std::string&)>& err);

}  // namespace vitrail::demo
