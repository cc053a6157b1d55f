#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/preferences.h"

namespace lumora::platform::sim {

// The application's user defaults, held in memory. Safe to use from any thread, as the real store is.
class SimUserDefaults final : public UserDefaults {
 public:
  SimUserDefaults() = default;
  // Starts with the given keys already stored, as a scenario or a test describes the machine.
  explicit SimUserDefaults(std::map<std::string, Value> seed);

  Value object(const std::string& key) override;
  // Storing an absent value removes the key, as storing nil does.
  void set(const std::string& key, const Value& value) override;
  void remove(const std::string& key) override;
  // In ascending key order.
  std::vector<std::string> keys() override;

 private:
  std::mutex mutex_;
  std::map<std::string, Value> values_;
};

}  // namespace lumora::platform::sim
