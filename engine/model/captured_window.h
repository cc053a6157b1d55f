#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

#include "engine/model/identifiers.h"
#include "platform/element.h"
#include "platform/geometry.h"
#include "platform/image.h"
#include "platform/workspace.h"
#include "runtime/clock.h"

namespace vitrail {

// One window of a regular application, as the engine knows it. A plain value: copying retains
// the element and image handles. Identity is (id, ownerPID, axElement); the hash is the id alone.
//
// The window actions (close, bring to front, ...) live beside the engine's manipulation code, not
// here, so that this record stays a value free of platform calls.
class CapturedWindow {
 public:
  CapturedWindow(WindowID id, std::optional<std::string> title, std::optional<std::string> ownerBundleID,
                 Pid ownerPID, lumora::platform::Rect bounds, bool isMinimized, bool isFullscreen,
                 bool isOwnerHidden, bool isVisible, std::optional<DisplayID> owningDisplayID,
                 std::optional<SpaceID> desktopSpace, lumora::runtime::WallTime lastInteractionTime,
                 lumora::runtime::WallTime creationTime, lumora::platform::Element axElement,
                 lumora::platform::Element appAxElement, std::optional<lumora::platform::Element> closeButton,
                 std::optional<std::string> subrole);

  WindowID id() const { return id_; }
  const std::optional<std::string>& title() const { return title_; }
  const std::optional<std::string>& ownerBundleID() const { return ownerBundleID_; }
  Pid ownerPID() const { return ownerPID_; }
  const lumora::platform::Rect& bounds() const { return bounds_; }
  bool isMinimized() const { return isMinimized_; }
  bool isFullscreen() const { return isFullscreen_; }
  bool isOwnerHidden() const { return isOwnerHidden_; }
  bool isVisible() const { return isVisible_; }
  std::optional<DisplayID> owningDisplayID() const { return owningDisplayID_; }
  std::optional<SpaceID> desktopSpace() const { return desktopSpace_; }
  lumora::runtime::WallTime lastInteractionTime() const { return lastInteractionTime_; }
  lumora::runtime::WallTime creationTime() const { return creationTime_; }
  // Null when no image was captured.
  const lumora::platform::Image& cachedPreview() const { return cachedPreview_; }
  // Present exactly when cachedPreview() is.
  std::optional<lumora::runtime::WallTime> previewTimestamp() const { return previewTimestamp_; }
  const lumora::platform::Element& axElement() const { return axElement_; }
  const lumora::platform::Element& appAxElement() const { return appAxElement_; }
  const std::optional<lumora::platform::Element>& closeButton() const { return closeButton_; }
  const std::optional<std::string>& subrole() const { return subrole_; }

  // Looked up on every read, never stored: null once the process has ended.
  lumora::platform::RunningApplicationPtr ownerApplication() const;
  const lumora::platform::Image& preview() const { return cachedPreview_; }

  void setMinimized(bool minimized) { isMinimized_ = minimized; }
  void setFullscreen(bool fullscreen) { isFullscreen_ = fullscreen; }
  void setOwnerHidden(bool hidden) { isOwnerHidden_ = hidden; }
  // The image and its capture time change together; a null image clears both.
  void setPreview(lumora::platform::Image image, lumora::runtime::WallTime timestamp);
  void clearPreview();

  // Copies the tracker makes when a window reports a change; every other field is kept,
  // the image included.
  CapturedWindow withTitle(std::optional<std::string> title) const;
  CapturedWindow withFrame(lumora::platform::Rect bounds, bool isFullscreen, std::optional<DisplayID> owningDisplayID,
                           lumora::runtime::WallTime lastInteractionTime) const;
  CapturedWindow withLastInteractionTime(lumora::runtime::WallTime lastInteractionTime) const;

  friend bool operator==(const CapturedWindow& a, const CapturedWindow& b) {
    return a.id_ == b.id_ && a.ownerPID_ == b.ownerPID_ && a.axElement_ == b.axElement_;
  }

 private:
  WindowID id_;
  std::optional<std::string> title_;
  std::optional<std::string> ownerBundleID_;
  Pid ownerPID_;
  lumora::platform::Rect bounds_;
  bool isMinimized_;
  bool isFullscreen_;
  bool isOwnerHidden_;
  bool isVisible_;
  std::optional<DisplayID> owningDisplayID_;
  std::optional<SpaceID> desktopSpace_;
  lumora::runtime::WallTime lastInteractionTime_;
  lumora::runtime::WallTime creationTime_;
  lumora::platform::Image cachedPreview_;
  std::optional<lumora::runtime::WallTime> previewTimestamp_;
  lumora::platform::Element axElement_;
  lumora::platform::Element appAxElement_;
  std::optional<lumora::platform::Element> closeButton_;
  std::optional<std::string> subrole_;
};

}  // namespace vitrail

template <>
struct std::hash<vitrail::CapturedWindow> {
  std::size_t operator()(const vitrail::CapturedWindow& window) const noexcept {
    return std::hash<vitrail::WindowID>{}(window.id());
  }
};

namespace vitrail {

// A process's windows as the store keeps them: records with the same id but another owner or
// element share a bucket and are kept apart by equality.
using CapturedWindowSet = std::unordered_set<CapturedWindow>;

}  // namespace vitrail
