#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/dock/stage_manager_hover_detector.h"
#include "platform/accessibility.h"
#include "platform/events.h"
#include "platform/geometry.h"
#include "platform/workspace.h"
#include "runtime/one_shot_timer.h"

namespace lumora::app {

// Watches the pointer system-wide and turns it into a few debounced events: an application's Dock
// icon or a Stage Manager group was hovered long enough, the hover ended, a Dock icon was pressed.
// It knows nothing of windows or panels; its owner drives those from the callbacks.
//
// Points are top-left global coordinates (the accessibility convention) unless a name says
// otherwise. Main thread only. Made with std::make_shared: the event monitors and the hover timer
// hold it weakly and do nothing once it is gone.
class DockMonitor : public std::enable_shared_from_this<DockMonitor> {
 public:
  struct DockClickContext {
    platform::RunningApplicationPtr app;
    bool wasActive = false;  // as the application was at mouse-down, before the Dock reacted
    bool wasHidden = false;
    std::uint64_t modifiers = 0;  // the mouse-down's modifier flags
    // A right-button press: the Dock opens the icon's menu instead of acting on the application.
    bool secondaryButton = false;
  };

  // Mouse-moved anywhere and both buttons' presses; the local monitor sees only movement, over the
  // application's own windows (the preview panel), where global monitors see nothing.
  static constexpr std::uint64_t kGlobalEventMask = platform::eventMask(platform::EventType::leftMouseDown) |
                                                    platform::eventMask(platform::EventType::rightMouseDown) |
                                                    platform::eventMask(platform::EventType::mouseMoved);
  static constexpr std::uint64_t kLocalEventMask = platform::eventMask(platform::EventType::mouseMoved);

  // The Dock's bundle identifier.
  static constexpr const char* kDockBundleID = "com.apple.dock";
  static constexpr const char* kHoverDelayKey = "hoverDelay";
  static constexpr const char* kShowStageManagerPreviewsKey = "showStageManagerPreviews";
  static constexpr runtime::Duration kDefaultHoverDelay = std::chrono::milliseconds(400);
  // Lets the pointer cross the gap between the Dock and the panel without ending the hover.
  static constexpr runtime::Duration kHoverEndGrace = std::chrono::milliseconds(200);

  DockMonitor();
  DockMonitor(const DockMonitor&) = delete;
  DockMonitor& operator=(const DockMonitor&) = delete;

  std::function<void(std::optional<std::string> bundleID, platform::RunningApplicationPtr app)> onAppHovered;
  std::function<void()> onHoverEnded;
  std::function<void(std::optional<DockClickContext> context)> onDockIconClicked;
  std::function<void(StageManagerHoverDetector::Group group)> onStageGroupHovered;
  std::function<void()> onPermissionError;
  std::function<bool(platform::Point point)> isMouseOverPanel;

  // Finds the Dock's process. A Dock that restarts later is followed only by calling this again.
  void locateDock();
  // Installs the global and local monitors (replacing any this monitor installed before), or
  // reports why it cannot.
  void startEventMonitors();
  void stopEventMonitors();
  // Forgets the hovered icon or group and drops the pending timer; whether the pointer is over the
  // panel stays as it was.
  void resetHoverState();

  // The Dock item (of the Dock's application element) whose bundle is `bundleID`.
  static std::optional<platform::Element> dockItemForBundleID(const std::string& bundleID,
                                                              const platform::Element& dockElement);
  // The frames of every Dock item whose bundle is `bundleID`, in the Dock's order: one on a Dock
  // that shows an application once, one per window on a taskbar that shows each window.
  static std::vector<platform::Rect> dockItemFramesForBundleID(const std::string& bundleID,
                                                               const platform::Element& dockElement);
  // The element's "AXPosition" and "AXSize" as one rectangle.
  static std::optional<platform::Rect> frameOfElement(const platform::Element& element);
  // From the toolkit's bottom-left coordinates, flipped on the primary screen's height.
  static platform::Point toAccessibilityCoordinates(platform::Point bottomLeft);
  // The group's window numbers ascending, joined with ",": the same windows in any order give the
  // same key.
  static std::string stageGroupKey(const StageManagerHoverDetector::Group& group);

  // --- The hover state, for snapshots ---
  const std::optional<std::string>& lastHoveredBundleID() const { return lastHoveredBundleID_; }
  const std::optional<std::string>& lastStageGroupKey() const { return lastStageGroupKey_; }
  bool isHoveringPanel() const { return isHoveringPanel_; }
  bool hasPendingHoverTimer() const { return hoverTimer_.isPending(); }
  std::optional<platform::Pid> dockPID() const { return dockPID_; }
  const platform::Element& dockAXElement() const { return dockAXElement_; }
  bool hasGlobalMonitor() const { return mouseMonitor_ != nullptr; }
  bool hasLocalMonitor() const { return localMouseMonitor_ != nullptr; }

 private:
  void handleGlobalEvent(const platform::Event& event);
  void handleMouseMoved(platform::Point point);
  void handleMouseDown(std::uint64_t modifiers, bool secondaryButton, platform::Point point);
  platform::RunningApplicationPtr dockAppAtPoint(platform::Point point) const;
  std::optional<StageManagerHoverDetector::Group> stageGroupAtPoint(platform::Point point) const;
  void scheduleStageGroupHover(StageManagerHoverDetector::Group group);
  void scheduleHoverEnd();
  // Replaces whatever timer is pending; `fire` runs on the main thread only while this monitor lives.
  void armHoverTimer(runtime::Duration delay, std::function<void(DockMonitor&)> fire);
  std::weak_ptr<DockMonitor> weakSelf();

  std::shared_ptr<platform::EventMonitorToken> mouseMonitor_;
  std::shared_ptr<platform::EventMonitorToken> localMouseMonitor_;
  std::optional<platform::Pid> dockPID_;
  platform::Element dockAXElement_;
  std::optional<std::string> lastHoveredBundleID_;
  std::optional<std::string> lastStageGroupKey_;
  runtime::OneShotTimer hoverTimer_;
  bool isHoveringPanel_ = false;
};

}  // namespace lumora::app
