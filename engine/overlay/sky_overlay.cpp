/*
 * Turns a view's lifecycle and its Boolean binding into show and hide calls on the OverlayManager.
 * appeared records the starting value, bindingChanged acts only on a real change, and disappeared
 * always hides. Content is rebuilt from the builder on every show.
 */
#include "engine/overlay/sky_overlay.h"

#include "engine/overlay/overlay_manager.h"

namespace vitrail {

SkyOverlay::SkyOverlay(OverlayManager& manager, OverlayAnchor anchor, OverlayVisibility visibility,
                       std::optional<lumora::platform::Screen> screen, ContentBuilder content)
    : manager_(manager),
      anchor_(std::move(anchor)),
      visibility_(visibility),
      screen_(std::move(screen)),
      content_(std::move(content)) {}

void SkyOverlay::appeared(bool isEnabled) {
  isEnabled_ = isEnabled;
  if (isEnabled) show();
}

void SkyOverlay::bindingChanged(bool isEnabled) {
  if (isEnabled == isEnabled_) return;
  isEnabled_ = isEnabled;
  if (isEnabled) {
    show();
  } else {
    disable();
  }
}

// isEnabled_ is left as it was; the next appeared() sets it again.
void SkyOverlay::disappeared() { disable(); }

void SkyOverlay::show() { manager_.show(content_(), anchor_, visibility_, screen_); }

// Clears the overlay and says so, as hiding it does.
void SkyOverlay::disable() { manager_.hide(); }

}  // namespace vitrail
