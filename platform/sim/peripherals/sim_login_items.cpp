/*
 * Records every register and unregister request. Unless a failure text is set for that request, it
 * moves the status to enabled or not registered. All state sits behind one mutex.
 */
#include "platform/sim/peripherals/sim_login_items.h"

namespace lumora::platform::sim {

LoginItemStatus SimLoginItems::status() {
  std::lock_guard lock(mutex_);
  return status_;
}

std::optional<std::string> SimLoginItems::registerItem() {
  std::lock_guard lock(mutex_);
  return perform(Call::registerItem, registerFailure_, LoginItemStatus::enabled);
}

std::optional<std::string> SimLoginItems::unregisterItem() {
  std::lock_guard lock(mutex_);
  return perform(Call::unregisterItem, unregisterFailure_, LoginItemStatus::notRegistered);
}

std::optional<std::string> SimLoginItems::perform(Call call, const std::optional<std::string>& failure,
                                                  LoginItemStatus result) {
  // The public entry points call this with mutex_ already held. Each call is logged before the
  // failure check, so failed attempts also appear in calls(), and status_ changes only on success.
  calls_.push_back(call);
  if (failure) return failure;
  status_ = result;
  return std::nullopt;
}

void SimLoginItems::setStatus(LoginItemStatus status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

void SimLoginItems::setRegisterFailure(std::optional<std::string> message) {
  std::lock_guard lock(mutex_);
  registerFailure_ = std::move(message);
}

void SimLoginItems::setUnregisterFailure(std::optional<std::string> message) {
  std::lock_guard lock(mutex_);
  unregisterFailure_ = std::move(message);
}

std::vector<SimLoginItems::Call> SimLoginItems::calls() {
  std::lock_guard lock(mutex_);
  return calls_;
}

}  // namespace lumora::platform::sim
