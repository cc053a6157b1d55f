#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "platform/x11/testing/x_session.h"

namespace lumora::bench {

// The main of a benchmark program that starts a real X session of `needs`: where this machine
// cannot start one, it says so in one line and ends with 0, so that running every benchmark
// program works everywhere. `afterRun` ends what the benchmarks kept alive, before the library
// shuts down.
inline int runWithRealX(int argc, char** argv, const std::string& program,
                        const platform::x11::testing::XSessionOptions& needs,
                        const std::function<void()>& afterRun = {}) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (const std::vector<std::string> missing = platform::x11::testing::XSession::missingPrograms(needs);
      !missing.empty()) {
    std::cout << program << ": skipped, no real X session here (cannot run:";
    for (const std::string& name : missing) std::cout << " " << name;
    std::cout << "; scripts/setup.sh installs them)." << std::endl;
    return 0;
  }
  benchmark::RunSpecifiedBenchmarks();
  if (afterRun) afterRun();
  benchmark::Shutdown();
  return 0;
}

}  // namespace lumora::bench
