/*
 * Implements the overlay manager. show pins the content, screen, anchor and visibility and enables
 * the overlay, then update uses the observed lock state to decide whether the topmost window
 * should exist. showWindow builds and configures that window, gives it the content and moves it
 * into the private Space; hideWindow records its frame and destroys it. Every field change goes
 * through assign, which sends the field on changes(), and each lock-state event runs update again
 * on the main executor.
 */
#include "engine/overlay/overlay_manager.h"

#include <algorithm>
#include <string>

#include "engine/logging/logger.h"
#include "engine/overlay/sky_light_space_operator.h"
#include "engine/screen_lock/screen_lock_observer.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace vitrail {

namespace platform = lumora::platform;

namespace {

// Joins every Space, stays out of window cycling, and shows beside full-screen windows.
constexpr std::uint32_t kCollectionBehavior = platform::collection_behavior::kCanJoinAllSpaces |
                                              platform::collection_behavior::kIgnoresCycle |
                                              platform::collection_behavior::kFullScreenAuxiliary;

// Every overlay gets the same clear, borderless, shadowless window that receives clicks, sits at
// kWindowLevel and may show before login; only lock-screen overlays are fixed in place.
platform::TopmostWindowConfiguration windowConfiguration(OverlayVisibility visibility) {
  platform::TopmostWindowConfiguration c;
  c.opaque = false;
  c.clearBackground = true;
  c.hasShadow = false;
  c.titleHidden = true;
  c.titlebarTransparent = true;
  c.movable = true;
  c.movableByWindowBackground = true;
  c.level = OverlayManager::kWindowLevel;
  c.canBecomeVisibleWithoutLogin = true;
  c.ignoresMouseEvents = false;
  c.collectionBehavior = kCollectionBehavior;
  // The lock screen's overlay stays where it was put.
  if (visibility == OverlayVisibility::lockScreenOnly) {
    c.movable = false;
    c.movableByWindowBackground = false;
  }
  return c;
}

}  // namespace

OverlayManager& OverlayManager::shared() {
  // Created on first use and never deleted, so the reference stays valid even during static
  // destruction at exit.
  static auto* instance = new OverlayManager(ScreenLockObserver::shared(), SkyLightSpaceOperator::shared());
  return *instance;
}

OverlayManager::OverlayManager(ScreenLockObserver& lockObserver, SkyLightSpaceOperator& spaceOperator)
    : lockObserver_(lockObserver), spaceOperator_(spaceOperator) {
  // The event's payload is ignored, because update reads isLocked() itself.
  cancellable_ = lockObserver_.events().subscribe([this](const bool&) { update(); }, &lumora::runtime::current().main());
}

// The subscription goes first, so that no lock-state event reaches a manager being destroyed.
OverlayManager::~OverlayManager() { cancellable_.cancel(); }

template <class T>
void OverlayManager::assign(T& member, T value, Field field) {
  member = std::move(value);
  changes_.send(field);
}

void OverlayManager::show(std::shared_ptr<platform::WindowContent> content, OverlayAnchor anchor,
                          OverlayVisibility visibility, std::optional<platform::Screen> screen) {
  // Clearing first hides any current window and drops the remembered frame, so a new show places
  // the window by its anchor again.
  clear();
  assign(pinnedContent_, std::move(content), Field::pinnedContent);
  // With no screen given, this pins the main screen at call time, which may itself be absent;
  // targetScreen then falls back further.
  assign(pinnedScreen_, screen ? screen : platform::current().screens().mainScreen(), Field::pinnedScreen);
  assign(pinnedAnchor_, std::move(anchor), Field::pinnedAnchor);
  assign(visibility_, visibility, Field::visibility);
  assign(isEnabled_, true, Field::isEnabled);
  Logger::info("Overlay: enabled (" + std::string(name(visibility)) + ")");
  update();
}

void OverlayManager::hide() {
  clear();
  Logger::info("Overlay: disabled");
}

void OverlayManager::update() {
  if (!isEnabled_) return;
  const bool locked = lockObserver_.isLocked();
  const bool wanted = visibility_ == OverlayVisibility::always ||
                      (visibility_ == OverlayVisibility::lockScreenOnly && locked) ||
                      (visibility_ == OverlayVisibility::unlockedOnly && !locked);
  if (wanted) {
    showWindow();
  } else {
    hideWindow();
  }
}

void OverlayManager::clear() {
  hideWindow();
  assign(pinnedContent_, {}, Field::pinnedContent);
  assign(pinnedScreen_, {}, Field::pinnedScreen);
  lastWindowFrame_.reset();
  assign(isEnabled_, false, Field::isEnabled);
}

void OverlayManager::hideWindow() {
  if (overlayWindow_) {
    // Recorded before the window is destroyed, so a drag by the user survives into the next
    // showWindow.
    lastWindowFrame_ = overlayWindow_->frame();
    overlayWindow_->setContentView(nullptr, {});
    overlayWindow_->orderOut();
    overlayWindow_.reset();
  }
  assign(isShowing_, false, Field::isShowing);
}

std::optional<platform::Screen> OverlayManager::targetScreen() const {
  if (pinnedScreen_) return pinnedScreen_;
  platform::Screens& screens = platform::current().screens();
  if (auto main = screens.mainScreen()) return main;
  const std::vector<platform::Screen> all = screens.screens();
  if (all.empty()) return std::nullopt;
  return all.front();
}

void OverlayManager::showWindow() {
  // If nothing is pinned or the window already exists, there is nothing to do, so repeated updates
  // never make a second window.
  if (!pinnedContent_ || overlayWindow_) return;
  const std::optional<platform::Screen> screen = targetScreen();
  if (!screen) return;

  platform::Size size = pinnedContent_->fittingSize();
  // Each side is at least one point: content that fits in 0 by 0 still gets a 1 by 1 window.
  size.width = std::max(size.width, 1.0);
  size.height = std::max(size.height, 1.0);
  // A remembered frame wins over the anchor and keeps the size it had when it was recorded.
  const platform::Rect frame = lastWindowFrame_ ? *lastWindowFrame_ : pinnedAnchor_.frame(size, screen->frame);

  auto window = platform::current().ownApplication().makeTopmostWindow(
      frame, platform::window_style::kFullSizeContentView, platform::BackingStore::buffered, false);
  window->configure(windowConfiguration(visibility_));
  window->setContentView(pinnedContent_, {{0, 0}, frame.size});
  window->orderFrontRegardless();
  spaceOperator_.moveWindow(window->windowNumber());

  overlayWindow_ = std::move(window);
  assign(isShowing_, true, Field::isShowing);
  Logger::info("Overlay: window shown");
}

}  // namespace vitrail
