#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/topmost_window.h"
#include "platform/workspace.h"

namespace lumora::platform {

// One entry of a menu the application shows; built afresh each time the menu opens.
struct MenuItem {
  std::string title;
  std::string keyEquivalent;  // "" for none
  bool enabled = true;
  bool separator = false;
  std::function<void()> action;  // none: the item does nothing when chosen

  static MenuItem separatorItem() {
    MenuItem item;
    item.separator = true;
    item.enabled = false;
    return item;
  }
};

struct Menu {
  std::vector<MenuItem> items;
};

// The application's item in the system status bar: a button with a symbol image; a click on it
// calls the action, which may open a menu under the item.
class StatusItem {
 public:
  virtual ~StatusItem() = default;
  // The symbol names the image ("dock.rectangle"); the description is what assistive technology reads.
  virtual void setButtonImage(const std::string& symbolName, const std::string& accessibilityDescription) = 0;
  virtual void setAction(std::function<void()> action) = 0;
  // Opens the menu under the item. The platform keeps the menu only while it is open.
  virtual void popUpMenu(const Menu& menu) = 0;
};

// The desktop's light or dark look, as the user chose it for the whole system.
enum class Appearance { light, dark };

// This application itself, as the platform runs it: its activation policy, whether it is the
// active application, its status item and the appearance its views follow. Becoming active posts
// "NSApplicationDidBecomeActiveNotification" on the default center.
class OwnApplication {
 public:
  virtual ~OwnApplication() = default;
  // This process's identifier, as the workspace lists it among the running applications.
  virtual Pid processIdentifier() = 0;
  virtual void setActivationPolicy(ActivationPolicy policy) = 0;
  virtual ActivationPolicy activationPolicy() = 0;
  virtual bool isActive() = 0;
  // Makes the application active even while another one is frontmost.
  virtual void activateIgnoringOtherApps() = 0;
  // Null when the status bar has no room for it.
  virtual std::shared_ptr<StatusItem> addStatusItem() = 0;
  virtual void removeStatusItem(const std::shared_ptr<StatusItem>& item) = 0;
  // The appearance the desktop shows now; views that follow the system read it when they paint.
  virtual Appearance effectiveAppearance() = 0;
  // A new borderless-or-titled window for content that floats above everything, created from its
  // content rectangle (bottom-left global coordinates), style mask, backing and defer flag; it is
  // not on screen until ordered front.
  virtual std::unique_ptr<TopmostWindow> makeTopmostWindow(const Rect& contentRect, std::uint64_t styleMask,
                                                           BackingStore backing, bool defer) = 0;
};

}  // namespace lumora::platform
