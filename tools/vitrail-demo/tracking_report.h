#pragma once

#include <functional>
#include <string>

#include "engine/facade/vitrail.h"
#include "runtime/subscription.h"
#include "tools/vitrail-demo/demo_time.h"

namespace vitrail::demo {

// Runs the engine as the application does — the shared facade, tracking from the start — and tells what
// it publishes while a scenario plays or a live session goes on: every window event with its time,
// and the engine's notable log lines (or all of them).
class TrackingReport {
 public:
  using Output = std::function<void(const std::string&)>;
  // Which of the engine's log lines are printed: the notable ones (every entry above DEBUG and the
  // debug lines a newcomer learns from), or every one.
  enum class EngineLog { notable, all };

  TrackingReport(DemoTime time, Output out, EngineLog engineLog);
  ~TrackingReport();
  TrackingReport(const TrackingReport&) = delete;
  TrackingReport& operator=(const TrackingReport&) = delete;

  // Starts tracking and lets the first full scan finish.
  void begin();
  // Lets the debounced work of the last steps run for `settle`, then lists what the engine holds per
  // application, with Dock badges.
  void summarize(lumora::runtime::Duration settle);

 private:
  void print(const std::string& text) const;

  DemoTime time_;
  Output out_;
  Vitrail& engine_;
  lumora::runtime::Subscription events_;
};

}  // namespace vitrail::demo
