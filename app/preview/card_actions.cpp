// The preview panel controller's actions on a card's window: the card's close, minimize and zoom
// buttons and vertical trackpad swipes over a card. Each acts on the window's accessibility element
// (or through the engine's close) and is followed by a backup refresh, in case the engine reports
// no change.
#include "app/preview/preview_panel_controller.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/diagnostics/diagnostic_output.h"
#include "app/dock/dock_monitor.h"
#include "engine/actions/ax_value_conversion.h"
#include "engine/actions/window_actions.h"
#include "platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/sleep.h"

namespace lumora::app {
namespace {

namespace ax = platform::ax;

platform::Accessibility& access() { return platform::current().accessibility(); }

const char* actionName(WindowAction action) {
  switch (action) {
    case WindowAction::close: return "close";
    case WindowAction::minimize: return "minimize";
    case WindowAction::zoom: return "zoom";
    case WindowAction::swipeMinimize: return "swipeMinimize";
    case WindowAction::swipeRestoreOrMaximize: return "swipeRestoreOrMaximize";
  }
  return "?";
}

// Presses the window's close button after `delay`; a failure shows at the refresh.
runtime::Task<void> closeAfter(vitrail::CapturedWindow window, runtime::Duration delay) {
  const bool slept = co_await runtime::sleepFor(delay);
  if (!slept) co_return;
  try {
    co_await vitrail::actions::close(std::move(window));
  } catch (const std::exception&) {
    // The refresh shows whether the window went.
  }
}

// After a window was restored, brings the application that had the front back to it.
runtime::Task<void> giveFrontBack(platform::RunningApplicationPtr front, SkyLightLoader::SetFrontProcess setFront) {
  const bool slept = co_await runtime::sleepFor(PreviewPanelController::kFrontBackDelay);
  if (!slept) co_return;
  const auto psn = platform::current().privateWindowServer().getProcessForPID(front->processIdentifier());
  if (psn && setFront) setFront(*psn, 0, platform::kFrontProcessWithWindowOptions);
}

}  // namespace

// --- Swipes ---

void PreviewPanelController::installScrollMonitor() {
  removeScrollMonitor();
  // Scrolling still reaches the panel's views: the event goes on unchanged.
  scrollMonitor_ = platform::current().events().addLocalMonitor(
      platform::eventMask(platform::EventType::scrollWheel),
      [weak = weak_from_this()](const platform::Event& event) -> std::optional<platform::Event> {
        if (auto self = weak.lock()) self->handleScrollEvent(event);
        return event;
      });
}

void PreviewPanelController::removeScrollMonitor() {
  if (scrollMonitor_) platform::current().events().removeMonitor(scrollMonitor_);
  scrollMonitor_.reset();
  accumulatedSwipeDeltaY_ = 0;
}

void PreviewPanelController::handleScrollEvent(const platform::Event& event) {
  if (!event.hasPreciseScrollingDeltas || !currentApp_) return;
  const platform::RunningApplicationPtr app = currentApp_;
  switch (event.phase) {
    case platform::ScrollPhase::began:
    case platform::ScrollPhase::cancelled: accumulatedSwipeDeltaY_ = 0; return;
    case platform::ScrollPhase::changed: accumulatedSwipeDeltaY_ += event.scrollingDeltaY; return;
    case platform::ScrollPhase::ended: break;
    default: return;
  }
  const double sum = std::exchange(accumulatedSwipeDeltaY_, 0.0);
  if (std::abs(sum) <= swipeThreshold) return;
  if (!hoveredCardWindow_) {
    writeDiagnostic("[Swipe] threshold passed but no hoveredCardWindow");
    return;
  }
  const WindowInfo window = *hoveredCardWindow_;
  const std::string deltaY = std::to_string(static_cast<long long>(sum));
  const bool up = sum > 0;
  writeDiagnostic(std::string("[Swipe] ") + (up ? "UP" : "DOWN") + " on " + window.title + " (Δy=" + deltaY + ")");
  performAction(up ? WindowAction::swipeRestoreOrMaximize : WindowAction::swipeMinimize, window, app);
}

// --- Actions ---

void PreviewPanelController::performAction(WindowAction action, const WindowInfo& window,
                                           const platform::RunningApplicationPtr& app) {
  writeDiagnostic(std::string("[PreviewPanel] action=") + actionName(action) +
                  " windowID=" + std::to_string(window.id) + " isMinimized=" + (window.isMinimized ? "true" : "false"));
  // A window the engine has no record of cannot be reached; the refresh still runs.
  if (window.capturedWindow) carryOut(action, window);
  scheduleRefresh(app, RefreshKind::backup);
}

// Attribute writes are fire-and-forget: whether the window changed shows at the refresh.
void PreviewPanelController::carryOut(WindowAction action, const WindowInfo& window) {
  const vitrail::CapturedWindow& captured = *window.capturedWindow;
  const platform::Element& element = captured.axElement();
  auto& main = runtime::current().main();
  if (!window.isMinimized) {
    switch (action) {
      case WindowAction::close: runtime::spawn(main, closeAfter(captured, runtime::Duration::zero())); return;
      case WindowAction::minimize:
      case WindowAction::swipeMinimize: access().setAttributeValue(element, ax::kMinimized, true); return;
      case WindowAction::zoom:
      case WindowAction::swipeRestoreOrMaximize: toggleZoom(window); return;
    }
    return;
  }
  switch (action) {
    case WindowAction::close:
      access().setAttributeValue(element, ax::kMinimized, false);
      runtime::spawn(main, closeAfter(captured, kRestoreSettleDelay));
      return;
    case WindowAction::minimize:
    case WindowAction::swipeRestoreOrMaximize: restoreKeepingFocus(element, window.pid); return;
    case WindowAction::zoom:
      access().setAttributeValue(element, ax::kMinimized, false);
      main.postAfter(kRestoreSettleDelay, [weak = weak_from_this(), window] {
        if (auto self = weak.lock()) self->toggleZoom(window);
      });
      return;
    case WindowAction::swipeMinimize: return;
  }
}

void PreviewPanelController::restoreKeepingFocus(const platform::Element& element, platform::Pid pid) {
  const platform::RunningApplicationPtr front = platform::current().workspace().frontmostApplication();
  access().setAttributeValue(element, ax::kMinimized, false);
  if (!front || front->processIdentifier() == pid || front->isTerminated()) return;
  runtime::spawn(runtime::current().main(), giveFrontBack(front, env_.skyLight.slpsSetFrontProcess));
}

// Switches the window between the visible frame of its screen and the frame it had before.
void PreviewPanelController::toggleZoom(const WindowInfo& window) {
  const platform::Element& element = window.capturedWindow->axElement();
  const std::optional<platform::Rect> current = DockMonitor::frameOfElement(element);
  const std::vector<platform::Screen> screens = platform::current().screens().screens();
  if (!current || screens.empty()) return;
  const double height = screens.front().frame.size.height;
  const platform::Point centre = platform::flipped(platform::Point{current->midX(), current->midY()}, height);
  auto screen = std::find_if(screens.begin(), screens.end(),
                             [&](const platform::Screen& s) { return s.frame.contains(centre); });
  if (screen == screens.end()) screen = screens.begin();
  const platform::Rect target = platform::flipped(screen->visibleFrame, height);

  const bool fillsTarget = platform::isNear(*current, target, kZoomTolerance);
  platform::Rect frame = target;
  const auto saved = preZoomFrames_.find(window.id);
  if (fillsTarget && saved != preZoomFrames_.end()) {
    frame = saved->second;
    preZoomFrames_.erase(saved);
  } else {
    preZoomFrames_[window.id] = *current;
  }
  if (const auto origin = vitrail::AXValueConversion::from(frame.origin)) {
    access().setAttributeValue(element, ax::kPosition, *origin);
  }
  if (const auto size = vitrail::AXValueConversion::from(frame.size)) {
    access().setAttributeValue(element, ax::kSize, *size);
  }
}

}  // namespace lumora::app
