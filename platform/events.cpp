/*
 * Turns modifier flag bits into key symbols, appended in the fixed order ⌥⌘⇧⌃ whatever the bits'
 * order; for example, Shift with Command gives "⌘⇧".
 */
#include "platform/events.h"

namespace lumora::platform {

std::string modifierSymbols(std::uint64_t flags) {
  std::string text;
  if ((flags & modifier::kOption) != 0) text += "⌥";
  if ((flags & modifier::kCommand) != 0) text += "⌘";
  if ((flags & modifier::kShift) != 0) text += "⇧";
  if ((flags & modifier::kControl) != 0) text += "⌃";
  return text;
}

}  // namespace lumora::platform
