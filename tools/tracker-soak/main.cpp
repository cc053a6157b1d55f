// tracker-soak: the tracker's seeded walk through a desktop's life, for as many steps as asked, in
// virtual time. Checks the store's invariants after every step and stops at the first violation.
//
//   tracker-soak SEED STEPS
//
// Exit status: 0 when every check held, 1 on a violation (its seed and step are printed), 2 on
// bad arguments.

#include <charconv>
#include <cstdint>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/tracker/testing/tracker_soak.h"

namespace {

// The whole argument as an unsigned number no larger than `largest`.
template <class Number>
std::optional<Number> parseNumber(std::string_view text, Number largest) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > largest) return std::nullopt;
  return value;
}

int usage(std::string_view problem) {
  std::cerr << "tracker-soak: " << problem << "\nusage: tracker-soak SEED STEPS\n"
            << "  SEED   the walk's seed, 0 to " << std::numeric_limits<std::uint32_t>::max() << "\n"
            << "  STEPS  how many steps to take, 1 or more\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return usage("expected a seed and a step count");
  const auto seed = parseNumber<std::uint32_t>(argv[1], std::numeric_limits<std::uint32_t>::max());
  if (!seed) return usage("the seed '" + std::string(argv[1]) + "' is not a number from 0 to 4294967295");
  const auto steps = parseNumber<std::size_t>(argv[2], std::numeric_limits<std::size_t>::max());
  if (!steps || *steps == 0) return usage("the step count '" + std::string(argv[2]) + "' is not a number of 1 or more");

  const vitrail::testing::SoakResult result = vitrail::testing::runTrackerSoak(*seed, *steps);
  if (result.failure) {
    const auto& failure = *result.failure;
    std::cout << "seed " << *seed << ", step " << failure.step << ": violation after " << failure.after << "\n";
    for (const auto& finding : failure.findings) std::cout << "  " << finding << "\n";
    std::cout << "steps before:\n";
    for (const auto& step : failure.recentSteps) std::cout << "  " << step << "\n";
    return 1;
  }
  std::cout << "seed " << *seed << ": " << *steps << " steps, no violation; windows appeared / disappeared "
            << result.counts << "\n";
  return 0;
}
