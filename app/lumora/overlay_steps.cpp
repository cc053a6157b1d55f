/*
 * Turns scenario overlay steps into engine calls and reports the result as text. The scenario's
 * anchor, alignment and visibility values are mapped to the engine's, and each full step makes a
 * new SkyOverlay view over one shared OverlayManager. The lock observer, Space operator and
 * manager are made on the first full step and kept afterwards. Switch-only steps only toggle the
 * current view's binding. describe reads the manager, lock observer and Space operator to build
 * the `print app` line.
 */
#include "app/lumora/overlay_steps.h"

#include "app/lumora/overlay_badge.h"
#include "app/qt/widget_window_content.h"
#include "engine/overlay/overlay_manager.h"
#include "engine/overlay/sky_light_space_operator.h"
#include "engine/overlay/sky_overlay.h"
#include "engine/screen_lock/screen_lock_observer.h"
#include "platform/sim/sim_desktop.h"

namespace lumora::app {

namespace sc = platform::sim::scenario;
using vitrail::OverlayAnchor;

namespace {

// The scenario's center, and any value outside the listed cases, falls out of the switch and maps
// to center. The other mapping functions below work the same way.
OverlayAnchor::Horizontal horizontalOf(sc::OverlayChange::Horizontal h) {
  switch (h) {
    case sc::OverlayChange::Horizontal::leading: return OverlayAnchor::Horizontal::leading;
    case sc::OverlayChange::Horizontal::trailing: return OverlayAnchor::Horizontal::trailing;
    case sc::OverlayChange::Horizontal::center: break;
  }
  return OverlayAnchor::Horizontal::center;
}

OverlayAnchor::Vertical verticalOf(sc::OverlayChange::Vertical v) {
  switch (v) {
    case sc::OverlayChange::Vertical::top: return OverlayAnchor::Vertical::top;
    case sc::OverlayChange::Vertical::bottom: return OverlayAnchor::Vertical::bottom;
    case sc::OverlayChange::Vertical::center: break;
  }
  return OverlayAnchor::Vertical::center;
}

vitrail::OverlayVisibility visibilityOf(sc::OverlayChange::Visibility v) {
  switch (v) {
    case sc::OverlayChange::Visibility::lockScreenOnly: return vitrail::OverlayVisibility::lockScreenOnly;
    case sc::OverlayChange::Visibility::unlockedOnly: return vitrail::OverlayVisibility::unlockedOnly;
    case sc::OverlayChange::Visibility::always: break;
  }
  return vitrail::OverlayVisibility::always;
}

// Only the fields the chosen anchor case needs are read: the offset for aboveCenter, the origin
// for origin, the alignments and padding for aligned, and the frame for frame.
OverlayAnchor anchorOf(const sc::OverlayChange& step) {
  switch (step.anchor) {
    case sc::OverlayChange::Anchor::aboveCenter:
      return {OverlayAnchor::AboveCenter{step.offset}};
    case sc::OverlayChange::Anchor::origin:
      return {OverlayAnchor::Origin{step.origin.x, step.origin.y}};
    case sc::OverlayChange::Anchor::aligned:
      return {OverlayAnchor::Aligned{horizontalOf(step.horizontal), verticalOf(step.vertical), step.padding}};
    case sc::OverlayChange::Anchor::frame:
      return {OverlayAnchor::Frame{step.frame}};
    case sc::OverlayChange::Anchor::center:
      break;
  }
  return {OverlayAnchor::Center{}};
}

}  // namespace

OverlaySteps::OverlaySteps(platform::sim::SimDesktop& desktop) : desktop_(desktop) {}

OverlaySteps::~OverlaySteps() = default;

std::optional<std::string> OverlaySteps::play(const sc::OverlayChange& step) {
  // A switch-only step needs a view from an earlier full step. The returned text is the reason the
  // step is refused.
  if (step.switchOnly) {
    if (!view_) return "no view with an overlay is on screen";
    view_->bindingChanged(step.enabled);
    return std::nullopt;
  }
  // The manager holds references to the observer and operator, so they are made first. The members
  // are declared in this same order, which means the manager is destroyed before them.
  if (!manager_) {
    lockObserver_ = std::make_unique<vitrail::ScreenLockObserver>();
    spaceOperator_ = std::make_unique<vitrail::SkyLightSpaceOperator>(desktop_.privateWindowServer());
    manager_ = std::make_unique<vitrail::OverlayManager>(*lockObserver_, *spaceOperator_);
  }
  // The previous view is told it disappeared before the assignment below destroys it and installs
  // the replacement.
  if (view_) view_->disappeared();
  const QString text = QString::fromStdString(step.text);
  // The factory captures a copy of the text and builds a fresh badge widget each time it is
  // called.
  view_ = std::make_unique<vitrail::SkyOverlay>(
      *manager_, anchorOf(step), visibilityOf(step.visibility), std::nullopt,
      [text] { return std::make_shared<WidgetWindowContent>(std::make_unique<OverlayBadge>(text)); });
  view_->appeared(true);
  return std::nullopt;
}

std::vector<std::string> OverlaySteps::describe() const {
  if (!manager_) return {};
  const vitrail::OverlayManager& m = *manager_;
  if (!m.isEnabled()) return {"overlay: off"};
  std::string line = "overlay: enabled (" + std::string(vitrail::name(m.visibility())) + "), anchor " +
                     std::string(m.pinnedAnchor().caseName());
  const platform::TopmostWindow* window = m.overlayWindow();
  // With no window, the line names the lock change the visibility is waiting for: unlocking while
  // locked, locking otherwise.
  if (window == nullptr) return {line + ", waiting for the screen to be " + (lockObserver_->isLocked() ? "unlocked" : "locked")};
  const auto space = spaceOperator_->spaceID();
  // Example: "window 1001 at (1246, 812, 154, 48) bottom-left, level 2147483645, Space 2"; without
  // a Space id the line ends in "no Space".
  line += ", window " + std::to_string(window->windowNumber()) + " at " + platform::describe(window->frame()) +
          " bottom-left, level " + std::to_string(vitrail::OverlayManager::kWindowLevel) + ", " +
          (space ? "Space " + std::to_string(*space) : std::string("no Space"));
  return {line};
}

}  // namespace lumora::app
