/*
 * Builds a live desktop for tests: starts an X session, connects the X11 backend to its display,
 * wraps that in an X11Platform with simulated user defaults and login items, installs the platform
 * for the scope, then creates the engine and records every window event it publishes. The runtime
 * is a member built before the constructor body runs, and tests make work happen only by running
 * its main loop in slices through runUntil. Events and backend reports are appended and copied out
 * under mutex_. The destructor tears everything down in roughly the reverse order.
 */
#include "tests/x11/live_desktop.h"

#include "platform/sim/peripherals/sim_login_items.h"
#include "platform/sim/peripherals/sim_user_defaults.h"
#include "runtime/spawn.h"

namespace lumora::tests {

LiveDesktop::LiveDesktop(platform::x11::testing::XSessionOptions options)
    : session_(platform::x11::testing::XSession::start(std::move(options))) {
  platform::x11::X11Session::Options connection;
  connection.display = session_->display();
  // lost_ is atomic, so connectionLost() reads it without taking mutex_.
  connection.connectionLost = [this](const std::string&) { lost_ = true; };
  backend_ = platform::x11::X11Session::connect(std::move(connection));
  // The two empty braces leave those peripherals default; the last callback keeps each line the
  // backend reports.
  platform_ = std::make_unique<platform::x11::X11Platform>(
      backend_, platform::x11::X11Platform::Peripherals{std::make_unique<platform::sim::SimUserDefaults>(),
                                                        std::make_unique<platform::sim::SimLoginItems>(),
                                                        {},
                                                        {},
                                                        [this](const std::string& line) {
                                                          std::lock_guard lock(mutex_);
                                                          reports_.push_back(line);
                                                        }});
  // The platform is installed for the scope before the engine exists and is uninstalled only after
  // the engine is gone.
  scopedPlatform_ = std::make_unique<platform::ScopedPlatform>(*platform_);
  engine_ = vitrail::Vitrail::create();
  // The subscription lives in subscription_ and is the first thing the destructor drops, so no
  // event is appended while the rest is being destroyed.
  subscription_ = engine_->events().subscribe([this](const vitrail::WindowEvent& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  });
}

LiveDesktop::~LiveDesktop() {
  subscription_ = {};
  // endTracking only runs when tracking was started, since a test may never call startTracking.
  if (engine_->tracker().isTracking()) engine_->endTracking();
  // The backend's reports go to the runtime, whose work reaches the platform: the reader stops, then
  // the runtime, then the platform goes.
  backend_->stopReading();
  runtime_->shutdown();
  engine_.reset();
  scopedPlatform_.reset();
  platform_.reset();
  backend_.reset();
}

// The condition is checked before each 20 ms slice of the main loop, so a condition already true
// returns at once without running the loop; a deadline of 10 s allows about 500 slices, and the
// last slice may run past the deadline by up to 20 ms.
bool LiveDesktop::runUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    runtime_->runMainLoopFor(std::chrono::milliseconds(20));
  }
  return true;
}

void LiveDesktop::startTracking() {
  engine_->beginTracking();
  // The first full scan ends with the tracker's "Full scan complete"; its windows are in the store.
  runUntil([&] { return !engine_->trackedApplications().empty(); }, std::chrono::seconds(10));
  runtime_->runMainLoopFor(std::chrono::milliseconds(200));
}

std::vector<vitrail::CapturedWindow> LiveDesktop::windows() {
  std::vector<vitrail::CapturedWindow> result;
  bool done = false;
  // allWindows is a coroutine, so it is wrapped in a task, spawned on the runtime's main executor
  // and driven by the main loop until it sets done; if that does not happen within runUntil's
  // default 10 s, result stays empty.
  auto read = runtime::asTask([&]() -> runtime::Task<void> {
    result = co_await engine_->allWindows();
    done = true;
  });
  auto handle = runtime::spawn(runtime_->main(), std::move(read));
  runUntil([&] { return done; });
  return result;
}

std::optional<vitrail::CapturedWindow> LiveDesktop::window(std::uint32_t id) {
  // Linear search over a fresh snapshot; nullopt when no window has that id.
  for (auto& w : windows()) {
    if (w.id() == id) return w;
  }
  return std::nullopt;
}

std::vector<vitrail::WindowEvent> LiveDesktop::events() {
  // Returns a copy so callers can iterate while new events keep arriving under the lock.
  std::lock_guard lock(mutex_);
  return events_;
}

void LiveDesktop::forgetEvents() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

std::vector<std::string> LiveDesktop::reports() {
  std::lock_guard lock(mutex_);
  return reports_;
}

}  // namespace lumora::tests
