#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vitrail::testing {

// What a seeded walk (SoakDriver) in virtual time found.
struct SoakResult {
  struct Failure {
    // Steps done when the check failed; the walk's length for the closing checks.
    std::size_t step = 0;
    // The last step's action, or the closing check that failed.
    std::string after;
    std::vector<std::string> findings;
    // The actions that led there, the last one last.
    std::vector<std::string> recentSteps;
  };
  // The first failed check; absent when every check held.
  std::optional<Failure> failure;
  // Windows appeared / disappeared over the walk.
  std::string counts;
};

// Runs the walk for `seed` over `steps` steps on a fresh simulated desktop in virtual time,
// installed as the process's runtime and platform for the call. The store's invariants and the
// published events are checked after every step; after the walk, once its work has settled and
// once more after a full scan, every stored window must still exist. Stops at the first failure.
SoakResult runTrackerSoak(std::uint32_t seed, std::size_t steps);

}  // namespace vitrail::testing
