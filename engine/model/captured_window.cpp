/*
 * Builds CapturedWindow records and derives changed copies from them. The constructor moves each
 * owned field in. Each with… method copies the whole record and then overwrites only the fields it
 * names, so identity, preview image, preview time and creation time carry over. The preview
 * setters keep the image and its timestamp in step. ownerApplication asks the current platform's
 * workspace by pid on each call instead of holding an application handle.
 */
#include "engine/model/captured_window.h"

#include <utility>

#include "platform/platform.h"

namespace vitrail {

CapturedWindow::CapturedWindow(WindowID id, std::optional<std::string> title, std::optional<std::string> ownerBundleID,
                               Pid ownerPID, lumora::platform::Rect bounds, bool isMinimized, bool isFullscreen,
                               bool isOwnerHidden, bool isVisible, std::optional<DisplayID> owningDisplayID,
                               std::optional<SpaceID> desktopSpace, lumora::runtime::WallTime lastInteractionTime,
                               lumora::runtime::WallTime creationTime, lumora::platform::Element axElement,
                               lumora::platform::Element appAxElement,
                               std::optional<lumora::platform::Element> closeButton,
                               std::optional<std::string> subrole)
    : id_(id),
      title_(std::move(title)),
      ownerBundleID_(std::move(ownerBundleID)),
      ownerPID_(ownerPID),
      bounds_(bounds),
      isMinimized_(isMinimized),
      isFullscreen_(isFullscreen),
      isOwnerHidden_(isOwnerHidden),
      isVisible_(isVisible),
      owningDisplayID_(owningDisplayID),
      desktopSpace_(desktopSpace),
      lastInteractionTime_(lastInteractionTime),
      creationTime_(creationTime),
      axElement_(std::move(axElement)),
      appAxElement_(std::move(appAxElement)),
      closeButton_(std::move(closeButton)),
      subrole_(std::move(subrole)) {}

// The result depends on which platform is current at the time of the call and on whether the
// workspace still reports the pid.
lumora::platform::RunningApplicationPtr CapturedWindow::ownerApplication() const {
  return lumora::platform::current().workspace().runningApplication(ownerPID_);
}

// A null image goes through clearPreview, so a timestamp is never left without an image.
void CapturedWindow::setPreview(lumora::platform::Image image, lumora::runtime::WallTime timestamp) {
  if (!image) {
    clearPreview();
    return;
  }
  // The parameter is already this call's own handle, so it is moved in rather than retained again.
  cachedPreview_ = std::move(image);
  previewTimestamp_ = timestamp;
}

// Both are reset together to keep previewTimestamp present exactly when an image is.
void CapturedWindow::clearPreview() {
  cachedPreview_ = nullptr;
  previewTimestamp_.reset();
}

CapturedWindow CapturedWindow::withTitle(std::optional<std::string> title) const {
  CapturedWindow copy = *this;
  copy.title_ = std::move(title);
  return copy;
}

// The frame, fullscreen flag, display and interaction time are replaced as a group. Minimized,
// hidden, space and preview stay as they were.
CapturedWindow CapturedWindow::withFrame(lumora::platform::Rect bounds, bool isFullscreen,
                                         std::optional<DisplayID> owningDisplayID,
                                         lumora::runtime::WallTime lastInteractionTime) const {
  CapturedWindow copy = *this;
  copy.bounds_ = bounds;
  copy.isFullscreen_ = isFullscreen;
  copy.owningDisplayID_ = owningDisplayID;
  copy.lastInteractionTime_ = lastInteractionTime;
  return copy;
}

CapturedWindow CapturedWindow::withLastInteractionTime(lumora::runtime::WallTime lastInteractionTime) const {
  CapturedWindow copy = *this;
  copy.lastInteractionTime_ = lastInteractionTime;
  return copy;
}

}  // namespace vitrail
