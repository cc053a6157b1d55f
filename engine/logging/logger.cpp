/*
 * Implements the static Logger with a process-wide on/off flag and a handler snapshot, both read
 * on every log call. An enabled entry goes to the installed handler if there is one; otherwise it
 * goes to standard error, prefixed with a UTC time stamp. Labels come from a single table indexed
 * by the level's value, so label and levelFromLabel stay inverse.
 */
#include "engine/logging/logger.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "runtime/shared_snapshot.h"

namespace vitrail {
namespace {

constinit std::atomic<bool> gEnabled{false};
constinit lumora::runtime::SharedSnapshot<Logger::Handler> gHandler;

// The order must match Level: label indexes this table by the enum's value, and levelFromLabel
// turns an index back into a Level.
constexpr std::array<std::string_view, 4> kLabels{"DEBUG", "INFO", "WARN", "ERROR"};

// ISO 8601 internet date-time in UTC, whole seconds: 2025-03-01T09:15:02Z.
std::string isoTimestamp(lumora::runtime::WallTime time) {
  using namespace std::chrono;
  // For a time 90061.7 s past the epoch, second is 90061 and day is day 1, so the clock time is
  // 3661 s, printed as 01:01:01.
  const auto second = floor<seconds>(time);
  const auto day = floor<days>(second);
  const year_month_day date{day};
  const hh_mm_ss clockTime{second - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02lldZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long>(clockTime.hours().count()), static_cast<long>(clockTime.minutes().count()),
                static_cast<long long>(clockTime.seconds().count()));
  return text;
}

void writeToSystemLog(Logger::Level level, std::string_view message, std::optional<std::string_view> details) {
  std::string line = "[" + isoTimestamp(lumora::runtime::current().clock().wallNow()) + "] " +
                     Logger::entryText(Logger::label(level), message, details) + "\n";
  // A single write per entry keeps lines from different threads whole.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

std::string_view Logger::label(Level level) { return kLabels[static_cast<std::size_t>(level)]; }

std::string Logger::entryText(std::string_view label, std::string_view message,
                              std::optional<std::string_view> details) {
  std::string text = "[" + std::string(label) + "] " + std::string(message);
  if (details) text.append(" | ").append(*details);
  return text;
}

std::optional<Logger::Level> Logger::levelFromLabel(std::string_view text) {
  for (std::size_t i = 0; i < kLabels.size(); ++i) {
    if (kLabels[i] == text) return static_cast<Level>(i);
  }
  return std::nullopt;
}

bool Logger::enabled() { return gEnabled.load(std::memory_order_relaxed); }
void Logger::setEnabled(bool enabled) { gEnabled.store(enabled, std::memory_order_relaxed); }

void Logger::setLogHandler(Handler handler) {
  // An empty function is stored as null, so hasLogHandler reports false and log falls back to
  // standard error.
  gHandler.store(handler ? std::make_shared<const Handler>(std::move(handler)) : nullptr);
}

bool Logger::hasLogHandler() { return gHandler.load() != nullptr; }

void Logger::log(Level level, std::string_view message, std::optional<std::string_view> details) {
  // Checked first, so while logging is off a call neither loads the handler nor builds any text.
  if (!enabled()) return;
  // The loaded snapshot is held for the whole call, so replacing the handler meanwhile does not
  // affect this entry.
  if (const auto handler = gHandler.load()) {
    (*handler)(level, message, details);
    return;
  }
  writeToSystemLog(level, message, details);
}

lumora::runtime::WallTime Logger::now() { return lumora::runtime::current().clock().wallNow(); }

void Logger::warnIfSlow(std::string_view label, double thresholdMs, lumora::runtime::WallTime start,
                        std::optional<std::string_view> details) {
  const double elapsedMs = std::chrono::duration<double, std::milli>(now() - start).count();
  // An elapsed time equal to the threshold is not slow; 812.4 ms over a lower threshold is written
  // as "Scan took 812.4ms".
  if (elapsedMs <= thresholdMs) return;
  char took[64];
  std::snprintf(took, sizeof took, "%.1f", elapsedMs);
  warning(std::string(label) + " took " + took + "ms", details);
}

}  // namespace vitrail
