#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/accessibility/ax_element.h"
#include "engine/discovery/record_history.h"
#include "engine/model/captured_window.h"
#include "platform/screen_capture.h"
#include "platform/workspace.h"

namespace vitrail {

// The screen-capture half of a discovery: which shareable windows count, and how one becomes a
// record tied to its accessibility element.

// Smallest width and height, in points, of a shareable window that counts.
inline constexpr double kMinimumScreenCaptureWindowSize = 100;
// The only layer of shareable windows that counts: normal windows.
inline constexpr std::int64_t kScreenCaptureWindowLayer = 0;
// How far each of x, y, width and height may differ when an element is matched by its frame.
inline constexpr double kScreenCaptureFrameTolerance = 10;

// Large enough, a normal window, and on screen. Logs the verdict at debug level either way.
bool acceptsScreenCaptureWindow(const lumora::platform::ShareableWindow& window);

// The element among `elements` that is the shareable window: the first with its window number,
// else the first whose title matches it fuzzily or whose frame lies within
// kScreenCaptureFrameTolerance of it. Makes accessibility calls.
std::optional<AXElement> matchAccessibilityElement(const lumora::platform::ShareableWindow& window,
                                                   const std::vector<AXElement>& elements);

// The record of a shareable window of `application`, or none when none of the application's
// listed windows matches it or the match has neither a close nor a minimize button. Makes
// accessibility calls: runs on the discovery queue.
std::optional<CapturedWindow> buildFromScreenCapture(const lumora::platform::ShareableWindow& window,
                                                     const lumora::platform::RunningApplication& application,
                                                     const BuildContext& context);

}  // namespace vitrail
