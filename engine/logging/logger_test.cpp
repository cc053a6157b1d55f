/*
 * Tests the Logger's on/off switch, its pluggable handler, the stderr fallback line format and the
 * measureSlow timers, all against a virtual runtime whose clock moves only when a test blocks or
 * advances it. The fixture turns logging on in SetUp. TearDown turns it off and clears the
 * handler, because both are static settings that every test shares. captureEntries installs a
 * handler that copies each entry into the fixture's vector, so a test can compare everything
 * logged with one equality check. Tests that check the fallback path capture stderr around the
 * calls and compare the text exactly.
 */
#include "engine/logging/logger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/sleep.h"
#include "runtime/spawn.h"
#include "runtime/virtual_runtime.h"

namespace vitrail {
namespace {

using Level = Logger::Level;
using lumora::runtime::seconds;
using namespace std::chrono_literals;

// The defaulted equality lets whole vectors of entries be compared at once, and it tells absent
// details apart from empty details.
struct Entry {
  Level level;
  std::string message;
  std::optional<std::string> details;
  friend bool operator==(const Entry&, const Entry&) = default;
};

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override { Logger::setEnabled(true); }
  void TearDown() override {
    Logger::setEnabled(false);
    Logger::setLogHandler({});
  }

  void captureEntries() {
    // The string_views are copied into owned strings because a view does not own its text. The
    // lambda captures this, which holds because TearDown removes the handler before the fixture is
    // destroyed.
    Logger::setLogHandler([this](Level level, std::string_view message, std::optional<std::string_view> details) {
      entries.push_back({level, std::string(message), details ? std::optional<std::string>(*details) : std::nullopt});
    });
  }

  lumora::runtime::VirtualRuntime runtime;
  // The stamps and durations checked below follow runtime.blockFor and runtime.advanceBy, so they
  // are read from the runtime installed here.
  lumora::runtime::ScopedRuntime scope{runtime};
  std::vector<Entry> entries;
};

// label and levelFromLabel are exact inverses over the four labels. Parsing is exact-match: a
// different case, a trailing space, the empty string or the longer "WARNING" all give nullopt.
TEST(LoggerLevel, LabelsAndTheirExactReverse) {
  const struct {
    Level level;
    const char* label;
  } levels[] = {{Level::debug, "DEBUG"}, {Level::info, "INFO"}, {Level::warning, "WARN"}, {Level::error, "ERROR"}};
  for (const auto& c : levels) {
    EXPECT_EQ(Logger::label(c.level), c.label);
    EXPECT_EQ(Logger::levelFromLabel(c.label), c.level) << c.label;
  }
  for (const char* text : {"WARNING", "info", "Debug", "", "ERROR "}) {
    EXPECT_EQ(Logger::levelFromLabel(text), std::nullopt) << '"' << text << '"';
  }
}

// With logging off, a 1s block over a 0ms threshold still produces no warning, yet the block runs
// exactly once and its value comes back.
TEST_F(LoggerTest, OffWritesNothingAnywhereAndTimingOnlyRunsTheBlock) {
  Logger::setEnabled(false);
  captureEntries();
  ::testing::internal::CaptureStderr();

  for (Level level : {Level::debug, Level::info, Level::warning, Level::error}) Logger::log(level, "m", "k=v");
  // Clearing the handler exercises the stderr fallback as well, which must also stay silent while
  // logging is off.
  Logger::setLogHandler({});
  Logger::error("no handler either");
  int runs = 0;
  const int value = Logger::measureSlow("Scan", 0, std::nullopt, [&] {
    ++runs;
    runtime.blockFor(1s);
    return 42;
  });

  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(value, 42);
}

// An installed handler replaces stderr output entirely, and details reach it unchanged: absent
// stays absent and "" stays "".
TEST_F(LoggerTest, HandlerReceivesTheEntryAsPassedAndNothingReachesTheSystemLog) {
  captureEntries();
  ::testing::internal::CaptureStderr();

  Logger::info("Tracking application", "pid=412");
  Logger::warning("Bare");
  Logger::debug("Empty details", "");

  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(entries, (std::vector<Entry>{{Level::info, "Tracking application", "pid=412"},
                                         {Level::warning, "Bare", std::nullopt},
                                         {Level::debug, "Empty details", ""}}));
}

// The fallback line is "[stamp] [LABEL] message | details" plus a newline. " | " is written for
// empty details but left out when details are absent.
TEST_F(LoggerTest, WithoutAHandlerEachEntryIsOneStampedLine) {
  runtime.blockFor(seconds(2.9));  // fractions of a second are dropped from the stamp
  const struct {
    Level level;
    const char* message;
    std::optional<std::string> details;
    const char* line;
  } cases[] = {
      {Level::info, "Tracking application", "pid=412", "[2025-03-01T09:15:02Z] [INFO] Tracking application | pid=412\n"},
      {Level::warning, "Scan took 812.4ms", std::nullopt, "[2025-03-01T09:15:02Z] [WARN] Scan took 812.4ms\n"},
      {Level::debug, "Empty", "", "[2025-03-01T09:15:02Z] [DEBUG] Empty | \n"},
      {Level::error, "Failed", "pid=1, cached=3", "[2025-03-01T09:15:02Z] [ERROR] Failed | pid=1, cached=3\n"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    Logger::log(c.level, c.message, c.details);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
  }
}

// The warning fires only when the time is strictly above the threshold: 5000us at 5ms is silent,
// while 5001us warns. The duration is printed with one decimal, so 5.001ms reads "5.0ms" and
// 812.44ms reads "812.4ms". The details are carried into the warning.
TEST_F(LoggerTest, MeasureSlowWarnsOnlyAboveTheThreshold) {
  captureEntries();
  const struct {
    double thresholdMs;
    std::chrono::microseconds blockTime;
    std::optional<std::string> warning;
  } cases[] = {
      {0, 1000us, "Scan took 1.0ms"},
      {0, 812440us, "Scan took 812.4ms"},
      {0, 0us, std::nullopt},
      {5, 5000us, std::nullopt},
      {5, 5001us, "Scan took 5.0ms"},
  };
  for (const auto& c : cases) {
    entries.clear();
    const int value = Logger::measureSlow("Scan", c.thresholdMs, "pid=7", [&] {
      runtime.blockFor(c.blockTime);
      return 3;
    });
    EXPECT_EQ(value, 3);
    if (c.warning) {
      EXPECT_EQ(entries, (std::vector<Entry>{{Level::warning, *c.warning, "pid=7"}})) << c.blockTime.count();
    } else {
      EXPECT_TRUE(entries.empty()) << c.blockTime.count();
    }
  }
}

// The void-block overload also warns: 2ms is above the 1ms threshold, giving "Purge took 2.0ms"
// with no details.
TEST_F(LoggerTest, MeasureSlowTimesVoidBlocksAndKeepsAbsentDetailsAbsent) {
  captureEntries();
  bool ran = false;
  Logger::measureSlow("Purge", 1, std::nullopt, [&] {
    ran = true;
    runtime.blockFor(2ms);
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(entries, (std::vector<Entry>{{Level::warning, "Purge took 2.0ms", std::nullopt}}));
}

// The time is measured across the awaited task. 15ms above a 10ms threshold warns, while the 10ms
// void task sits exactly at the threshold and stays silent.
TEST_F(LoggerTest, MeasureSlowAsyncTimesTheAwaitedBlock) {
  using lumora::runtime::Task;
  captureEntries();
  std::optional<int> value;
  bool voidDone = false;
  lumora::runtime::spawn(runtime.main(), lumora::runtime::asTask([&]() -> Task<void> {
    value = co_await Logger::measureSlowAsync("Fetch", 10, "pid=3", lumora::runtime::asTask([]() -> Task<int> {
      co_await lumora::runtime::sleepFor(15ms);
      co_return 7;
    }));
    co_await Logger::measureSlowAsync("Quick", 10, std::nullopt, lumora::runtime::asTask([]() -> Task<void> {
      co_await lumora::runtime::sleepFor(10ms);
    }));
    voidDone = true;
  }));
  // Advancing virtual time is what lets both sleeps finish. Without it the spawned task stays
  // suspended, value stays empty and voidDone stays false.
  runtime.advanceBy(1s);

  EXPECT_EQ(value, 7);
  EXPECT_TRUE(voidDone);
  EXPECT_EQ(entries, (std::vector<Entry>{{Level::warning, "Fetch took 15.0ms", "pid=3"}}));
}

// The async timer with logging off still awaits the task once and yields its result, but it logs
// nothing.
TEST_F(LoggerTest, MeasureSlowAsyncOnlyRunsTheBlockWhileLoggingIsOff) {
  using lumora::runtime::Task;
  Logger::setEnabled(false);
  captureEntries();
  int runs = 0;
  std::optional<int> value;
  lumora::runtime::spawn(runtime.main(), lumora::runtime::asTask([&]() -> Task<void> {
    value = co_await Logger::measureSlowAsync("Fetch", 0, std::nullopt, lumora::runtime::asTask([&]() -> Task<int> {
      ++runs;
      co_await lumora::runtime::sleepFor(15ms);
      co_return 7;
    }));
  }));
  runtime.advanceBy(1s);

  EXPECT_EQ(runs, 1);
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(entries.empty());
}

// Engine threads log while the client reads and changes the settings; ThreadSanitizer builds
// check that nothing here races.
TEST_F(LoggerTest, SettingsAreSafeToReadWhileOtherThreadsLog) {
  std::atomic<int> handled{0};
  const auto count = [&](Level, std::string_view, std::optional<std::string_view>) { handled.fetch_add(1); };
  Logger::setLogHandler(count);
  {
    // Each jthread joins when it is destroyed at the end of this block, so all logging has
    // finished before the count is read.
    std::vector<std::jthread> loggers;
    for (int t = 0; t < 3; ++t) {
      loggers.emplace_back([] {
        for (int i = 0; i < 500; ++i) Logger::debug("Tick", "i=" + std::to_string(i));
      });
    }
    for (int i = 0; i < 200; ++i) {
      EXPECT_TRUE(Logger::enabled());
      EXPECT_TRUE(Logger::hasLogHandler());
      // Replacing the handler with the same function while other threads log must not drop or
      // double any call, which is why the total below is exact.
      Logger::setLogHandler(count);
    }
  }
  // 3 threads times 500 entries each.
  EXPECT_EQ(handled.load(), 1500);
}

}  // namespace
}  // namespace vitrail
