#pragma once

#include <memory>

#include "platform/screen_capture.h"

namespace lumora::platform::sim {

class World;

// The shareable-content query. The content is taken when the query is made and handed to the
// completion on the current runtime's pool (after the fault's delay, if any): the windows front
// to back, with their owning applications. Without the screen-recording permission, or when
// faulted, the completion gets an error instead; a "never" fault keeps the completion for ever.
class SimScreenCapture final : public ScreenCapture {
 public:
  explicit SimScreenCapture(std::shared_ptr<World> world) : world_(std::move(world)) {}

  void getShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly, Completion completion) override;

  static constexpr const char* kPermissionError =
      "The user declined TCCs for application, window, display capture";
  static constexpr const char* kFailureError = "The operation couldn't be completed";

 private:
  std::shared_ptr<World> world_;
};

}  // namespace lumora::platform::sim
