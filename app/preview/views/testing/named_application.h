#pragma once

#include <optional>
#include <string>

#include "platform/workspace.h"

namespace lumora::app::testing {

// A running application that is only a name and an icon (either may be missing), for views that
// show an application without acting on it.
class NamedApplication final : public platform::RunningApplication {
 public:
  NamedApplication(std::optional<std::string> name, platform::Image icon)
      : name_(std::move(name)), icon_(std::move(icon)) {}

  platform::Pid processIdentifier() const override { return 4242; }
  std::optional<std::string> bundleIdentifier() const override { return std::nullopt; }
  std::optional<std::string> localizedName() const override { return name_; }
  std::optional<std::string> bundleURL() const override { return std::nullopt; }
  platform::Image icon() const override { return icon_; }
  platform::ActivationPolicy activationPolicy() const override { return platform::ActivationPolicy::regular; }
  bool isActive() const override { return false; }
  bool isHidden() const override { return false; }
  bool isTerminated() const override { return false; }
  bool isFinishedLaunching() const override { return true; }
  bool activate(std::uint32_t) override { return false; }
  bool hide() override { return false; }
  bool unhide() override { return false; }
  bool terminate() override { return false; }
  bool forceTerminate() override { return false; }

 private:
  std::optional<std::string> name_;
  platform::Image icon_;
};

}  // namespace lumora::app::testing
