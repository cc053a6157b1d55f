#pragma once

#include <string>
#include <string_view>

#include "engine/model/identifiers.h"
#include "platform/workspace.h"

namespace vitrail {

// The texts the tracker builds its debounce keys and log details from.

// A per-process debounce key: "refresh-412".
std::string processKey(std::string_view prefix, Pid pid);
// "pid=412"
std::string pidDetails(Pid pid);
// "pid=412, name=Editor" ("Unknown" for an application without a name).
std::string applicationIdentity(const lumora::platform::RunningApplication& application);
// "pid=412, name=Editor, policy=0", the policy's raw value.
std::string applicationDetails(const lumora::platform::RunningApplication& application);

}  // namespace vitrail
