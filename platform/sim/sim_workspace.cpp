/*
 * Answers workspace queries from the shared World. Calls that return RunningApplication objects go
 * through edit, because Transaction::application creates and caches one object per pid on first
 * use. The pure lookup goes through read. openURL only records the URL in the world state.
 */
#include "platform/sim/sim_workspace.h"

#include "platform/sim/world.h"

namespace lumora::platform::sim {

std::vector<RunningApplicationPtr> SimWorkspace::runningApplications() {
  return world_->edit([](Transaction& tx) {
    std::vector<RunningApplicationPtr> result;
    for (Pid pid : tx.state().launchOrder) {
      // launchOrder keeps terminated pids, and liveProcess drops them. The own process is never
      // appended to launchOrder, so it is never returned here.
      if (tx.state().liveProcess(pid) != nullptr) result.push_back(tx.application(pid));
    }
    return result;
  });
}

RunningApplicationPtr SimWorkspace::frontmostApplication() {
  return world_->edit([](Transaction& tx) -> RunningApplicationPtr {
    auto active = tx.state().activePid();
    return active ? tx.application(*active) : nullptr;
  });
}

RunningApplicationPtr SimWorkspace::runningApplication(Pid pid) {
  return world_->edit([&](Transaction& tx) -> RunningApplicationPtr {
    return tx.state().liveProcess(pid) != nullptr ? tx.application(pid) : nullptr;
  });
}

std::optional<std::string> SimWorkspace::bundleIdentifierAtURL(const std::string& url) {
  return world_->read([&](const WorldState& s) -> std::optional<std::string> {
    // launch records every app that has a bundle ID in installed, so running apps match here as
    // well as apps that are only installed.
    for (const auto& [bundleID, app] : s.installed) {
      if (app.bundleURL == url) return bundleID;
    }
    return std::nullopt;
  });
}

bool SimWorkspace::openURL(const std::string& url) {
  // An empty URL is refused and nothing is recorded.
  if (url.empty()) return false;
  world_->edit([&](Transaction& tx) { tx.state().openedURLs.push_back(url); });
  return true;
}

NotificationCenter& SimWorkspace::notificationCenter() { return world_->workspaceCenter(); }

}  // namespace lumora::platform::sim
