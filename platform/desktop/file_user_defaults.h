#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/xdg_config_home.h"
#include "platform/preferences.h"

namespace lumora::platform::desktop {

// The application's user defaults in one JSON object file. Every change is written through at
// once, atomically, so the file always holds a complete earlier or later state. Safe to use from
// any thread.
//
// Problems never stop the store; each is told to the reporter in one line naming the file:
// - a file that cannot be read or is no valid store (bad JSON, not an object, null values) is
//   moved aside as "<file>.corrupt-<UTC time>" (never deleted, never overwritten) and the store
//   starts empty; if it cannot be moved it stays untouched and changes live in memory only;
// - a failed write keeps the change in memory;
// - a value of a kind the file cannot hold (URL, data, element, image, non-finite number) is
//   refused and nothing changes.
class FileUserDefaults final : public UserDefaults {
 public:
  using Reporter = std::function<void(const std::string& line)>;

  // <configuration folder>/lumora2/defaults.json (see xdgConfigHome()).
  static std::optional<std::filesystem::path> defaultPath(const EnvironmentLookup& environment);

  // Reads `file` at once; a missing file is an empty store and is created on the first change.
  FileUserDefaults(std::filesystem::path file, Reporter reporter);
  FileUserDefaults(const FileUserDefaults&) = delete;
  FileUserDefaults& operator=(const FileUserDefaults&) = delete;

  Value object(const std::string& key) override;
  // Storing an absent value removes the key, as storing nil does.
  void set(const std::string& key, const Value& value) override;
  void remove(const std::string& key) override;
  // In ascending key order.
  std::vector<std::string> keys() override;

 private:
  void load();
  // Moves the bad file out of the way; answers the line that tells so.
  std::string setAside(const std::string& problem);
  // Writes the whole store; answers the problem line for a change of `key` when that fails.
  std::optional<std::string> persist(const std::string& key);

  const std::filesystem::path file_;
  const Reporter reporter_;
  std::mutex mutex_;
  std::map<std::string, Value> values_;
  // Set when a bad file could not be moved aside: it is left as it is.
  bool memoryOnly_ = false;
};

}  // namespace lumora::platform::desktop
