/*
 * Hands lists of process ids from main-thread entry points to a serial badge queue, where the
 * shared store reads the Dock. Each change comes back as a posted main-thread call to the client.
 * Every posted closure and timer holds the poller weakly and carries its own store pointer, so
 * work still queued after the poller is released ends without touching it. A poll sets an
 * in-flight flag that only its own reply clears. A wake stops the timer and spawns a pool task
 * that waits on the accessibility canary, rereads tracked badges and then restarts polling.
 */
#include "engine/badges/badge_poller.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "engine/accessibility/accessibility_canary.h"
#include "engine/logging/logger.h"
#include "runtime/run_on.h"
#include "runtime/runtime.h"
#include "runtime/task_context.h"

namespace vitrail {

namespace runtime = lumora::runtime;

namespace {

// The tracked processes in order, then those with a state that are not among them.
std::vector<Pid> joinPIDs(std::vector<Pid> tracked, const std::vector<Pid>& states) {
  // A state pid already present is skipped, so a pid repeated in states is added once. Example:
  // tracked [412] and states [412, 513] give [412, 513].
  for (Pid pid : states) {
    if (std::find(tracked.begin(), tracked.end(), pid) == tracked.end()) tracked.push_back(pid);
  }
  return tracked;
}

// "[412, 513]".
std::string formatPIDs(const std::set<Pid>& pids) {
  std::string text = "[";
  for (Pid pid : pids) {
    // Anything past the opening bracket means a number came before, so a separator goes first. An
    // empty set yields "[]", and numbers follow the set's ascending order.
    if (text.size() > 1) text += ", ";
    text += std::to_string(pid);
  }
  return text + "]";
}

void logCanaryPassed(runtime::Duration elapsed) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", runtime::toSeconds(elapsed));
  Logger::info(std::string("Badge polling: AX canary passed after ") + seconds + "s");
}

// Waits until accessibility answers or the pauses add up to the budget; either way polling may go
// on then. False when cancelled.
runtime::Task<bool> awaitCanary() {
  // The canary checks this to stop early once the running task is cancelled, which is how
  // stopPolling and the destructor end a pending restart.
  const std::function<bool()> notCancelled = [] { return !runtime::isCancelled(); };
  const std::function<void(runtime::Duration, runtime::Duration)> silently = [](runtime::Duration, runtime::Duration) {};
  const CanaryResult result = co_await awaitAccessibilityCanary(BadgePoller::kFirstCanaryPause,
                                                                BadgePoller::kCanaryBudget, notCancelled, silently);
  if (result.outcome == CanaryResult::Outcome::passed) logCanaryPassed(result.elapsed);
  // Any outcome but abandoned, including a spent budget, lets the restart go on.
  co_return result.outcome != CanaryResult::Outcome::abandoned;
}

}  // namespace

std::shared_ptr<BadgePoller> BadgePoller::create(std::shared_ptr<DockBadgeStore> store, Client client) {
  // The constructor is private, so std::make_shared cannot reach it; creating here also puts the
  // poller in a shared_ptr, which weak_from_this needs.
  return std::shared_ptr<BadgePoller>(new BadgePoller(std::move(store), std::move(client)));
}

BadgePoller::BadgePoller(std::shared_ptr<DockBadgeStore> store, Client client)
    : store_(std::move(store)),
      client_(std::move(client)),
      main_(runtime::current().main()),
      badgeQueue_(runtime::current().makeSerialQueue(kQueueLabel)) {}

BadgePoller::~BadgePoller() { wakeCooldownWork_.cancel(); }

void BadgePoller::refreshBadge(Pid pid) {
  // The queued work checks the poller without taking hold of it, so the poller is never released
  // off the main thread.
  badgeQueue_->post([weak = weak_from_this(), store = store_, &main = main_, pid] {
    if (weak.expired() || !store->refresh(pid)) return;
    Logger::debug("Badge changed", "pid=" + std::to_string(pid));
    main.post([weak, pid] {
      if (auto self = weak.lock()) self->client_.badgeChanged(pid);
    });
  });
}

void BadgePoller::refreshAllBadges() {
  std::vector<Pid> tracked = client_.trackedPIDs();
  const std::vector<Pid> states = client_.statePIDs();
  Logger::debug("Badge full refresh triggered",
                "tracked=" + std::to_string(tracked.size()) + ", states=" + std::to_string(states.size()));
  refreshAllOnQueue(joinPIDs(std::move(tracked), states), RefreshKind::full);
}

void BadgePoller::startPolling() {
  stopPolling();
  Logger::debug("Badge polling started");
  badgePollTimer_.emplace(main_, kPollInterval, [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->poll();
  });
}

void BadgePoller::stopPolling() {
  const bool hadTimer = badgePollTimer_.has_value();
  wakeCooldownWork_.cancel();
  wakeCooldownWork_ = {};
  // badgeRefreshInFlight_ is left alone: a poll already queued still clears it when its reply
  // reaches the main thread.
  badgePollTimer_.reset();
  if (hadTimer) Logger::debug("Badge polling stopped");
}

bool BadgePoller::isPolling() const { return badgePollTimer_.has_value(); }

bool BadgePoller::isRefreshInFlight() const { return badgeRefreshInFlight_; }

void BadgePoller::handleWake() {
  if (!badgePollTimer_) return;
  stopPolling();
  store_->invalidateCache();
  // The handle is kept so stopPolling or the destructor can cancel the task, which holds the
  // poller only weakly.
  wakeCooldownWork_ = runtime::spawn(runtime::current().pool(), restartAfterCanary(weak_from_this()));
}

void BadgePoller::poll() {
  // Set here and cleared only by this poll's reply on the main thread, so ticks that come due
  // while the queue is busy are skipped.
  if (badgeRefreshInFlight_) {
    Logger::debug("Badge poll skipped, refresh in flight");
    return;
  }
  badgeRefreshInFlight_ = true;
  refreshAllOnQueue(joinPIDs(client_.trackedPIDs(), client_.statePIDs()), RefreshKind::poll);
}

void BadgePoller::refreshAllOnQueue(std::vector<Pid> pids, RefreshKind kind) {
  badgeQueue_->post([weak = weak_from_this(), store = store_, &main = main_, pids = std::move(pids), kind] {
    if (weak.expired()) return;
    std::set<Pid> changed = store->refreshAll(pids);
    if (kind == RefreshKind::poll && !changed.empty()) {
      Logger::debug("Badge poll found changes", "pids=" + formatPIDs(changed));
    }
    main.post([weak, changed = std::move(changed), kind] {
      auto self = weak.lock();
      if (!self) return;
      // Only a poll set the flag, so only a poll clears it; changes are reported in ascending pid
      // order.
      if (kind == RefreshKind::poll) self->badgeRefreshInFlight_ = false;
      for (Pid pid : changed) self->client_.badgeChanged(pid);
    });
  });
}

runtime::Task<void> BadgePoller::restartAfterCanary(std::weak_ptr<BadgePoller> weak) {
  const bool canaryAnswered = co_await awaitCanary();
  if (!canaryAnswered) co_return;

  struct Refresh {
    std::vector<Pid> pids;
    std::shared_ptr<runtime::SerialQueue> queue;
    std::shared_ptr<DockBadgeStore> store;
  };
  // Runs on the main thread, where client_ may be called, and copies the queue and store pointers
  // so later steps need not lock the poller.
  auto takeTracked = [weak]() -> std::optional<Refresh> {
    auto self = weak.lock();
    if (!self) return std::nullopt;
    return Refresh{self->client_.trackedPIDs(), self->badgeQueue_, self->store_};
  };
  runtime::MainExecutor& main = runtime::current().main();
  std::optional<std::optional<Refresh>> taken = co_await runtime::runOn(main, takeTracked);
  // An empty outer value ends the task, as does an empty inner one when the poller was gone.
  if (!taken || !*taken) co_return;

  Refresh refresh = std::move(**taken);
  // The Dock may have rearranged itself while the system slept.
  auto refreshTracked = [store = refresh.store, pids = std::move(refresh.pids)] {
    store->invalidateCache();
    // The changed set is dropped, so badges read here update the store without any client report.
    store->refreshAll(pids);
  };
  const auto refreshed = co_await runtime::runOn(*refresh.queue, refreshTracked);
  if (!refreshed) co_return;

  auto restart = [weak] {
    // startPolling first cancels and clears wakeCooldownWork_, the handle of this very task, so
    // this must stay its last step.
    if (auto self = weak.lock()) self->startPolling();
  };
  co_await runtime::runOn(main, restart);
}

}  // namespace vitrail
