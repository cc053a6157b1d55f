#pragma once

#include <functional>

#include "platform/own_application.h"

namespace lumora::app {

// What the status menu's items do.
struct StatusMenuActions {
  std::function<void()> openAccessibilitySettings;
  std::function<void()> openScreenRecordingSettings;
  std::function<void()> showAboutPanel;
  std::function<void()> openSettings;
  std::function<void()> openFeedbackPage;
  std::function<void()> checkForUpdates;
  std::function<void()> openMoreByBrightwell;
  std::function<void()> quit;
};

// The status item's menu, built afresh on every click so that its permission warnings at the top
// show the permissions as they are now.
platform::Menu buildStatusMenu(bool accessibilityGranted, bool screenRecordingGranted, const StatusMenuActions& actions);

}  // namespace lumora::app
