#pragma once

#include <functional>

#include "app/qt/own_window.h"

namespace lumora::app {

// Hands the process's updater what it needs (made on the first check) and answers what the
// delegate calls to check. `quit` ends the application in order when "Restart" relaunches it.
// `offline`: the feed is an address on this machine that never answers, so that a scenario's
// check never reaches the network (it ends in the updater's time-out, or first in its refusal of
// a build without a signing key).
std::function<void()> configureProcessUpdates(OwnWindowFactory& windows, std::function<void()> quit, bool offline);

}  // namespace lumora::app
