#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "engine/badges/dock_badge_store.h"
#include "engine/model/identifiers.h"
#include "runtime/executor.h"
#include "runtime/repeating_timer.h"
#include "runtime/spawn.h"
#include "runtime/task.h"

namespace vitrail {

// Keeps the Dock badge store current for the engine facade: single refreshes after process and
// window events, full refreshes when the Notification Center's banners change, an optional
// one-second poll, and the poll's restart once accessibility answers again after a wake.
//
// Every read of the Dock runs on the serial queue "com.vitrail.badge", one refresh at a time;
// results come back to the main thread, where the facade's callbacks run. Made, used and
// destroyed on the main thread; its queued work and timers hold it weakly.
class BadgePoller : public std::enable_shared_from_this<BadgePoller> {
 public:
  static constexpr const char* kQueueLabel = "com.vitrail.badge";
  static constexpr lumora::runtime::Duration kPollInterval = lumora::runtime::seconds(1.0);
  static constexpr lumora::runtime::Duration kFirstCanaryPause = lumora::runtime::seconds(1.0);
  static constexpr lumora::runtime::Duration kCanaryBudget = lumora::runtime::seconds(15);

  // What the facade tells the poller and what it learns from it; all called on the main thread.
  struct Client {
    // The processes of the tracked applications, in order.
    std::function<std::vector<Pid>()> trackedPIDs;
    // The processes that have a per-application state object.
    std::function<std::vector<Pid>()> statePIDs;
    // The badge of the process changed: bump its state.
    std::function<void(Pid)> badgeChanged;
  };

  static std::shared_ptr<BadgePoller> create(std::shared_ptr<DockBadgeStore> store, Client client);
  ~BadgePoller();
  BadgePoller(const BadgePoller&) = delete;
  BadgePoller& operator=(const BadgePoller&) = delete;

  DockBadgeStore& store() { return *store_; }

  // Refreshes one process's badge on the badge queue; a change is logged ("Badge changed") and
  // reported through the client on the main thread.
  void refreshBadge(Pid pid);
  // Refreshes the badges of every tracked process and every process with a state.
  void refreshAllBadges();

  // Polls once a second from now on, restarting a poll already running.
  void startPolling();
  // Ends the poll and a pending post-wake restart; logs only when a poll was running.
  void stopPolling();
  bool isPolling() const;
  // A poll is on the badge queue.
  bool isRefreshInFlight() const;
  // The system woke: with polling running, stop it and restart it once accessibility answers
  // (or after the canary's budget). Without polling, nothing.
  void handleWake();

 private:
  BadgePoller(std::shared_ptr<DockBadgeStore> store, Client client);

  // A poll also logs what changed and ends the in-flight state; a full refresh only reports.
  enum class RefreshKind { full, poll };

  void poll();
  // Refreshes the processes on the badge queue and reports each change on the main thread.
  void refreshAllOnQueue(std::vector<Pid> pids, RefreshKind kind);
  // Waits until accessibility answers (or the canary's budget is spent), refreshes the tracked
  // processes' badges against a freshly walked Dock and starts polling again. Ends at its next
  // step once cancelled.
  static lumora::runtime::Task<void> restartAfterCanary(std::weak_ptr<BadgePoller> weak);

  std::shared_ptr<DockBadgeStore> store_;
  Client client_;
  lumora::runtime::MainExecutor& main_;
  std::shared_ptr<lumora::runtime::SerialQueue> badgeQueue_;
  std::optional<lumora::runtime::RepeatingTimer> badgePollTimer_;
  bool badgeRefreshInFlight_ = false;
  lumora::runtime::TaskHandle<void> wakeCooldownWork_;
};

}  // namespace vitrail
