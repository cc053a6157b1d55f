/*
 * Implements a running-application handle that looks its process up in the simulated world on
 * every call and keeps nothing else but the pid. Queries go through readProcess, which returns a
 * caller-given fallback when the world is gone or has no record for the pid. Actions go through
 * act, which runs an edit transaction on the process found by liveProcess and answers false when
 * the world is gone or there is no such process. Each query therefore reflects the world at the
 * moment it is asked.
 */
#include "platform/sim/sim_running_application.h"

#include "platform/sim/world.h"
#include "runtime/runtime.h"

namespace lumora::platform::sim {
namespace {

// Empty fields read as absent, so an application with no bundle id reports nullopt rather than "".
std::optional<std::string> nonEmpty(const std::string& s) {
  return s.empty() ? std::nullopt : std::optional<std::string>(s);
}

}  // namespace

template <class T, class F>
T SimRunningApplication::readProcess(T fallback, F&& f) const {
  // The world is held weakly; once it is destroyed every query answers its fallback.
  auto world = world_.lock();
  if (!world) return fallback;
  return world->read([&](const WorldState& s) -> T {
    // Reads use findProcess while act uses liveProcess, so a query and an action can find
    // different records for the same pid.
    const ProcessRecord* p = s.findProcess(pid_);
    return p != nullptr ? f(*p) : fallback;
  });
}

template <class F>
bool SimRunningApplication::act(F&& f) {
  auto world = world_.lock();
  if (!world) return false;
  // The transaction's result is the lambda's bool, so act answers whatever the action reports.
  return world->edit([&](Transaction& tx) {
    ProcessRecord* p = tx.state().liveProcess(pid_);
    return p != nullptr && f(tx, *p);
  });
}

std::optional<std::string> SimRunningApplication::bundleIdentifier() const {
  return readProcess<std::optional<std::string>>(std::nullopt, [](const auto& p) { return nonEmpty(p.app.bundleID); });
}
std::optional<std::string> SimRunningApplication::localizedName() const {
  return readProcess<std::optional<std::string>>(std::nullopt, [](const auto& p) { return nonEmpty(p.app.name); });
}
std::optional<std::string> SimRunningApplication::bundleURL() const {
  return readProcess<std::optional<std::string>>(std::nullopt, [](const auto& p) { return nonEmpty(p.app.bundleURL); });
}
Image SimRunningApplication::icon() const {
  return readProcess<Image>(nullptr, [](const auto& p) { return p.app.icon; });
}
ActivationPolicy SimRunningApplication::activationPolicy() const {
  return readProcess(ActivationPolicy::prohibited, [](const auto& p) { return p.app.policy; });
}
bool SimRunningApplication::isActive() const {
  // A record flagged both active and terminated still reads as inactive.
  return readProcess(false, [](const auto& p) { return p.active && !p.terminated; });
}
bool SimRunningApplication::isHidden() const {
  return readProcess(false, [](const auto& p) { return p.hidden; });
}
bool SimRunningApplication::isTerminated() const {
  // The fallback is true, so a handle whose world or record is gone reads as terminated.
  return readProcess(true, [](const auto& p) { return p.terminated; });
}
bool SimRunningApplication::isFinishedLaunching() const {
  return readProcess(false, [](const auto& p) { return p.app.finishedLaunching; });
}

bool SimRunningApplication::activate(std::uint32_t options) {
  return act([&](Transaction& tx, ProcessRecord& p) {
    // A prohibited application refuses activation and answers false without any change to the
    // world.
    if (p.app.policy == ActivationPolicy::prohibited) return false;
    tx.activate(p.pid, options);
    return true;
  });
}

bool SimRunningApplication::hide() {
  return act([](Transaction& tx, ProcessRecord& p) {
    tx.hide(p.pid);
    return true;
  });
}

bool SimRunningApplication::unhide() {
  return act([](Transaction& tx, ProcessRecord& p) {
    tx.unhide(p.pid);
    return true;
  });
}

bool SimRunningApplication::terminate() {
  return act([](Transaction& tx, ProcessRecord& p) {
    // The hung case answers true without calling tx.terminate, so the caller cannot tell from the
    // result that the process is still running.
    if (tx.state().isHung(p)) return true;  // asked, never answered
    tx.terminate(p.pid);
    return true;
  });
}

bool SimRunningApplication::forceTerminate() {
  // There is no hung check here, so a hung process is terminated like any other.
  return act([](Transaction& tx, ProcessRecord& p) {
    tx.terminate(p.pid);
    return true;
  });
}

}  // namespace lumora::platform::sim
