/*
 * Turns typed text into slider values, and maps values to and from whole-number slider positions.
 * Text is trimmed and its locale separator rewritten to ".". It is then parsed whole, snapped to a
 * multiple of the step and clamped to the range. Positions count steps up from the minimum. Values
 * are rounded to nine decimals so they equal the decimal that the step spells.
 */
#include "app/shell/settings_window/slider_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace lumora::app {
namespace {

// Quotients and products of decimal steps miss their integers by a few ulps (0.35 / 0.05 is
// 6.9999…); nine decimals are far finer than any step yet coarse enough to absorb that.
constexpr double kPrecision = 1e9;

double roundedToPrecision(double value) { return std::round(value * kPrecision) / kPrecision; }

// Returns an empty view when the text is all whitespace, and parsedNumber then rejects it.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kWhitespace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kWhitespace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kWhitespace);
  return text.substr(first, last - first + 1);
}

// Rewrites every occurrence of the separator, so a separator of several characters works too. A
// "." already in the text stays, so "1,000.5" with "," becomes "1.000.5", which is rejected.
std::string withDecimalPoint(std::string_view text, std::string_view decimalSeparator) {
  if (decimalSeparator.empty() || decimalSeparator == ".") return std::string(text);
  std::string result;
  for (auto at = text.find(decimalSeparator); at != std::string_view::npos; at = text.find(decimalSeparator)) {
    result.append(text.substr(0, at)).push_back('.');
    text.remove_prefix(at + decimalSeparator.size());
  }
  return result.append(text);
}

// The whole text as a finite number; a leading "+" is allowed, as people type it.
std::optional<double> parsedNumber(std::string_view text) {
  // A "+-" start has to be refused here, because once the "+" is stripped, from_chars would accept
  // "-1".
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end must reach the text's end, so "0.3s" fails. isfinite rejects "inf" and "nan", which
  // from_chars accepts.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

double snappedToScale(double value, const SliderScale& scale) {
  // Rounding the quotient to nine decimals makes 0.7 / 0.05 (13.999…) count as 14 steps.
  // std::round then takes halves away from zero: 0.375 / 0.05 = 7.5 becomes 8, which gives 0.4.
  const double steps = std::round(roundedToPrecision(value / scale.step));
  // Rounding the product gives the exact decimal, so 7 × 0.05 is 0.35. Clamping comes after
  // snapping, so 5 on a 0.1 … 1.0 scale becomes 1.0.
  return std::clamp(roundedToPrecision(steps * scale.step), scale.minimum, scale.maximum);
}

std::optional<double> valueFromText(std::string_view text, std::string_view decimalSeparator, const SliderScale& scale) {
  const std::optional<double> number = parsedNumber(withDecimalPoint(trimmed(text), decimalSeparator));
  if (!number) return std::nullopt;
  return snappedToScale(*number, scale);
}

int sliderPositionCount(const SliderScale& scale) {
  // For example (1.0 − 0.1) / 0.05 gives 18; lround absorbs the small error in the quotient.
  return static_cast<int>(std::lround((scale.maximum - scale.minimum) / scale.step));
}

int sliderPosition(double value, const SliderScale& scale) {
  // Clamping to 0 … count puts stored values outside the range at an end: 7.0 on the 0.1 … 1.0
  // scale gives 18.
  return std::clamp(static_cast<int>(std::lround((value - scale.minimum) / scale.step)), 0, sliderPositionCount(scale));
}

double valueAtSliderPosition(int position, const SliderScale& scale) {
  // 0.1 + 5 × 0.05 rounds to exactly 0.35. Clamping keeps positions past the count inside the
  // range.
  return std::clamp(roundedToPrecision(scale.minimum + position * scale.step), scale.minimum, scale.maximum);
}

}  // namespace lumora::app
