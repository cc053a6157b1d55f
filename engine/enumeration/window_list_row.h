#pragma once

#include <optional>

#include "engine/accessibility/value_cast.h"
#include "engine/model/cg_window_descriptor.h"
#include "platform/value.h"

namespace vitrail {

// The entry `key` of a window-list row converted to T; none when the row has no such entry or it
// is of another kind.
template <class T>
std::optional<T> rowValue(const lumora::platform::Value& row, const char* key) {
  const lumora::platform::Value* value = row.find(key);
  if (!value) return std::nullopt;
  return valueAs<T>(*value);
}

// One row (a dictionary) of the window server's window list as a descriptor. A row without a
// window number — or one that is no dictionary — gives none; every other missing or mistyped key
// takes its default: no title, owner 0, layer 0, alpha 1.0, off screen, and 0 for each missing
// part of the frame (the zero rectangle without a frame at all).
std::optional<CGWindowDescriptor> descriptorFromRow(const lumora::platform::Value& row);

}  // namespace vitrail
