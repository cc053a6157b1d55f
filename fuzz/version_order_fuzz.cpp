// Version numbers: any text parses or not, never crashes, and the versions that parse are in a
// strict weak order: on every triple the fuzzer makes (one version per line of the input),
// comparison is reflexive, antisymmetric and transitive, and == agrees with <=>.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/shell/update/version_compare.h"
#include "fuzz/fuzz_check.h"

namespace {

using lumora::app::Version;
using lumora::fuzz::check;

std::strong_ordering reversed(std::strong_ordering order) { return 0 <=> order; }

void checkPair(const Version& a, const Version& b) {
  check((a <=> b) == reversed(b <=> a), "a <=> b is the reverse of b <=> a");
  check((a == b) == ((a <=> b) == 0), "== agrees with <=>");
}

void checkTriple(const Version& a, const Version& b, const Version& c) {
  if (a <= b && b <= c) check(a <= c, "<= is transitive");
  if (a < b && b <= c) check(a < c, "< is transitive");
  if (a == b && b == c) check(a == c, "equivalence is transitive");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<Version> versions;
  for (int line = 0; line < 3; ++line) {
    const auto end = input.find('\n');
    if (auto version = Version::parse(input.substr(0, end))) versions.push_back(*version);
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  for (const Version& a : versions) {
    check((a <=> a) == 0, "a version equals itself");
    for (const Version& b : versions) {
      checkPair(a, b);
      for (const Version& c : versions) checkTriple(a, b, c);
    }
  }
  return 0;
}
