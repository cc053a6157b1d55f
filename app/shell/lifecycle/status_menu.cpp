/*
 * Builds the status item's menu from the two permission flags and a set of callbacks, each item
 * only carrying the action it was handed. Each missing permission adds a disabled warning line
 * followed by an item that opens that permission's settings. The fixed items follow, with a
 * separator before Quit.
 */
#include "app/shell/lifecycle/status_menu.h"

namespace lumora::app {
namespace {

// keyEquivalent defaults to empty; only Settings and Quit pass one here.
platform::MenuItem item(std::string title, std::function<void()> action, std::string keyEquivalent = "") {
  platform::MenuItem result;
  result.title = std::move(title);
  result.keyEquivalent = std::move(keyEquivalent);
  result.action = std::move(action);
  return result;
}

// A disabled line with no action, so it reads as a notice rather than a command.
platform::MenuItem warning(std::string title) {
  platform::MenuItem result;
  result.title = std::move(title);
  result.enabled = false;
  return result;
}

}  // namespace

platform::Menu buildStatusMenu(bool accessibilityGranted, bool screenRecordingGranted, const StatusMenuActions& actions) {
  platform::Menu menu;
  auto& items = menu.items;
  if (!accessibilityGranted) {
    items.push_back(warning("⚠︎ Accessibility not granted"));
    items.push_back(item("Open Settings…", actions.openAccessibilitySettings));
  }
  if (!screenRecordingGranted) {
    items.push_back(warning("⚠︎ Screen Recording not granted"));
    items.push_back(item("Open Settings…", actions.openScreenRecordingSettings));
  }
  // Only after at least one warning: with both flags true the items are still empty here, so the
  // menu starts directly with About and has no leading separator.
  if (!items.empty()) items.push_back(platform::MenuItem::separatorItem());
  items.push_back(item("About Lumora 2", actions.showAboutPanel));
  items.push_back(item("Settings…", actions.openSettings, ","));
  items.push_back(item("Send Feedback", actions.openFeedbackPage));
  items.push_back(item("Check for Updates", actions.checkForUpdates));
  items.push_back(item("More by Brightwell Software", actions.openMoreByBrightwell));
  items.push_back(platform::MenuItem::separatorItem());
  items.push_back(item("Quit Lumora 2", actions.quit, "q"));
  return menu;
}

}  // namespace lumora::app
