#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "platform/geometry.h"

namespace lumora::platform {

struct ShareableApplication {
  Pid processID = 0;
  std::string bundleIdentifier;
  std::string applicationName;
};

struct ShareableWindow {
  WindowNumber windowID = 0;
  Rect frame;  // top-left global coordinates
  std::optional<std::string> title;
  std::optional<ShareableApplication> owningApplication;
  std::int64_t windowLayer = 0;
  bool isOnScreen = false;
};

struct ShareableContent {
  std::vector<ShareableWindow> windows;
};

// The screen-capture service's shareable-content query. The completion runs later, on a thread of
// the platform's, with the content or an error text (permission revoked, service unavailable).
class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;
  using Completion = std::function<void(std::optional<ShareableContent> content, std::optional<std::string> error)>;
  virtual void getShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly, Completion completion) = 0;
};

}  // namespace lumora::platform
