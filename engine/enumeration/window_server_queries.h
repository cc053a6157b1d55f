#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/model/cg_window_descriptor.h"
#include "engine/model/identifiers.h"
#include "platform/private_window_server/private_window_server.h"

namespace vitrail {

// The window server's answers that the enumeration rules rely on. None of them fails: a window
// list the server does not give reads as empty, a level it does not give as 0.

using ConnectionID = lumora::platform::ConnectionID;

// This process's connection to the window server.
ConnectionID cgsMainConnection();

// The process's normal windows (layer 0) from the window list without desktop elements, front to
// back.
std::vector<CGWindowDescriptor> cgWindowDescriptors(Pid pid);

// The Spaces that the on-screen normal windows are on: what the user currently sees.
std::set<SpaceID> activeSpaceIDs();

// The Spaces (of any kind) the window server lists for the window.
std::vector<SpaceID> cgsWindowSpaces(ConnectionID connection, WindowID window);
// The window's level; 0 when the server does not say.
std::int32_t cgsWindowLevel(ConnectionID connection, WindowID window);
// The window's title property; none when the call fails or the value is no string.
std::optional<std::string> cgsWindowTitle(ConnectionID connection, WindowID window);

// The level of ordinary document windows.
std::int32_t normalWindowLevel();

// The same questions about one window number, asked over the main connection.
namespace window_number {
std::vector<SpaceID> spaces(WindowID window);
std::optional<std::string> title(WindowID window);
std::int32_t level(WindowID window);
bool isAtNormalLevelOrAbove(WindowID window);
}  // namespace window_number

}  // namespace vitrail
