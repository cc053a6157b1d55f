#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::app {

// A version number as the update feed and the build write it: dotted numbers ("1.10.2"),
// optionally followed by a pre-release tag ("1.2-beta.1", "1.2b1", "2.0-rc2").
//
// Ordering:
// - The dotted numbers compare one by one, numerically; missing ones count as zero, so
//   1.10 > 1.9 and 1.2 == 1.2.0.
// - With equal numbers, a version with a tag sorts before the same version without one
//   (1.2-beta.1 < 1.2).
// - Two tags compare as runs of letters and runs of digits, in order: digits numerically, letters
//   case-insensitively in alphabetical order, digits before letters; a tag that runs out first sorts
//   first. Anything else ('-', '.', '_', '+', '~') only separates runs. So
//   1.2a1 < 1.2b1 < 1.2-beta < 1.2-beta.2 < 1.2-beta.10 < 1.2-rc1 < 1.2.
//   "b" and "beta" are different words: a feed uses one spelling throughout.
class Version {
 public:
  // None when the text does not start with a digit, ends in a separator, or holds anything but
  // letters, digits and the separators above.
  static std::optional<Version> parse(std::string_view text);

  friend std::strong_ordering operator<=>(const Version& a, const Version& b);
  friend bool operator==(const Version& a, const Version& b) { return (a <=> b) == 0; }

 private:
  // Digit strings without leading zeros, so numbers of any length compare exactly.
  std::vector<std::string> numbers_;
  // Lower-cased runs of letters or of digits (digits without leading zeros).
  std::vector<std::string> tag_;
};

}  // namespace lumora::app
