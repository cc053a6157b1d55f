#pragma once

#include <cstdint>
#include <optional>

#include <QWheelEvent>

#include "platform/sim/peripherals/sim_events.h"

namespace lumora::app {

// Qt's modifier keys as the platform's flags. Qt names them by their place on a PC keyboard:
// Meta is the key where the platform's Command sits, Alt is Option.
std::uint64_t modifierFlags(Qt::KeyboardModifiers modifiers);

// The simulated pointer has a left and a right button; other buttons have no counterpart.
std::optional<platform::sim::MouseButton> mouseButton(Qt::MouseButton button);

// A wheel or trackpad event as the platform reports it. A trackpad (pixel deltas, or a gesture
// phase) is precise and its deltas are its pixels; a classic wheel gives notches, each
// `kPointsPerWheelNotch` points. On both,
// as on the platform, a positive y means the content moves down (the user scrolls towards the
// top) and a positive x that it moves right; Qt's deltas already follow the user's choice of
// natural scrolling. Qt's momentum phase is the platform's momentum phase with no gesture phase.
platform::sim::ScrollInput scrollInput(const QWheelEvent& event);

inline constexpr double kPointsPerWheelNotch = 10;

}  // namespace lumora::app
