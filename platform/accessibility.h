#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ax_error.h"
#include "platform/element.h"
#include "platform/value.h"

namespace lumora::platform {

using Pid = std::int32_t;
using WindowNumber = std::uint32_t;

// Called on the main thread with the observer's process, the element the notification names,
// the notification name and the context given at registration.
using ObserverCallback =
    std::function<void(Pid pid, const Element& element, const std::string& notification, void* context)>;

// An accessibility observer of one process. Its notifications are delivered only while it is
// scheduled on the main run loop.
class AXObserver {
 public:
  virtual ~AXObserver() = default;
  virtual Pid pid() const = 0;
  virtual AXError addNotification(const Element& element, const std::string& notification, void* context) = 0;
  virtual AXError removeNotification(const Element& element, const std::string& notification) = 0;
  // Adds or removes the observer's run-loop source on the main run loop (default mode).
  virtual void setScheduledOnMainRunLoop(bool scheduled) = 0;
};

// The accessibility interface: element creation, attribute reads and writes, actions, messaging
// timeouts, observers, the trust test, and the two private accessibility functions.
class Accessibility {
 public:
  virtual ~Accessibility() = default;

  virtual Element createApplication(Pid pid) = 0;
  virtual Element createSystemWide() = 0;

  virtual AXResult<Value> copyAttributeValue(const Element& element, const std::string& attribute) = 0;
  virtual AXError setAttributeValue(const Element& element, const std::string& attribute, const Value& value) = 0;
  virtual AXError performAction(const Element& element, const std::string& action) = 0;
  virtual AXResult<Pid> getPid(const Element& element) = 0;
  // Timeout for calls on this element; on the system-wide element, the default for all elements.
  virtual AXError setMessagingTimeout(const Element& element, float seconds) = 0;
  virtual AXResult<Element> copyElementAtPosition(const Element& application, float x, float y) = 0;

  virtual AXResult<std::shared_ptr<AXObserver>> createObserver(Pid pid, ObserverCallback callback) = 0;

  virtual bool isProcessTrusted() = 0;
  // With `prompt` the platform shows its permission prompt when the process is not trusted.
  virtual bool isProcessTrustedWithOptions(bool prompt) = 0;

  // Private: the element's window number. Absent when the platform lacks the function.
  virtual std::optional<AXResult<WindowNumber>> getWindow(const Element& element) = 0;
  // Private: the element a 20-byte remote token names, or none (also when the function is missing).
  virtual std::optional<Element> createWithRemoteToken(const std::array<std::uint8_t, 20>& token) = 0;
};

// Attribute, action and notification names the system uses.
namespace ax {
inline constexpr const char* kTitle = "AXTitle";
inline constexpr const char* kRole = "AXRole";
inline constexpr const char* kSubrole = "AXSubrole";
inline constexpr const char* kMinimized = "AXMinimized";
inline constexpr const char* kFullScreen = "AXFullScreen";
inline constexpr const char* kMain = "AXMain";
inline constexpr const char* kHidden = "AXHidden";
inline constexpr const char* kPosition = "AXPosition";
inline constexpr const char* kSize = "AXSize";
inline constexpr const char* kParent = "AXParent";
inline constexpr const char* kChildren = "AXChildren";
inline constexpr const char* kWindows = "AXWindows";
inline constexpr const char* kFocusedWindow = "AXFocusedWindow";
inline constexpr const char* kMainWindow = "AXMainWindow";
inline constexpr const char* kCloseButton = "AXCloseButton";
inline constexpr const char* kMinimizeButton = "AXMinimizeButton";
inline constexpr const char* kZoomButton = "AXZoomButton";
inline constexpr const char* kUrl = "AXURL";
inline constexpr const char* kStatusLabel = "AXStatusLabel";
inline constexpr const char* kWindowsIDs = "AXWindowsIDs";

inline constexpr const char* kRoleApplication = "AXApplication";
inline constexpr const char* kRoleWindow = "AXWindow";
inline constexpr const char* kRoleList = "AXList";
inline constexpr const char* kRoleButton = "AXButton";
inline constexpr const char* kRoleDockItem = "AXDockItem";
inline constexpr const char* kSubroleStandardWindow = "AXStandardWindow";
inline constexpr const char* kSubroleDialog = "AXDialog";
inline constexpr const char* kSubroleFloatingWindow = "AXFloatingWindow";
inline constexpr const char* kSubroleApplicationDockItem = "AXApplicationDockItem";

inline constexpr const char* kActionPress = "AXPress";
inline constexpr const char* kActionRaise = "AXRaise";

inline constexpr const char* kWindowCreated = "AXWindowCreated";
inline constexpr const char* kUIElementDestroyed = "AXUIElementDestroyed";
inline constexpr const char* kWindowMiniaturized = "AXWindowMiniaturized";
inline constexpr const char* kWindowDeminiaturized = "AXWindowDeminiaturized";
inline constexpr const char* kApplicationHidden = "AXApplicationHidden";
inline constexpr const char* kApplicationShown = "AXApplicationShown";
inline constexpr const char* kFocusedWindowChanged = "AXFocusedWindowChanged";
inline constexpr const char* kWindowResized = "AXWindowResized";
inline constexpr const char* kWindowMoved = "AXWindowMoved";
inline constexpr const char* kTitleChanged = "AXTitleChanged";
inline constexpr const char* kMainWindowChanged = "AXMainWindowChanged";
}  // namespace ax

}  // namespace lumora::platform
