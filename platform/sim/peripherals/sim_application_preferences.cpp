/*
 * Keeps other applications' preference values in one map keyed by (domain, key), with a single
 * mutex around every read and write.
 */
#include "platform/sim/peripherals/sim_application_preferences.h"

namespace lumora::platform::sim {

// Takes key before domain, the reverse of set and remove; a missing pair returns a
// default-constructed Value.
Value SimApplicationPreferences::copyAppValue(const std::string& key, const std::string& domain) {
  std::lock_guard lock(mutex_);
  auto it = values_.find({domain, key});
  return it == values_.end() ? Value() : it->second;
}

void SimApplicationPreferences::set(const std::string& domain, const std::string& key, const Value& value) {
  std::lock_guard lock(mutex_);
  // Storing an absent value erases the pair instead, so no absent entry is ever kept in the map.
  if (value.isAbsent()) {
    values_.erase({domain, key});
  } else {
    values_[{domain, key}] = value;
  }
}

void SimApplicationPreferences::remove(const std::string& domain, const std::string& key) {
  std::lock_guard lock(mutex_);
  values_.erase({domain, key});
}

}  // namespace lumora::platform::sim
