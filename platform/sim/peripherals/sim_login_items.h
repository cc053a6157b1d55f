#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/preferences.h"

namespace lumora::platform::sim {

// The login-item service. A registration makes the item enabled, an unregistration removes it;
// either can be told to fail, in which case the failure text comes back and nothing changes.
class SimLoginItems final : public LoginItems {
 public:
  enum class Call { registerItem, unregisterItem };

  LoginItemStatus status() override;
  std::optional<std::string> registerItem() override;
  std::optional<std::string> unregisterItem() override;

  void setStatus(LoginItemStatus status);
  // While set, every registration (unregistration) fails with this text.
  void setRegisterFailure(std::optional<std::string> message);
  void setUnregisterFailure(std::optional<std::string> message);
  // Registrations and unregistrations in the order they were asked for, failed ones included.
  std::vector<Call> calls();

 private:
  std::optional<std::string> perform(Call call, const std::optional<std::string>& failure, LoginItemStatus result);

  std::mutex mutex_;
  LoginItemStatus status_ = LoginItemStatus::notRegistered;
  std::optional<std::string> registerFailure_;
  std::optional<std::string> unregisterFailure_;
  std::vector<Call> calls_;
};

}  // namespace lumora::platform::sim
