/*
 * Builds a plain-text snapshot of the app's visible state on the simulated desktop.
 * describeApplication reads the delegate and the simulated own application and emits lines in a
 * fixed order: application state, permissions, status item, onboarding, settings window, own
 * windows, opened URLs, Dock monitor, preview panel with its cards, and the large preview. Each
 * helper reads one component and returns a fixed placeholder line such as "none", "hidden" or "not
 * started" when the component is absent, so those sections always appear. describeMenu renders a
 * menu as one line per item. Texts are quoted through jsonQuoted.
 */
#include "app/lumora/app_snapshot.h"

#include <cstdio>

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include "app/preview/views/preview_panel_view.h"
#include "app/settings/settings_keys.h"
#include "app/shell/lifecycle/app_delegate.h"
#include "app/shell/onboarding/onboarding_view.h"
#include "app/shell/settings_window/settings_window_controller.h"
#include "platform/sim/scenario/scenario_snapshot.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_own_application.h"

namespace lumora::app {
namespace {

const char* yesNo(bool flag) { return flag ? "true" : "false"; }

std::string quoted(const std::string& text) { return platform::sim::jsonQuoted(text); }
std::string quoted(const QString& text) { return quoted(text.toStdString()); }

// The texts in double quotes, parted by commas.
std::string quotedList(const std::vector<QString>& texts) {
  std::string list;
  // The comma goes only between entries. For example, {A, B} gives "A", "B" with each in quotes,
  // and an empty vector gives an empty string.
  for (const QString& text : texts) list += (list.empty() ? "" : ", ") + quoted(text);
  return list;
}

std::string formatAlpha(double alpha) {
  char text[16];
  // Two decimals: 0.5 becomes "0.50". snprintf stops at the 16-byte buffer, so an oversized value
  // is cut short rather than written past the end.
  std::snprintf(text, sizeof text, "%.2f", alpha);
  return text;
}

const char* stepName(OnboardingCoordinator::Step step) {
  switch (step) {
    case OnboardingCoordinator::Step::welcome: return "welcome";
    case OnboardingCoordinator::Step::accessibility: return "accessibility";
    case OnboardingCoordinator::Step::screenRecording: return "screenRecording";
  }
  // Fallback for a step value outside the enum; policyName below does the same.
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

// Frame, level, and whether the window is hidden or key.
std::string windowState(const OwnWindow& window) {
  // A visible, normal-level window that is not key gives just the frame followed by " normal".
  // Floating and key add their words after it.
  return platform::describe(window.frame()) + (window.level() == WindowLevel::floating ? " floating" : " normal") +
         (window.isVisible() ? "" : " hidden") + (window.isKey() ? " key" : "");
}

// The buttons a person sees in the window, in reading order.
std::string visibleButtons(const QWidget& content) {
  std::vector<QString> titles;
  for (const auto* button : content.findChildren<QAbstractButton*>()) {
    // isVisibleTo(&content) asks whether the button would show if the content were shown, so the
    // list does not depend on the window itself being on screen.
    if (button->isVisibleTo(&content)) titles.push_back(button->text());
  }
  return titles.empty() ? "none" : quotedList(titles);
}

// The onboarding window, and what a person reads on the step it shows.
std::vector<std::string> onboardingLines(const AppDelegate& delegate) {
  const OwnWindow* window = delegate.onboardingWindow();
  // Both the window and the coordinator must exist; otherwise the section is the single
  // placeholder line.
  if (window == nullptr || !delegate.onboardingCoordinator()) return {"onboarding: none"};
  std::vector<std::string> lines{std::string("onboarding: step ") + stepName(delegate.onboardingCoordinator()->step()) +
                                 ", window " + windowState(*window) + ", buttons " + visibleButtons(*window->content())};
  // The title and text lines are added only when the content is an OnboardingView with a current
  // form. Otherwise only the summary line is returned.
  const auto* view = dynamic_cast<const OnboardingView*>(window->content());
  if (const StepPage* form = view != nullptr ? view->currentForm() : nullptr) {
    lines.push_back("  title: " + quoted(form->title()));
    lines.push_back("  text: " + quoted(form->text()));
  }
  return lines;
}

std::string hoverState(const DockMonitor& monitor) {
  // The lambda reads the timer when it is called, inside whichever branch is taken.
  const auto pending = [&] { return monitor.hasPendingHoverTimer() ? " (pending)" : " (shown)"; };
  // The checks run in priority order: panel hover, then a Dock icon, then a Stage Manager group.
  // With none of them, a pending timer still marks the hover as ending.
  if (monitor.isHoveringPanel()) return "over the panel";
  if (const auto& bundle = monitor.lastHoveredBundleID()) return "icon " + *bundle + pending();
  if (const auto& key = monitor.lastStageGroupKey()) return "Stage Manager group [" + *key + "]" + pending();
  return monitor.hasPendingHoverTimer() ? "ending (hover-end grace running)" : "idle";
}

std::string dockMonitorLine(const AppDelegate& delegate) {
  const DockMonitor* monitor = delegate.dockMonitor();
  if (monitor == nullptr) return "dock monitor: not started";
  std::string line = "dock monitor: Dock ";
  // dockPID is optional; when it is empty the line says "not found" instead of a pid.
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
  // A shown image wins over every placeholder. The minimized check comes before the another-Space
  // check, so a minimized window on another Space reports the minimized placeholder.
  if (view.cardShowsImage(index)) return window.isMinimized ? "image (dimmed, minimized badge)" : "image";
  if (window.isMinimized) return "minimized placeholder";
  if (window.isOnAnotherSpace) return "another-Space placeholder";
  return "progress indicator";
}

std::string largePreviewLine(const AppDelegate& delegate) {
  const PreviewPanelController* controller = delegate.previewController();
  const OwnWindow* large = controller ? controller->largePanel() : nullptr;
  // `large` is non-null only when `controller` is, so the short-circuit keeps the later controller
  // call from running on null.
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
  // A missing localized name prints as "?". The pid is always added.
  if (const auto& app = controller->currentApp()) {
    line += " for " + app->localizedName().value_or("?") + " (" + std::to_string(app->processIdentifier()) + ")";
  }
  // A Stage Manager anchor takes precedence over the Dock icon. With neither an anchor nor a
  // current app, nothing is added here.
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
    // Cards are numbered from 1, and their tags are appended in a fixed order: minimized, other
    // Space, active, hovered.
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

// The settings window; while it is open, what a person reads in its pane: the section titles and
// the launch-at-login error line when it shows.
std::vector<std::string> settingsWindowLines(const AppDelegate& delegate) {
  const SettingsWindowController* controller = delegate.settingsWindowController();
  if (controller == nullptr) return {"settings window: none"};
  const SettingsPane& pane = controller->content().currentPane();
  std::vector<std::string> lines{"settings window: pane " + pane.identifier + ", " + windowState(controller->window())};
  // While the window is hidden, only the state line is returned and the pane is not read.
  if (!controller->window().isVisible()) return lines;
  lines.push_back("  sections: " + quotedList(pane.content->sectionTitles()));
  // The error label is found by its object name, which equals the settings key for the last
  // launch-at-login error.
  const auto* error = pane.content->findChild<QLabel*>(QString::fromUtf8(settings_key::lastLaunchAtLoginError));
  if (error != nullptr && error->isVisibleTo(pane.content)) lines.push_back("  error: " + quoted(error->text()));
  return lines;
}

}  // namespace

std::vector<std::string> describeApplication(const AppDelegate& delegate, platform::sim::SimDesktop& desktop) {
  std::vector<std::string> lines;
  auto& own = desktop.ownApplicationSim();
  // Quit takes precedence over bootstrapped, and anything else reads as gated.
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
  for (auto& line : onboardingLines(delegate)) lines.push_back(std::move(line));
  for (auto& line : settingsWindowLines(delegate)) lines.push_back(std::move(line));
  std::string ownWindows = "own windows (front to back):";
  const auto states = own.windows();
  for (const auto& state : states) ownWindows += " " + quoted(state.title) + " " + platform::describe(state.frame) + ";";
  // With no own windows, the line ends in " none" rather than a list.
  if (states.empty()) ownWindows += " none";
  lines.push_back(ownWindows);
  std::string urls = "opened URLs:";
  for (const auto& url : desktop.openedURLs()) urls += " " + url;
  // The URL list is read a second time to pick between the listed URLs and " none".
  lines.push_back(desktop.openedURLs().empty() ? urls + " none" : urls);
  lines.push_back(dockMonitorLine(delegate));
  // The first display is taken as the primary one for flipping the panel frame, so the desktop
  // must have at least one display.
  for (auto& line : panelLines(delegate, desktop.displays().front().frame.size.height)) lines.push_back(std::move(line));
  lines.push_back(largePreviewLine(delegate));
  return lines;
}

std::vector<std::string> describeMenu(const platform::Menu& menu) {
  std::vector<std::string> lines;
  for (const auto& item : menu.items) {
    if (item.separator) {
      // Each separator becomes a single dash line and contributes no title or shortcut.
      lines.push_back("—");
      continue;
    }
    std::string line = item.enabled ? item.title : "(disabled) " + item.title;
    // A key equivalent is appended after two spaces and the ⌘ sign; an item without one shows only
    // its title.
    if (!item.keyEquivalent.empty()) line += "  ⌘" + item.keyEquivalent;
    lines.push_back(line);
  }
  return lines;
}

}  // namespace lumora::app
