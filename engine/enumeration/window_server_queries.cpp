/*
 * Answers the enumeration rules' window-server questions using the public window list and the
 * private window server. The list is read afresh on each call to cgWindowDescriptors and
 * activeSpaceIDs. activeSpaceIDs then asks, over the main connection, for the Spaces of each
 * on-screen normal window. Private answers that are missing or carry a nonzero status become an
 * empty list, 0 or none. The window_number helpers route single-window questions through the main
 * connection.
 */
#include "engine/enumeration/window_server_queries.h"

#include "engine/enumeration/window_list_row.h"
#include "platform/platform.h"
#include "platform/window_server.h"

namespace vitrail {
namespace {

namespace cgkey = lumora::platform::cgkey;
using lumora::platform::Value;

constexpr const char* kWindowTitleProperty = "kCGSWindowTitle";

lumora::platform::PrivateWindowServer& privateServer() { return lumora::platform::current().privateWindowServer(); }

// The window list without desktop elements, relative to no window.
lumora::platform::Array windowListRows() {
  auto rows =
      lumora::platform::current().windowServer().copyWindowInfo(lumora::platform::cglist::kExcludeDesktopElements, 0);
  // A list the server does not give becomes an empty array, so callers iterate nothing.
  return rows ? std::move(*rows) : lumora::platform::Array{};
}

// A row of a normal window that is on screen; rows that do not say are not.
bool isOnScreenNormalWindow(const Value& row) {
  // Comparing each optional with a value makes a missing or mistyped layer or on-screen flag count
  // as false.
  return rowValue<std::int64_t>(row, cgkey::kWindowLayer) == 0 && rowValue<bool>(row, cgkey::kWindowIsOnscreen) == true;
}

}  // namespace

ConnectionID cgsMainConnection() { return privateServer().mainConnectionID(); }

std::vector<CGWindowDescriptor> cgWindowDescriptors(Pid pid) {
  std::vector<CGWindowDescriptor> descriptors;
  for (const Value& row : windowListRows()) {
    auto descriptor = descriptorFromRow(row);
    // Rows without a usable window number are dropped, and list order is kept, so results stay
    // front to back.
    if (descriptor && descriptor->ownerPID == pid && descriptor->layer == 0) descriptors.push_back(*descriptor);
  }
  return descriptors;
}

std::set<SpaceID> activeSpaceIDs() {
  std::set<SpaceID> active;
  const ConnectionID connection = cgsMainConnection();
  for (const Value& row : windowListRows()) {
    if (!isOnScreenNormalWindow(row)) continue;
    const auto window = rowValue<WindowID>(row, cgkey::kWindowNumber);
    if (!window) continue;
    // Takes the union across windows, so two windows on the same Space add it once.
    for (SpaceID space : cgsWindowSpaces(connection, *window)) active.insert(space);
  }
  return active;
}

std::vector<SpaceID> cgsWindowSpaces(ConnectionID connection, WindowID window) {
  auto spaces = privateServer().copySpacesForWindows(connection, lumora::platform::kAllSpacesMask, {window});
  return spaces ? std::move(*spaces) : std::vector<SpaceID>{};
}

std::int32_t cgsWindowLevel(ConnectionID connection, WindowID window) {
  auto answer = privateServer().getWindowLevel(connection, window);
  // The answer pairs a status with the level; a missing answer or a nonzero status reads as level
  // 0.
  if (!answer || answer->first != 0) return 0;
  return answer->second;
}

std::optional<std::string> cgsWindowTitle(ConnectionID connection, WindowID window) {
  auto answer = privateServer().copyWindowProperty(connection, window, kWindowTitleProperty);
  if (!answer || answer->first != 0) return std::nullopt;
  // A title property that is not a string gives none, just like a failed call.
  return valueAs<std::string>(answer->second);
}

std::int32_t normalWindowLevel() {
  return lumora::platform::current().windowServer().windowLevelForKey(lumora::platform::WindowLevelKey::normal);
}

namespace window_number {
std::vector<SpaceID> spaces(WindowID window) { return cgsWindowSpaces(cgsMainConnection(), window); }
std::optional<std::string> title(WindowID window) { return cgsWindowTitle(cgsMainConnection(), window); }
std::int32_t level(WindowID window) { return cgsWindowLevel(cgsMainConnection(), window); }
// An unreadable level counts as 0 here, so such a window passes whenever the normal level is 0 or
// below.
bool isAtNormalLevelOrAbove(WindowID window) { return level(window) >= normalWindowLevel(); }
}  // namespace window_number

}  // namespace vitrail
