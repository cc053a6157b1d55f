/*
 * Translates Qt input into the platform's simulated input values. Modifiers become bit flags,
 * mouse buttons become an optional button, and wheel events become a ScrollInput whose deltas are
 * in points.
 */
#include "app/simview/input_mapping.h"

namespace lumora::app {
namespace {

// Qt's angle deltas count eighths of a degree; a notch is 15 degrees.
constexpr double kAngleUnitsPerNotch = 120;

}  // namespace

std::uint64_t modifierFlags(Qt::KeyboardModifiers modifiers) {
  std::uint64_t flags = 0;
  // Each Qt modifier sets its flag on its own; any Qt modifiers not tested here add nothing.
  if (modifiers.testFlag(Qt::ShiftModifier)) flags |= platform::modifier::kShift;
  if (modifiers.testFlag(Qt::ControlModifier)) flags |= platform::modifier::kControl;
  if (modifiers.testFlag(Qt::AltModifier)) flags |= platform::modifier::kOption;
  if (modifiers.testFlag(Qt::MetaModifier)) flags |= platform::modifier::kCommand;
  return flags;
}

std::optional<platform::sim::MouseButton> mouseButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return platform::sim::MouseButton::left;
    case Qt::RightButton: return platform::sim::MouseButton::right;
    // Middle and extra buttons give nullopt, leaving it to the caller to ignore them.
    default: return std::nullopt;
  }
}

platform::sim::ScrollInput scrollInput(const QWheelEvent& event) {
  platform::sim::ScrollInput input;
  // Only a trackpad has gesture phases; its first event may carry no pixels yet.
  input.precise = !event.pixelDelta().isNull() || event.phase() != Qt::NoScrollPhase;
  if (input.precise) {
    input.deltaX = event.pixelDelta().x();
    input.deltaY = event.pixelDelta().y();
  } else {
    // Example: a 120-unit angle delta is one notch, giving 10 points. A fine-grained wheel
    // reporting 40 units gives 3.33 points.
    input.deltaX = event.angleDelta().x() / kAngleUnitsPerNotch * kPointsPerWheelNotch;
    input.deltaY = event.angleDelta().y() / kAngleUnitsPerNotch * kPointsPerWheelNotch;
  }
  // With no phase, both phase fields keep their defaults. Momentum sets only momentumPhase.
  switch (event.phase()) {
    case Qt::NoScrollPhase: break;
    case Qt::ScrollBegin: input.phase = platform::ScrollPhase::began; break;
    case Qt::ScrollUpdate: input.phase = platform::ScrollPhase::changed; break;
    case Qt::ScrollEnd: input.phase = platform::ScrollPhase::ended; break;
    case Qt::ScrollMomentum: input.momentumPhase = platform::ScrollPhase::changed; break;
  }
  return input;
}

}  // namespace lumora::app
