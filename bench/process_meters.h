#pragma once

// The process's clocks and memory as the benchmarks read them.
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

namespace lumora::bench {

using SteadyClock = std::chrono::steady_clock;

inline constexpr double kMiB = 1024.0 * 1024.0;

// CPU time of the calling thread, or of every thread of the process, in milliseconds.
inline double cpuMs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Page faults of the process that needed no disk: first touches of memory fresh from the system.
inline double minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt);
}

// malloc's bytes in use, mmapped blocks included.
inline double heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

inline double residentBytes() {
  std::ifstream statm("/proc/self/statm");
  double pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

}  // namespace lumora::bench
