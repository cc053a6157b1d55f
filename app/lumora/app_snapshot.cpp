#include "app/lumora/app_snapshot.h"

#include <cstdio>

#include <QAbstractButton>
#include <QWidget>

#include "app/preview/views/preview_panel_view.h"
#include "app/shell/lifecycle/app_delegate.h"
#include "app/shell/settings_window/settings_window_controller.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_own_application.h"

namespace lumora::app {
namespace {

const char* yesNo(bool flag) { return flag ? "true" : "false"; }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string formatAlpha(double alpha) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", alpha);
  return text;
}

const char* stepName(OnboardingCoordinator::Step step) {
  switch (step) {
    case OnboardingCoordinator::Step::welcome: return "welcome";
    case OnboardingCoordinator::Step::accessibility: return "accessibility";
    case OnboardingCoordinator::Step::screenRecording: return "screenRecording";
  }
  return "?";
}

const char* policyName(platform::ActivationPolicy policy) {
  switch (policy) {
    case platform::ActivationPolicy::regular: return "regular";
    case platform::ActivationPolicy::accessory: return "accessory";
    case platform::ActivationPolicy::prohibited: return "prohibited";
  }
  return "?";
}

// The buttons a person sees in the window, in reading order.
std::string visibleButtons(const QWidget& content) {
  std::string result;
  for (const auto* button : content.findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(&content)) continue;
    if (!result.empty()) result += ", ";
    result += quoted(button->text().toStdString());
  }
  return result.empty() ? "none" : result;
}

std::string hoverState(const DockMonitor& monitor) {
  const auto pending = [&] { return monitor.hasPendingHoverTimer() ? " (pending)" : " (shown)"; };
  if (monitor.isHoveringPanel()) return "over the panel";
  if (const auto& bundle = monitor.lastHoveredBundleID()) return "icon " + *bundle + pending();
  if (const auto& key = monitor.lastStageGroupKey()) return "Stage Manager group [" + *key + "]" + pending();
  return monitor.hasPendingHoverTimer() ? "ending (hover-end grace running)" : "idle";
}

std::string dockMonitorLine(const AppDelegate& delegate) {
  const DockMonitor* monitor = delegate.dockMonitor();
  if (monitor == nullptr) return "dock monitor: not started";
  std::string line = "dock monitor: Dock ";
  line += monitor->dockPID() ? "pid " + std::to_string(*monitor->dockPID()) : std::string("not found");
  line += ", global monitor ";
  line += monitor->hasGlobalMonitor() ? "on" : "off";
  line += ", local monitor ";
  line += monitor->hasLocalMonitor() ? "on" : "off";
  line += ", hover: " + hoverState(*monitor);
  return line;
}

// What a card shows in its image area.
std::string cardContent(const PreviewPanelView& view, int index) {
  const WindowInfo& window = view.cardWindow(index);
  if (view.cardShowsImage(index)) return window.isMinimized ? "image (dimmed, minimized badge)" : "image";
  if (window.isMinimized) return "minimized placeholder";
  if (window.isOnAnotherSpace) return "another-Space placeholder";
  return "progress indicator";
}

std::string largePreviewLine(const AppDelegate& delegate) {
  const PreviewPanelController* controller = delegate.previewController();
  const OwnWindow* large = controller ? controller->largePanel() : nullptr;
  if (large == nullptr || !large->isVisible() || !controller->largePreviewWindow()) return "large preview: hidden";
  return "large preview: window " + std::to_string(controller->largePreviewWindow()->id) + " at " +
         platform::describe(large->frame()) + ", alpha " + formatAlpha(large->alphaValue());
}

std::vector<std::string> panelLines(const AppDelegate& delegate, double primaryHeight) {
  const PreviewPanelController* controller = delegate.previewController();
  if (controller == nullptr || !controller->isPanelVisible()) return {"panel: hidden"};
  const OwnWindow& panel = *controller->panel();
  const PreviewPanelView* view = controller->panelView();
  std::string line = "panel: ";
  line += controller->isFadingOut() ? "fading out" : "shown";
  if (const auto& app = controller->currentApp()) {
    line += " for " + app->localizedName().value_or("?") + " (" + std::to_string(app->processIdentifier()) + ")";
  }
  if (const auto& anchor = controller->currentAnchor()) {
    line += ", anchored at the Stage Manager group " + platform::describe(*anchor);
  } else if (controller->currentApp()) {
    line += ", anchored at its Dock icon";
  }
  line += ", frame " + platform::describe(panel.frame()) + " top-left, " +
          platform::describe(platform::flipped(panel.frame(), primaryHeight)) + " bottom-left, alpha " +
          formatAlpha(panel.alphaValue());
  std::vector<std::string> lines{line};
  for (int i = 0; view != nullptr && i < view->cardCount(); ++i) {
    const WindowInfo& window = view->cardWindow(i);
    std::string card = "  card " + std::to_string(i + 1) + ": " + std::to_string(window.id) + " " + quoted(window.title);
    if (window.isMinimized) card += " [minimized]";
    if (window.isOnAnotherSpace) card += " [other Space]";
    if (window.isActive) card += " [active]";
    if (view->cardIsHovered(i)) card += " [hovered]";
    card += ", shows " + cardContent(*view, i);
    lines.push_back(card);
  }
  return lines;
}

// Frame, level, and whether the window is hidden or key.
std::string windowState(const OwnWindow& window) {
  return platform::describe(window.frame()) + (window.level() == WindowLevel::floating ? " floating" : " normal") +
         (window.isVisible() ? "" : " hidden") + (window.isKey() ? " key" : "");
}

std::string settingsWindowLine(const AppDelegate& delegate) {
  const SettingsWindowController* controller = delegate.settingsWindowController();
  if (controller == nullptr) return "settings window: none";
  return "settings window: pane " + controller->content().currentPane().identifier + ", " +
         windowState(controller->window());
}

}  // namespace

std::vector<std::string> describeApplication(const AppDelegate& delegate, platform::sim::SimDesktop& desktop) {
  std::vector<std::string> lines;
  auto& own = desktop.ownApplicationSim();
  lines.push_back(std::string("application: ") + (delegate.isTerminated() ? "quit" : delegate.didBootstrapApp() ? "bootstrapped" : "gated") +
                  ", activation policy " + policyName(own.activationPolicy()) + ", active " + yesNo(own.isActive()));
  lines.push_back(std::string("permissions: accessibility ") + yesNo(delegate.permissions().accessibilityGranted()) +
                  ", screen recording " + yesNo(delegate.permissions().screenRecordingGranted()));
  if (const auto item = own.statusItem()) {
    lines.push_back("status item: " + item->symbolName + " " + quoted(item->accessibilityDescription) + " at " +
                    platform::describe(item->frame) + (item->openMenu ? ", menu open" : ""));
  } else {
    lines.push_back("status item: none");
  }
  if (const OwnWindow* window = delegate.onboardingWindow(); window && delegate.onboardingCoordinator()) {
    lines.push_back(std::string("onboarding: step ") + stepName(delegate.onboardingCoordinator()->step()) + ", window " +
                    windowState(*window) + ", buttons " + visibleButtons(*window->content()));
  } else {
    lines.push_back("onboarding: none");
  }
  lines.push_back(settingsWindowLine(delegate));
  std::string ownWindows = "own windows (front to back):";
  const auto states = own.windows();
  for (const auto& state : states) ownWindows += " " + quoted(state.title) + " " + platform::describe(state.frame) + ";";
  if (states.empty()) ownWindows += " none";
  lines.push_back(ownWindows);
  std::string urls = "opened URLs:";
  for (const auto& url : desktop.openedURLs()) urls += " " + url;
  lines.push_back(desktop.openedURLs().empty() ? urls + " none" : urls);
  lines.push_back(dockMonitorLine(delegate));
  for (auto& line : panelLines(delegate, desktop.displays().front().frame.size.height)) lines.push_back(std::move(line));
  lines.push_back(largePreviewLine(delegate));
  return lines;
}

std::vector<std::string> describeMenu(const platform::Menu& menu) {
  std::vector<std::string> lines;
  for (const auto& item : menu.items) {
    if (item.separator) {
      lines.push_back("—");
      continue;
    }
    std::string line = item.enabled ? item.title : "(disabled) " + item.title;
    if (!item.keyEquivalent.empty()) line += "  ⌘" + item.keyEquivalent;
    lines.push_back(line);
  }
  return lines;
}

}  // namespace lumora::app
