/*
 * Turns one row of the window server's window list into a CGWindowDescriptor. Each key is read
 * through rowValue, and a default replaces any key that is missing or of another type; only the
 * window number is required.
 */
#include "engine/enumeration/window_list_row.h"

#include "platform/window_server.h"

namespace vitrail {
namespace {

namespace cgkey = lumora::platform::cgkey;
using lumora::platform::Value;

lumora::platform::Rect boundsFromRow(const Value& row) {
  const Value* bounds = row.find(cgkey::kWindowBounds);
  if (!bounds) return {};
  // Each of X, Y, Width and Height falls back to 0 on its own, so a frame missing only Y keeps its
  // other three parts.
  const auto part = [&](const char* key) { return rowValue<double>(*bounds, key).value_or(0); };
  return {{part("X"), part("Y")}, {part("Width"), part("Height")}};
}

}  // namespace

std::optional<CGWindowDescriptor> descriptorFromRow(const Value& row) {
  // Per the tests, a number given as a string or as -1 also fails here, so such rows give no
  // descriptor.
  const auto windowID = rowValue<WindowID>(row, cgkey::kWindowNumber);
  if (!windowID) return std::nullopt;
  CGWindowDescriptor descriptor;
  descriptor.windowID = *windowID;
  descriptor.title = rowValue<std::string>(row, cgkey::kWindowName);
  descriptor.bounds = boundsFromRow(row);
  descriptor.ownerPID = rowValue<Pid>(row, cgkey::kWindowOwnerPID).value_or(0);
  descriptor.layer = rowValue<std::int64_t>(row, cgkey::kWindowLayer).value_or(0);
  descriptor.alpha = rowValue<double>(row, cgkey::kWindowAlpha).value_or(1.0);
  descriptor.isOnScreen = rowValue<bool>(row, cgkey::kWindowIsOnscreen).value_or(false);
  return descriptor;
}

}  // namespace vitrail
