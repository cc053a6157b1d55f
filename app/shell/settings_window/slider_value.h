#pragma once

#include <optional>
#include <string_view>

namespace lumora::app {

// The values a slider row offers: `minimum` … `maximum` in steps of `step`.
struct SliderScale {
  double minimum;
  double maximum;
  double step;
};

// The nearest multiple of the scale's step (halves away from zero), then clamped to the range.
double snappedToScale(double value, const SliderScale& scale);

// The value typed text stands for: surrounding whitespace is ignored, the locale's
// `decimalSeparator` reads as "."; a number is snapped to the scale. None when the text is not a
// finite number.
std::optional<double> valueFromText(std::string_view text, std::string_view decimalSeparator, const SliderScale& scale);

// The slider's positions: 0 … sliderPositionCount(scale), position i standing for minimum + i × step.
int sliderPositionCount(const SliderScale& scale);
int sliderPosition(double value, const SliderScale& scale);
double valueAtSliderPosition(int position, const SliderScale& scale);

}  // namespace lumora::app
