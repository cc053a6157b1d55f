#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "runtime/runtime.h"
#include "runtime/task.h"

namespace vitrail {

// The engine's single diagnostic channel. Off unless a client switches it on. Each entry goes to
// the installed handler or, without one, to the system log.
//
// The system log here is standard error: one line per entry, written with a single write so that
// lines from different threads never interleave. A syslog or journal backend would file entries
// under `subsystem` / `category`.
//
// Both settings are read on every call from any thread (an atomic flag and a handler snapshot
// replaced whole); clients set them before they start the engine.
class Logger {
 public:
  enum class Level { debug, info, warning, error };

  // Receives entries instead of the system log; must be callable from any thread.
  using Handler =
      std::function<void(Level level, std::string_view message, std::optional<std::string_view> details)>;

  static constexpr std::string_view subsystem = "com.vitrail";
  static constexpr std::string_view category = "Vitrail";

  Logger() = delete;

  static std::string_view label(Level level);
  // An entry as the system log shows it after the time stamp: "[LEVEL] message | details", without
  // " | " when there are no details.
  static std::string entryText(std::string_view label, std::string_view message,
                               std::optional<std::string_view> details);
  // Exactly the four labels, case-sensitive.
  static std::optional<Level> levelFromLabel(std::string_view label);

  static bool enabled();
  static void setEnabled(bool enabled);
  // An empty function removes the handler.
  static void setLogHandler(Handler handler);
  static bool hasLogHandler();

  // `details` are comma-separated key=value pairs; present-but-empty details still get " | ".
  static void log(Level level, std::string_view message, std::optional<std::string_view> details = std::nullopt);
  static void debug(std::string_view message, std::optional<std::string_view> details = std::nullopt) {
    log(Level::debug, message, details);
  }
  static void info(std::string_view message, std::optional<std::string_view> details = std::nullopt) {
    log(Level::info, message, details);
  }
  static void warning(std::string_view message, std::optional<std::string_view> details = std::nullopt) {
    log(Level::warning, message, details);
  }
  static void error(std::string_view message, std::optional<std::string_view> details = std::nullopt) {
    log(Level::error, message, details);
  }

  // Runs `block` and returns its result; when logging is on and the block took longer than
  // `thresholdMs`, writes the warning "<label> took <ms>ms" with `details`.
  template <class Block>
  static std::invoke_result_t<Block&> measureSlow(std::string_view label, double thresholdMs,
                                                  std::optional<std::string_view> details, Block&& block) {
    if (!enabled()) return std::invoke(block);
    const lumora::runtime::WallTime start = now();
    if constexpr (std::is_void_v<std::invoke_result_t<Block&>>) {
      std::invoke(block);
      warnIfSlow(label, thresholdMs, start, details);
    } else {
      std::invoke_result_t<Block&> result = std::invoke(block);
      warnIfSlow(label, thresholdMs, start, details);
      return result;
    }
  }

  // The same for an asynchronous block, awaited in the caller's task.
  template <class T>
  static lumora::runtime::Task<T> measureSlowAsync(std::string label, double thresholdMs,
                                                   std::optional<std::string> details,
                                                   lumora::runtime::Task<T> block) {
    if (!enabled()) co_return co_await std::move(block);
    const lumora::runtime::WallTime start = now();
    if constexpr (std::is_void_v<T>) {
      co_await std::move(block);
      warnIfSlow(label, thresholdMs, start, details);
    } else {
      T result = co_await std::move(block);
      warnIfSlow(label, thresholdMs, start, details);
      co_return result;
    }
  }

 private:
  // The absolute clock. Elapsed times are taken as the difference of two readings in whole clock
  // ticks, so a block that takes exactly the threshold compares equal to it.
  static lumora::runtime::WallTime now();
  static void warnIfSlow(std::string_view label, double thresholdMs, lumora::runtime::WallTime start,
                         std::optional<std::string_view> details);
};

}  // namespace vitrail
