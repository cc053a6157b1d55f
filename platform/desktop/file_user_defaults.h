#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/xdg_config_home.h"
#include "platform/preferences.h"
#include "runtime/clock.h"

namespace lumora::platform::desktop {

// The application's user defaults in one JSON object file, which others may write too (a second
// instance of the application, a hand edit). Safe to use from any thread.
//
// Reads answer from memory, after a look at the file's stamp (device, inode, size, modification
// time): a file that is not the one last read or written is read again first. Changes go to memory
// at once and are written on a serial queue of the current runtime `kWriteDelay` after the first of
// them, together with every change made meanwhile, so a burst of changes (a slider being dragged)
// costs one write. A write reads the file again when it changed and merges by key: our unwritten
// changes, removals included, win for their keys; the file's values stand for every other key.
// The file is replaced atomically, so it always holds a complete earlier or later state.
// Destroying the store writes what is still unwritten.
//
// Problems never stop the store; each is told to the reporter in one line naming the file (the
// reporter may be called on the writing queue):
// - a file that is no valid store (bad JSON, not an object, null values) is moved aside as
//   "<file>.corrupt-<UTC time>" (never deleted, never overwritten) and the store goes on as if
//   there were no file; if it cannot be moved it stays untouched and changes live in memory only;
// - a file that cannot be read (no permission, an I/O error) is left alone and never written over
//   while it cannot be read: changes stay in memory and are written once it can be read again;
// - a failed write keeps the changes in memory, for the next write to try again;
// - a value of a kind the file cannot hold (URL, data, element, image, non-finite number) is
//   refused and nothing changes.
class FileUserDefaults final : public UserDefaults {
 public:
  using Reporter = std::function<void(const std::string& line)>;

  // Long enough to gather the changes of a dragged slider into one write, short enough that a
  // crash soon after a change rarely loses it.
  static constexpr runtime::Duration kWriteDelay = std::chrono::milliseconds(500);

  // <configuration folder>/lumora2/defaults.json (see xdgConfigHome()).
  static std::optional<std::filesystem::path> defaultPath(const EnvironmentLookup& environment);

  // Reads `file` at once; a missing file is an empty store and is created by the first write.
  // Writes go to a serial queue of the runtime current now.
  FileUserDefaults(std::filesystem::path file, Reporter reporter);
  // Writes the changes still unwritten, on the calling thread.
  ~FileUserDefaults() override;
  FileUserDefaults(const FileUserDefaults&) = delete;
  FileUserDefaults& operator=(const FileUserDefaults&) = delete;

  Value object(const std::string& key) override;
  // Storing an absent value removes the key, as storing nil does.
  void set(const std::string& key, const Value& value) override;
  void remove(const std::string& key) override;
  // In ascending key order.
  std::vector<std::string> keys() override;

 private:
  class Store;

  // Shared with the queued write, which may still be running on another thread when the store goes.
  std::shared_ptr<Store> store_;
};

}  // namespace lumora::platform::desktop
