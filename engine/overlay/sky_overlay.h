#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "engine/overlay/overlay_anchor.h"
#include "platform/screens.h"
#include "platform/topmost_window.h"

namespace vitrail {

class OverlayManager;

// Shows an overlay while a Boolean binding is true, for as long as the view it belongs to is on
// screen: the view's owner reports its appearance, every change of the binding and its
// disappearance; the content is built each time the overlay is shown.
class SkyOverlay {
 public:
  using ContentBuilder = std::function<std::shared_ptr<lumora::platform::WindowContent>()>;

  SkyOverlay(OverlayManager& manager, OverlayAnchor anchor, OverlayVisibility visibility,
             std::optional<lumora::platform::Screen> screen, ContentBuilder content);

  // The view appeared with the binding at `isEnabled`.
  void appeared(bool isEnabled);
  // The binding was set; only a change of its value shows or clears the overlay.
  void bindingChanged(bool isEnabled);
  void disappeared();

 private:
  void show();
  void disable();

  OverlayManager& manager_;
  OverlayAnchor anchor_;
  OverlayVisibility visibility_;
  std::optional<lumora::platform::Screen> screen_;
  ContentBuilder content_;
  bool isEnabled_ = false;
};

}  // namespace vitrail
