#pragma once

#include <cstdint>
#include <memory>

#include "platform/geometry.h"
#include "platform/image.h"
#include "platform/window_server.h"

namespace lumora::platform {

// What a client gives a window to show. The platform asks the size it fits in and, where the
// backend composes the window itself, draws it at a size.
class WindowContent {
 public:
  virtual ~WindowContent() = default;
  // The size the content wants, in points; may be 0 × 0.
  virtual Size fittingSize() = 0;
  // The content drawn at `size` (points, one pixel each), top row first.
  virtual Image render(Size size) = 0;
};

namespace window_style {
// The content view fills the whole window, title bar area included.
inline constexpr std::uint64_t kFullSizeContentView = 0x8000;
}  // namespace window_style

namespace collection_behavior {
inline constexpr std::uint32_t kCanJoinAllSpaces = 1u << 0;
inline constexpr std::uint32_t kIgnoresCycle = 1u << 6;
inline constexpr std::uint32_t kFullScreenAuxiliary = 1u << 8;
}  // namespace collection_behavior

enum class BackingStore { buffered };

// How a topmost window looks and behaves.
struct TopmostWindowConfiguration {
  bool opaque = true;
  bool clearBackground = false;
  bool hasShadow = true;
  bool titleHidden = false;
  bool titlebarTransparent = false;
  bool movable = true;
  bool movableByWindowBackground = false;
  int level = 0;
  bool canBecomeVisibleWithoutLogin = false;
  bool ignoresMouseEvents = false;
  std::uint32_t collectionBehavior = 0;
  friend bool operator==(const TopmostWindowConfiguration&, const TopmostWindowConfiguration&) = default;
};

// A window of the application that can float above everything, the lock screen included. It can
// always become the key and the main window. Main thread only.
class TopmostWindow {
 public:
  virtual ~TopmostWindow() = default;
  bool canBecomeKeyWindow() const { return true; }
  bool canBecomeMainWindow() const { return true; }

  virtual WindowNumber windowNumber() const = 0;
  // The window's frame now, bottom-left global coordinates; the user may have dragged it.
  virtual Rect frame() const = 0;
  virtual void configure(const TopmostWindowConfiguration& configuration) = 0;
  // Hosts `content` in the window at `frame` (window coordinates); none removes it.
  virtual void setContentView(std::shared_ptr<WindowContent> content, const Rect& frame) = 0;
  // Puts the window in front of its level whether or not the application is active.
  virtual void orderFrontRegardless() = 0;
  virtual void orderOut() = 0;
};

}  // namespace lumora::platform
