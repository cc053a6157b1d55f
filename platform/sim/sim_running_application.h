#pragma once

#include <memory>

#include "platform/workspace.h"

namespace lumora::platform::sim {

class World;

// A running application of the simulated workspace. It reads the world live by process id, so
// it reports termination and state changes made after it was handed out; once its process has
// ended (or the desktop is gone) the actions do nothing and answer false.
class SimRunningApplication final : public RunningApplication {
 public:
  SimRunningApplication(std::weak_ptr<World> world, Pid pid) : world_(std::move(world)), pid_(pid) {}

  Pid processIdentifier() const override { return pid_; }
  std::optional<std::string> bundleIdentifier() const override;
  std::optional<std::string> localizedName() const override;
  std::optional<std::string> bundleURL() const override;
  Image icon() const override;
  ActivationPolicy activationPolicy() const override;
  bool isActive() const override;
  bool isHidden() const override;
  bool isTerminated() const override;
  bool isFinishedLaunching() const override;

  bool activate(std::uint32_t options) override;
  bool hide() override;
  bool unhide() override;
  // A hung application does not answer the request to quit; forceTerminate always ends it.
  bool terminate() override;
  bool forceTerminate() override;

 private:
  template <class T, class F>
  T readProcess(T fallback, F&& f) const;
  template <class F>
  bool act(F&& f);

  std::weak_ptr<World> world_;
  Pid pid_;
};

}  // namespace lumora::platform::sim
