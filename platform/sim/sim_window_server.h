#pragma once

#include <memory>

#include "platform/window_server.h"

namespace lumora::platform::sim {

class World;

// The window server's public calls over the simulated world. Window titles appear in the window
// list only with the screen-recording permission, as on the real platform; rows of desktop
// elements (negative layers) are left out with kCGWindowListExcludeDesktopElements.
class SimWindowServer final : public WindowServer {
 public:
  explicit SimWindowServer(std::shared_ptr<World> world) : world_(std::move(world)) {}

  std::optional<Array> copyWindowInfo(std::uint32_t options, WindowNumber relativeToWindow) override;
  std::int32_t windowLevelForKey(WindowLevelKey key) override;
  std::optional<std::vector<DisplayID>> displaysWithRect(const Rect& rect, std::uint32_t maxDisplays) override;
  DisplayID mainDisplayID() override;
  // The picture of one window (`window` set); a rectangle of the screen is not offered.
  Image createWindowImage(const Rect& bounds, std::uint32_t listOption, WindowNumber window,
                          std::uint32_t imageOption) override;
  bool preflightScreenCaptureAccess() override;
  // Asks for screen recording (counted as a prompt) when it is not granted.
  bool createDisplayStream(DisplayID display, std::size_t width, std::size_t height) override;

 private:
  std::shared_ptr<World> world_;
};

}  // namespace lumora::platform::sim
