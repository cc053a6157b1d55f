#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/accessibility.h"
#include "platform/geometry.h"
#include "platform/image.h"
#include "platform/value.h"

namespace lumora::platform {

using DisplayID = std::uint32_t;

// Keys of a window-list row (a dictionary).
namespace cgkey {
inline constexpr const char* kWindowNumber = "kCGWindowNumber";
inline constexpr const char* kWindowName = "kCGWindowName";
inline constexpr const char* kWindowOwnerPID = "kCGWindowOwnerPID";
inline constexpr const char* kWindowOwnerName = "kCGWindowOwnerName";
inline constexpr const char* kWindowLayer = "kCGWindowLayer";
inline constexpr const char* kWindowAlpha = "kCGWindowAlpha";
inline constexpr const char* kWindowIsOnscreen = "kCGWindowIsOnscreen";
inline constexpr const char* kWindowBounds = "kCGWindowBounds";
}  // namespace cgkey

// Options of the window-list call.
namespace cglist {
inline constexpr std::uint32_t kOptionAll = 0;
inline constexpr std::uint32_t kOptionOnScreenOnly = 1 << 0;
inline constexpr std::uint32_t kOptionOnScreenAboveWindow = 1 << 1;
inline constexpr std::uint32_t kOptionOnScreenBelowWindow = 1 << 2;
inline constexpr std::uint32_t kOptionIncludingWindow = 1 << 3;
inline constexpr std::uint32_t kExcludeDesktopElements = 1 << 4;
}  // namespace cglist

// Keys of CGWindowLevelForKey.
enum class WindowLevelKey : int { base = 0, minimum = 1, desktop = 2, backstopMenu = 3, normal = 4, floating = 5 };

// The window server's public calls.
class WindowServer {
 public:
  virtual ~WindowServer() = default;
  // Rows front to back; absent when the window server returns nothing.
  virtual std::optional<Array> copyWindowInfo(std::uint32_t options, WindowNumber relativeToWindow) = 0;
  virtual std::int32_t windowLevelForKey(WindowLevelKey key) = 0;
  // Up to `maxDisplays` displays that intersect `rect`; absent when the call fails.
  virtual std::optional<std::vector<DisplayID>> displaysWithRect(const Rect& rect, std::uint32_t maxDisplays) = 0;
  virtual DisplayID mainDisplayID() = 0;
  // A public window-image call (a rectangle of the screen, or one window when `window` is set).
  virtual Image createWindowImage(const Rect& bounds, std::uint32_t listOption, WindowNumber window, std::uint32_t imageOption) = 0;

  virtual bool preflightScreenCaptureAccess() = 0;
  // Creating a display stream makes the platform ask for screen recording when undecided.
  virtual bool createDisplayStream(DisplayID display, std::size_t width, std::size_t height) = 0;
};

}  // namespace lumora::platform
