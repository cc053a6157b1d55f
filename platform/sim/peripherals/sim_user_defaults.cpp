/*
 * Keeps user defaults in an ordered map behind one mutex. Every read and write takes the lock. An
 * absent value is never kept, whether it arrives in the seed or through set.
 */
#include "platform/sim/peripherals/sim_user_defaults.h"

namespace lumora::platform::sim {

SimUserDefaults::SimUserDefaults(std::map<std::string, Value> seed) : values_(std::move(seed)) {
  // Seeds may name absent values. Dropping them here makes the seed follow the same rule as set,
  // so keys() lists only keys that hold a value.
  std::erase_if(values_, [](const auto& entry) { return entry.second.isAbsent(); });
}

Value SimUserDefaults::object(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  // An unknown key yields a default-constructed Value, which reads back as absent (the tests check
  // this with isAbsent).
  return it == values_.end() ? Value() : it->second;
}

void SimUserDefaults::set(const std::string& key, const Value& value) {
  std::lock_guard lock(mutex_);
  if (value.isAbsent()) {
    values_.erase(key);
  } else {
    values_[key] = value;
  }
}

void SimUserDefaults::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  values_.erase(key);
}

std::vector<std::string> SimUserDefaults::keys() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> result;
  result.reserve(values_.size());
  for (const auto& [key, value] : values_) result.push_back(key);
  return result;
}

}  // namespace lumora::platform::sim
