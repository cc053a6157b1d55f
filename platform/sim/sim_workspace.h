#pragma once

#include <memory>

#include "platform/workspace.h"

namespace lumora::platform::sim {

class World;

// The workspace of the simulated desktop: running applications in launch order, the frontmost
// one, bundle identifiers of the bundles it knows (running or only installed), the URLs opened
// through it (recorded, see `SimDesktop::openedURLs`), and its notification center.
class SimWorkspace final : public Workspace {
 public:
  explicit SimWorkspace(std::shared_ptr<World> world) : world_(std::move(world)) {}

  std::vector<RunningApplicationPtr> runningApplications() override;
  RunningApplicationPtr frontmostApplication() override;
  RunningApplicationPtr runningApplication(Pid pid) override;
  std::optional<std::string> bundleIdentifierAtURL(const std::string& url) override;
  bool openURL(const std::string& url) override;
  NotificationCenter& notificationCenter() override;

 private:
  std::shared_ptr<World> world_;
};

}  // namespace lumora::platform::sim
