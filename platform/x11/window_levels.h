#pragma once

#include <cstdint>

#include "platform/x11/desktop_model.h"

namespace lumora::platform::x11 {

// The platform's window layer of a client window, from its type: ordinary windows and dialogs 0,
// floating panels (utility, toolbar) 3, the dock 20, menus 101, notifications 23, desktop windows far
// below everything.
std::int32_t windowLayer(const ClientWindow& w);
// Its level: the layer, raised to the floating level for a window kept above the others. A window
// kept below stays at the normal level: taskbars show such windows, so they get cards too.
std::int32_t windowLevel(const ClientWindow& w);

}  // namespace lumora::platform::x11
