#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/geometry.h"

namespace lumora::platform {

enum class EventType : int {
  leftMouseDown = 1,
  leftMouseUp = 2,
  rightMouseDown = 3,
  rightMouseUp = 4,
  mouseMoved = 5,
  leftMouseDragged = 6,
  rightMouseDragged = 7,
  flagsChanged = 12,
  scrollWheel = 22,
  otherMouseDown = 25,
  otherMouseUp = 26,
  otherMouseDragged = 27,
};

// Event masks are 1 << type.
constexpr std::uint64_t eventMask(EventType t) { return std::uint64_t{1} << static_cast<int>(t); }

namespace modifier {
inline constexpr std::uint64_t kShift = 1u << 17;
inline constexpr std::uint64_t kControl = 1u << 18;
inline constexpr std::uint64_t kOption = 1u << 19;
inline constexpr std::uint64_t kCommand = 1u << 20;
}  // namespace modifier

// The held modifier keys as the system writes them, in the order ⌥⌘⇧⌃ ("" when none).
std::string modifierSymbols(std::uint64_t flags);

// Phases of a scroll gesture.
enum class ScrollPhase : int { none = 0, began = 1, stationary = 2, changed = 4, ended = 8, cancelled = 16, mayBegin = 32 };

struct Event {
  EventType type = EventType::mouseMoved;
  Point locationInWindow;  // bottom-left global coordinates for global events
  std::uint64_t modifierFlags = 0;
  double scrollingDeltaX = 0;
  double scrollingDeltaY = 0;
  bool hasPreciseScrollingDeltas = false;
  ScrollPhase phase = ScrollPhase::none;
  ScrollPhase momentumPhase = ScrollPhase::none;
};

class EventMonitorToken {
 public:
  virtual ~EventMonitorToken() = default;
};

// System-wide input: global monitors see events sent to other applications, local monitors see
// the application's own events and may swallow them (return none).
class Events {
 public:
  virtual ~Events() = default;
  // Null when the system refused (no permission).
  virtual std::shared_ptr<EventMonitorToken> addGlobalMonitor(std::uint64_t mask, std::function<void(const Event&)> handler) = 0;
  virtual std::shared_ptr<EventMonitorToken> addLocalMonitor(
      std::uint64_t mask, std::function<std::optional<Event>(const Event&)> handler) = 0;
  virtual void removeMonitor(const std::shared_ptr<EventMonitorToken>& token) = 0;
  virtual Point mouseLocation() = 0;  // bottom-left global coordinates
  virtual std::uint64_t modifierFlags() = 0;
};

}  // namespace lumora::platform
