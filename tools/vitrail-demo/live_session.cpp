/*
 * Runs the engine against a real X display. It connects, builds an X11 platform with in-memory
 * settings stores, and checks for an EWMH window manager. It then prints discovery and tracks in
 * real time until a deadline, a signal or a lost connection, and prints a summary unless the
 * connection was lost. Every way of stopping goes through one lambda that sets a flag and asks the
 * production runtime's main loop to quit. The signal thread, the connection-lost callback and the
 * tracking loop all share that lambda and flag.
 */
#include "tools/vitrail-demo/live_session.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/facade/vitrail.h"
#include "platform/sim/peripherals/sim_login_items.h"
#include "platform/sim/peripherals/sim_user_defaults.h"
#include "platform/x11/x11_platform.h"
#include "platform/x11/x11_session.h"
#include "runtime/production_runtime.h"
#include "tools/vitrail-demo/discovery_report.h"

namespace vitrail::demo {
namespace {

namespace rt = lumora::runtime;
namespace x11 = lumora::platform::x11;

// SIGINT and SIGTERM end the session in order: they are blocked before any thread starts and taken
// by one waiting thread, which asks the main loop to stop.
class StopSignals {
 public:
  // The mask is set on the calling thread, and threads created later inherit it. SIGINT and
  // SIGTERM therefore stay pending until the sigwait in onSignal takes them.
  StopSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, &previous_);
  }
  // A thread still blocked in sigwait is released by sending it SIGTERM here. finished_ is set
  // first, so that this wake-up does not call stop.
  ~StopSignals() {
    if (thread_.joinable()) {
      finished_ = true;
      pthread_kill(thread_.native_handle(), SIGTERM);
      thread_.join();
    }
    // The old mask is restored only after the thread has been joined.
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Call at most once: assigning to a joinable thread_ would call std::terminate. The thread takes
  // one signal and then ends.
  void onSignal(std::function<void()> stop) {
    thread_ = std::thread([this, stop = std::move(stop)] {
      int signal = 0;
      sigwait(&set_, &signal);
      if (!finished_) stop();
    });
  }

 private:
  sigset_t set_{};
  sigset_t previous_{};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace

int runLiveSession(const LiveOptions& options, const std::function<void(const std::string&)>& out,
                   const std::function<void(const std::string&)>& err) {
  // Constructed first, before the runtime and the X session, so that threads they start inherit
  // the blocked mask.
  StopSignals signals;
  rt::ProductionRuntime runtime;
  rt::ScopedRuntime scopedRuntime(runtime);
  std::atomic<bool> stopping{false};
  std::atomic<bool> lost{false};
  // Setting stopping as well as quitting lets the tracking loop end even when the quit lands
  // between two runs of the main loop.
  const auto stop = [&] {
    stopping = true;
    runtime.quitMainLoop();
  };

  std::shared_ptr<x11::X11Session> session;
  try {
    x11::X11Session::Options connection;
    connection.display = options.display;
    // A lost connection sets lost, which skips the final summary and makes the exit status 1.
    connection.connectionLost = [&](const std::string& display) {
      lost = true;
      err("vitrail-demo: the X server of display " + display + " went away; stopping.");
      stop();
    };
    session = x11::X11Session::connect(std::move(connection));
  } catch (const x11::XConnectionError& e) {
    err(std::string("vitrail-demo: ") + e.what());
    return 1;
  }
  // The engine keeps no settings and never launches at login: the demo gives it stores in memory.
  x11::X11Platform platform(session, {std::make_unique<lumora::platform::sim::SimUserDefaults>(),
                                      std::make_unique<lumora::platform::sim::SimLoginItems>(), {}, {},
                                      [&](const std::string& line) { err("vitrail-demo: " + line); }});
  lumora::platform::ScopedPlatform scopedPlatform(platform);
  // The signal thread starts only once the platform is in scope. A Ctrl-C pressed earlier stays
  // pending and is taken as soon as the thread starts.
  signals.onSignal(stop);

  const auto [windowManager, present] = session->store().read(
      [](const x11::DesktopModel& m) { return std::pair{m.windowManagerName, m.windowManagerPresent}; });
  if (!present) {
    err("vitrail-demo: display " + session->connection().displayName() +
        " has no EWMH window manager (openbox, xfwm4, kwin_x11, marco, muffin…); without one there are no windows to "
        "track.");
    return 1;
  }
  const auto started = std::chrono::steady_clock::now();
  // now counts real seconds from started, and pass turns the main loop for the given duration.
  // Discovery's 0.1 s steps are therefore real time here.
  DemoTime time{[started] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); },
                [&](rt::Duration d) { runtime.runMainLoopFor(d); }};

  out("== the X session on display " + session->connection().displayName() + ", window manager " +
      (windowManager.empty() ? std::string("(unnamed)") : windowManager));
  out("== what the engine discovers on the desktop as it starts");
  reportDiscovery(time, out);
  out("== what the engine publishes while it tracks" +
      std::string(options.seconds ? " (for " + lumora::platform::formatNumber(*options.seconds) + " s)" : " (Ctrl-C stops)"));
  {
    TrackingReport tracking(time, out, options.engineLog);
    tracking.begin();
    // Without --seconds, end equals started and is never compared, because the loop condition
    // short-circuits on !options.seconds.
    const auto end = started + std::chrono::duration<double>(options.seconds.value_or(0));
    while (!stopping && (!options.seconds || std::chrono::steady_clock::now() < end)) {
      // Each run lasts at most one second, so the stopping flag is seen within a second. With 2.5
      // s left, the runs last 1, 1 and then 0.5 s.
      const auto left = options.seconds ? std::chrono::duration_cast<rt::Duration>(end - std::chrono::steady_clock::now())
                                        : rt::Duration(std::chrono::seconds(1));
      runtime.runMainLoopFor(std::min<rt::Duration>(left, std::chrono::seconds(1)));
    }
    // After the display has gone, the summary is skipped; the tracking report's destructor still
    // runs at the closing brace.
    if (!lost) {
      out("== what the engine holds at the end");
      tracking.summarize(rt::seconds(0.5));
    }
  }
  // The reader reports to the runtime, whose work reaches the platform: both stop before the platform goes.
  session->stopReading();
  runtime.shutdown();
  return lost ? 1 : 0;
}

}  // namespace vitrail::demo
