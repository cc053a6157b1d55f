/*
 * Parses version strings into numeric fields and an optional tag made of digit and letter runs,
 * then orders two versions. Parsing strips leading zeros and lowercases letters, so "01.2" equals
 * "1.2", and "1.2-RC1" and "1.2.rc.1" get the same tag. Ordering pads the shorter field list with
 * zeros, puts a release after its pre-releases, and then compares the tags run by run.
 */
#include "app/shell/update/version_compare.h"

#include <algorithm>

namespace lumora::app {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSeparator(char c) { return c == '-' || c == '.' || c == '_' || c == '+' || c == '~'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// "007" becomes "7" and "000" becomes "0", so equal numbers always become equal strings.
std::string withoutLeadingZeros(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? std::string("0") : std::string(digits.substr(first));
}

// Reads the run of characters matching `belongs` at the front of `text`.
template <class Predicate>
std::string_view takeRun(std::string_view& text, Predicate belongs) {
  const auto end = std::find_if_not(text.begin(), text.end(), belongs);
  const auto length = static_cast<std::size_t>(end - text.begin());
  const std::string_view run = text.substr(0, length);
  text.remove_prefix(length);
  return run;
}

// Digit strings without leading zeros: the longer is the larger.
std::strong_ordering compareNumbers(const std::string& a, const std::string& b) {
  // Correct only because leading zeros were stripped: "10" against "9" is larger by length, and
  // strings of equal length compare by text the same way they do by value.
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a.compare(b) <=> 0;
}

// Numeric runs sort before words, so 1.2-1 comes before 1.2-a; front() relies on parse never
// storing an empty run.
std::strong_ordering compareRuns(const std::string& a, const std::string& b) {
  const bool aNumeric = isDigit(a.front());
  const bool bNumeric = isDigit(b.front());
  if (aNumeric != bNumeric) return aNumeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return aNumeric ? compareNumbers(a, b) : a.compare(b) <=> 0;
}

}  // namespace

// The text must start with a digit; the loop continues past a dot only when a digit follows it.
std::optional<Version> Version::parse(std::string_view text) {
  if (text.empty() || !isDigit(text.front())) return std::nullopt;
  Version version;
  for (;;) {
    version.numbers_.push_back(withoutLeadingZeros(takeRun(text, isDigit)));
    // "1.2.3-rc.1" yields the fields 1, 2 and 3 and stops at the "-". For "1." the loop stops at
    // the dot, that dot is removed below, and the empty remainder is rejected.
    if (text.size() < 2 || text[0] != '.' || !isDigit(text[1])) break;
    text.remove_prefix(1);
  }
  if (text.empty()) return version;
  if (isSeparator(text.front())) text.remove_prefix(1);
  // After at most one separator a tag must follow: "1.2-" and "1.2--a" are refused.
  if (text.empty() || isSeparator(text.front())) return std::nullopt;
  // A change between digits and letters splits runs without a separator: "rc1" becomes "rc" and
  // "1".
  while (!text.empty()) {
    if (isDigit(text.front())) {
      version.tag_.push_back(withoutLeadingZeros(takeRun(text, isDigit)));
    } else if (isLetter(text.front())) {
      std::string word(takeRun(text, isLetter));
      std::transform(word.begin(), word.end(), word.begin(), lower);
      version.tag_.push_back(std::move(word));
    } else if (isSeparator(text.front())) {
      text.remove_prefix(1);
      // A trailing separator makes the whole version invalid.
      if (text.empty()) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return version;
}

// 1.1 against 1.1.0: the third field of 1.1 counts as "0", all fields match, neither has a tag, so
// they are equal.
std::strong_ordering operator<=>(const Version& a, const Version& b) {
  static const std::string zero = "0";
  const std::size_t count = std::max(a.numbers_.size(), b.numbers_.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& x = i < a.numbers_.size() ? a.numbers_[i] : zero;
    const std::string& y = i < b.numbers_.size() ? b.numbers_[i] : zero;
    if (const auto order = compareNumbers(x, y); order != 0) return order;
  }
  // A release sorts after its pre-releases.
  if (a.tag_.empty() != b.tag_.empty())
    return a.tag_.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  // When one tag is a prefix of the other, the longer sorts later: "rc" comes before "rc.1".
  for (std::size_t i = 0; i < std::min(a.tag_.size(), b.tag_.size()); ++i) {
    if (const auto order = compareRuns(a.tag_[i], b.tag_[i]); order != 0) return order;
  }
  return a.tag_.size() <=> b.tag_.size();
}

}  // namespace lumora::app
