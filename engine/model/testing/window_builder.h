/*
 * Builds CapturedWindow values for tests from a WindowSpec whose defaults describe one ordinary
 * visible window, so a test names only the fields it varies, with designated initialisers.
 */
#pragma once

#include <optional>
#include <string>

#include "engine/model/captured_window.h"
#include "engine/model/testing/test_element.h"
#include "runtime/virtual_runtime.h"

namespace vitrail::testing {

// The fields tests vary; the rest take plain defaults. The element defaults to the id's number.
struct WindowSpec {
  WindowID id = 1;
  Pid pid = 100;
  std::optional<int> element = std::nullopt;
  std::optional<std::string> title = "Window";
  std::optional<std::string> bundleID = "com.example.app";
  lumora::platform::Rect bounds{{10, 20}, {800, 600}};
  bool minimized = false;
  bool fullscreen = false;
  bool ownerHidden = false;
  bool visible = true;
  std::optional<SpaceID> space = 1;
  lumora::runtime::WallTime lastInteraction = lumora::runtime::VirtualRuntime::defaultStart();
};

// The display is always 1, the second time argument is the runtime's default start, the slot
// before the final "AXStandardWindow" string stays empty, and the second element is numbered by
// the negated pid, so windows of one pid get equal handles.
inline CapturedWindow makeWindow(const WindowSpec& spec) {
  return CapturedWindow(spec.id, spec.title, spec.bundleID, spec.pid, spec.bounds, spec.minimized, spec.fullscreen,
                        spec.ownerHidden, spec.visible, DisplayID{1}, spec.space, spec.lastInteraction,
                        lumora::runtime::VirtualRuntime::defaultStart(),
                        element(spec.element.value_or(static_cast<int>(spec.id))), element(-spec.pid), std::nullopt,
                        std::string("AXStandardWindow"));
}

}  // namespace vitrail::testing
