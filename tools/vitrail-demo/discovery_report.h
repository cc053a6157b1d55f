#pragma once

#include <functional>
#include <string>

#include "tools/vitrail-demo/demo_time.h"

namespace vitrail::demo {

// Runs the engine's full discovery for every regular application of the current platform and tells
// which windows it accepted and which it rejected and why (the engine's own debug lines).
void reportDiscovery(const DemoTime& time, const std::function<void(const std::string&)>& out);

}  // namespace vitrail::demo
