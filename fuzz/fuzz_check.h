#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace lumora::fuzz {

// A broken promise of the code under test: told on standard error, then reported to libFuzzer as
// a crash, which keeps the input.
inline void check(bool holds, std::string_view promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %.*s\n", static_cast<int>(promise.size()), promise.data());
  std::abort();
}

}  // namespace lumora::fuzz
