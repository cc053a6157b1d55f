/*
 * Runs window discovery for each regular application with one shared fresh repository, and prints
 * a heading, the engine's log lines indented under it, and then the accepted windows. Each
 * discovery runs as a task on the runtime's pool and is driven to completion by stepping DemoTime.
 * While it runs, an EngineLines object routes logger output into the same stream.
 */
#include "tools/vitrail-demo/discovery_report.h"

#include <memory>
#include <vector>

#include "engine/discovery/window_discovery.h"
#include "engine/logging/logger.h"
#include "platform/geometry.h"
#include "platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/spawn.h"
#include "tools/engine_steps/record_text.h"

namespace vitrail::demo {
namespace {

namespace rt = lumora::runtime;
namespace pf = lumora::platform;

// Discovery reasons about windows in debug lines; the demo shows them indented under the application.
class EngineLines {
 public:
  // The handler captures `out` by reference, so the caller's function must outlive this object.
  // The destructor clears the handler before the object goes away.
  explicit EngineLines(const std::function<void(const std::string&)>& out) {
    Logger::setLogHandler([&out](Logger::Level level, std::string_view message, std::optional<std::string_view> details) {
      out("    " + Logger::entryText(Logger::label(level), message, details));
    });
    Logger::setEnabled(true);
  }
  // Undoes the constructor in reverse order: logging goes off first, then the handler is cleared.
  ~EngineLines() {
    Logger::setEnabled(false);
    Logger::setLogHandler({});
  }
  EngineLines(const EngineLines&) = delete;
  EngineLines& operator=(const EngineLines&) = delete;
};

}  // namespace

void reportDiscovery(const DemoTime& time, const std::function<void(const std::string&)>& out) {
  WindowDiscovery discovery{std::make_shared<WindowRepository>(), ScreenshotService{}, WindowEnumerator{}};
  for (const auto& app : pf::current().workspace().runningApplications()) {
    // Applications with any other activation policy get no heading and no discovery.
    if (app->activationPolicy() != pf::ActivationPolicy::regular) continue;
    out("  discovery of " + app->localizedName().value_or("?") + " (" + std::to_string(app->processIdentifier()) + ")");
    std::vector<CapturedWindow> found;
    {
      // Scoped so that logger routing ends before the accepted windows are printed.
      EngineLines lines(out);
      // `found` is written inside the coroutine and read only after the handle reports it
      // finished.
      auto discover = rt::asTask([&]() -> rt::Task<void> { found = co_await discovery.discoverWindows(app); });
      // Each 0.1 s pass lets the task run. A discovery that takes 1.3 s therefore costs about 13
      // passes.
      auto handle = rt::spawn(rt::current().pool(), std::move(discover));
      // Discovery is bounded by its own time limits; step virtual time until it has finished.
      while (!handle.isFinished()) time.pass(rt::seconds(0.1));
    }
    out("    accepted " + std::to_string(found.size()) + (found.size() == 1 ? " window" : " windows"));
    for (const auto& window : found) out("    " + steps::describeRecord(window));
  }
}

}  // namespace vitrail::demo
