#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/preferences.h"

namespace lumora::platform::sim {

// Other applications' preference domains ("GloballyEnabled" of "com.apple.WindowManager" is the
// Stage Manager switch). The world and scenarios write them; the application only reads.
class SimApplicationPreferences final : public ApplicationPreferences {
 public:
  Value copyAppValue(const std::string& key, const std::string& domain) override;

  void set(const std::string& domain, const std::string& key, const Value& value);
  void remove(const std::string& domain, const std::string& key);

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, Value> values_;  // (domain, key)
};

}  // namespace lumora::platform::sim
