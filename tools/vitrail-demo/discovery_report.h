#pragma once

#include <functional>
#include <string>

#include "runtime/virtual_runtime.h"

namespace vitrail::demo {

// Runs the engine's full discovery for every regular application of the current platform, in
// virtual time, and tells which windows it accepted and which it rejected and why (the engine's
// own debug lines).
void reportDiscovery(lumora::runtime::VirtualRuntime& runtime, const std::function<void(const std::string&)>& out);

}  // namespace vitrail::demo
