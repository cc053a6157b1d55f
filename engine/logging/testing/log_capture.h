#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/logging/logger.h"

namespace vitrail::testing {

// Turns the engine's logging on for a test and keeps each entry as the system log would show it
// after the time stamp: "[LEVEL] message | details" (without " | " when there are no details). Restores
// logging off and no handler when it goes.
class LogCapture {
 public:
  LogCapture() {
    Logger::setLogHandler(
        [this](Logger::Level level, std::string_view message, std::optional<std::string_view> details) {
          std::string line = Logger::entryText(Logger::label(level), message, details);
          std::lock_guard lock(mutex_);
          lines_.push_back(std::move(line));
        });
    Logger::setEnabled(true);
  }
  ~LogCapture() {
    Logger::setEnabled(false);
    Logger::setLogHandler({});
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Forgets the lines so far, so that a test compares only what its step wrote.
  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace vitrail::testing
