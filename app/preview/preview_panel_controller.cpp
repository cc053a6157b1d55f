/*
 * Drives the floating preview panel's life cycle on the main thread. showPreview records the
 * application, anchor, card order and signature, subscribes to the engine's window events and
 * builds the content through setContent before positionPanel, which reads the size setContent
 * stored. Relevant events restart a debounced refresh task that reloads the windows, reorders them
 * stably and rebuilds the view only when the signature changed. hidePanel clears all of that state
 * and fades the panel out, and a posted completion orders it out only if no show took the panel
 * back meanwhile. Tasks, callbacks and the subscription reach the controller through weak
 * pointers.
 */
#include "app/preview/preview_panel_controller.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "app/diagnostics/diagnostic_output.h"
#include "app/dock/dock_monitor.h"
#include "app/preview/card_geometry.h"
#include "app/preview/panel_placement.h"
#include "app/preview/views/preview_panel_view.h"
#include "app/qt/own_window.h"
#include "app/settings/app_settings.h"
#include "engine/facade/vitrail.h"
#include "engine/model/window_event.h"
#include "platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/sleep.h"

namespace lumora::app {
namespace {

// The bundle identifier used to find the Dock among the running applications.
constexpr const char* kDockBundleID = "com.apple.dock";

// The panel's content: one view at a time, replaced on every show and applied refresh.
class PanelHost final : public QWidget {
 public:
  PreviewPanelView* view() const { return view_; }
  // The host takes ownership by releasing the unique_ptr and parenting the view to itself; the
  // view fills the whole panel from its top-left corner.
  void setView(std::unique_ptr<PreviewPanelView> view, QSize size) {
    dropView();
    view_ = view.release();
    view_->setParent(this);
    view_->setGeometry(0, 0, size.width(), size.height());
    view_->show();
  }
  // The old view may be the one whose callback is running: it goes on a later turn.
  void dropView() {
    // The QPointer turns null if the view was already destroyed, so a second drop, or a drop after
    // deletion, does nothing.
    if (QPointer<PreviewPanelView> old = view_) {
      old->hide();
      // The posted lambda captures a QPointer as well, so a view destroyed before that turn comes
      // is not deleted twice.
      runtime::current().main().post([old] { delete old.data(); });
    }
    view_ = nullptr;
  }

 private:
  QPointer<PreviewPanelView> view_;
};

// The static_cast relies on every panel's content being the PanelHost made in createPanel.
PanelHost* hostOf(const OwnWindow& panel) { return static_cast<PanelHost*>(panel.content()); }

QSize toQSize(platform::Size size) {
  // The size is rounded to the nearest point, so a width of 224.5 becomes 225.
  return {static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height))};
}

}  // namespace

std::shared_ptr<PreviewPanelController> PreviewPanelController::create(Environment environment) {
  // The Passkey is constructible only inside the class, so the controller always lives in a
  // shared_ptr and weak_from_this works from its first call.
  return std::make_shared<PreviewPanelController>(Passkey{}, std::move(environment));
}

PreviewPanelController::PreviewPanelController(Passkey, Environment environment) : env_(std::move(environment)) {}

PreviewPanelController::~PreviewPanelController() {
  refreshTask_.cancel();
  largePreviewTask_.cancel();
}

PreviewPanelView* PreviewPanelController::panelView() const { return panel_ ? hostOf(*panel_)->view() : nullptr; }

bool PreviewPanelController::isPanelVisible() const { return panel_ && panel_->isVisible(); }

// --- Showing ---

void PreviewPanelController::showPreview(platform::RunningApplicationPtr app, std::vector<WindowInfo> windows,
                                         std::optional<platform::Rect> anchor) {
  if (!app || windows.empty()) return;
  // The check compares processes by pid rather than by pointer. A hidden or fading panel falls
  // through and is rebuilt.
  if (currentApp_ && currentApp_->processIdentifier() == app->processIdentifier() && currentAnchor_ == anchor &&
      isPanelVisible()) {
    return;
  }
  currentApp_ = app;
  currentAnchor_ = anchor;
  // The order starts as the given display order; later refreshes keep these positions through
  // applyStableOrder.
  stableWindowOrder_.clear();
  for (const WindowInfo& w : windows) stableWindowOrder_.push_back(w.id);
  // Storing the signature now lets the first refresh that finds the same windows skip the rebuild.
  lastAppliedSignature_ = panelSignature(windows);
  subscribeToEvents(app->processIdentifier());
  installScrollMonitor();
  if (!panel_) createPanel();
  // A fade-out still running gives the panel back: its completion then leaves the panel alone.
  isFadingOut_ = false;
  setContent(app, windows);
  fade_.cancel();
  // The fade starts from the window's current alpha, so resetting it to 0 makes the fade-in run
  // from fully transparent.
  panel_->setAlphaValue(0);
  panel_->orderFrontRegardless();
  // Positioning comes after setContent because it reads the new size from the panel's frame.
  positionPanel();
  followHoveredCard();
  if (env_.settings.animationEnabled()) {
    fade(fade_, *panel_, 1.0, TimingCurve::easeOut(kFadeInDuration), nullptr);
  } else {
    panel_->setAlphaValue(1.0);
  }
}

// A borderless panel above ordinary windows that never takes focus, shown on every Space.
void PreviewPanelController::createPanel() {
  panel_ = env_.windows.makeWindow(std::make_unique<PanelHost>(), OwnWindowStyle{QString(), false, false});
  panel_->setLevel(WindowLevel::popUpMenu);
  panel_->setHasShadow(true);
  panel_->setAlphaValue(0);
}

// A new view of the windows, and the panel sized for it; answers that size.
platform::Size PreviewPanelController::setContent(const platform::RunningApplicationPtr& app,
                                                  const std::vector<WindowInfo>& windows) {
  // The size comes from the windows and the thumbnail settings alone, so it is known before the
  // view is built.
  const platform::Size size = panelSize(windows, env_.settings.thumbnailWidth(), env_.settings.thumbnailHeight());
  // The callbacks hold the controller weakly; a view that outlives the controller turns clicks and
  // hovers into nothing.
  const std::weak_ptr<PreviewPanelController> weak = weak_from_this();
  PanelCallbacks callbacks{
      [weak, app](const WindowInfo& window) {
        if (auto self = weak.lock()) self->selectWindow(window, app);
      },
      [weak, app](WindowAction action, const WindowInfo& window) {
        if (auto self = weak.lock()) self->performAction(action, window, app);
      },
      [weak](bool isHovering, const WindowInfo& window) {
        if (auto self = weak.lock()) self->handleCardHover(isHovering, window);
      }};
  auto view = std::make_unique<PreviewPanelView>(app, windows, std::move(callbacks), env_.settings, env_.thumbnails,
                                                 scaledThumbnails_);
  hostOf(*panel_)->setView(std::move(view), toQSize(size));
  platform::Rect frame = panel_->frame();
  frame.size = size;
  // Only the size changes here; the origin stays until positionPanel moves the panel.
  panel_->setFrame(frame);
  return size;
}

void PreviewPanelController::positionPanel() {
  const std::vector<platform::Screen> screens = platform::current().screens().screens();
  if (screens.empty() || !panel_) return;
  const double primaryHeight = screens.front().frame.size.height;
  const platform::Size size = panel_->frame().size;
  // A Dock icon is looked up only when there is no anchor; the anchor always takes precedence.
  const std::optional<platform::Rect> icon = currentAnchor_ ? std::nullopt : dockIconFrame();
  // Remembering the icon lets the next lookup prefer the button nearest to this one when the
  // pointer is on none.
  lastDockIcon_ = icon;
  const platform::Screen& screen = panelScreen(screens, currentAnchor_ ? currentAnchor_ : icon);
  const platform::Point origin = panelOrigin(screen, primaryHeight, size, currentAnchor_, icon);
  // panelOrigin answers bottom-left coordinates, and the flip by the primary height turns the rect
  // into the top-left frame the panel uses.
  panel_->setFrame(platform::flipped(platform::Rect{origin, size}, primaryHeight));
}

std::optional<platform::Rect> PreviewPanelController::dockIconFrame() const {
  if (!currentApp_) return std::nullopt;
  const std::optional<std::string> bundleID = currentApp_->bundleIdentifier();
  // Without a bundle identifier no Dock item can be matched, so the panel is centred on the
  // screen's Dock edge.
  if (!bundleID || bundleID->empty()) return std::nullopt;
  auto& platform = platform::current();
  for (const auto& running : platform.workspace().runningApplications()) {
    // The first running process with the Dock's bundle identifier is used; the loop returns on
    // that match.
    if (running->bundleIdentifier() != kDockBundleID) continue;
    const platform::Element dock = platform.accessibility().createApplication(running->processIdentifier());
    // The pointer is converted to the same top-left space as the Dock item frames before they are
    // compared.
    const platform::Point pointer = DockMonitor::toAccessibilityCoordinates(platform.events().mouseLocation());
    return chooseDockIcon(DockMonitor::dockItemFramesForBundleID(*bundleID, dock), pointer, lastDockIcon_);
  }
  return std::nullopt;
}

// --- Engine events and refreshes ---

void PreviewPanelController::subscribeToEvents(platform::Pid pid) {
  eventsCancellable_ = env_.engine.events().subscribe(
      [weak = weak_from_this(), pid](const vitrail::WindowEvent& event) {
        if (auto self = weak.lock()) self->handleWindowEvent(event, pid);
      },
      &runtime::current().main());
}

void PreviewPanelController::handleWindowEvent(const vitrail::WindowEvent& event, platform::Pid expectedPID) {
  std::string description;
  bool relevant = false;
  if (const auto* appeared = event.as<vitrail::WindowEvent::WindowAppeared>()) {
    description = "appeared(id=" + std::to_string(appeared->window.id()) + ")";
    relevant = appeared->window.ownerPID() == expectedPID;
  } else if (const auto* gone = event.as<vitrail::WindowEvent::WindowDisappeared>()) {
    description = "disappeared(id=" + std::to_string(gone->windowID) + ")";
    // A disappearance carries only a window id, with no owner, so it always counts as relevant.
    relevant = true;
  } else if (const auto* changed = event.as<vitrail::WindowEvent::WindowChanged>()) {
    description = "changed(id=" + std::to_string(changed->window.id()) + ")";
    relevant = changed->window.ownerPID() == expectedPID;
  } else if (const auto* captured = event.as<vitrail::WindowEvent::PreviewCaptured>()) {
    description = "previewCaptured(id=" + std::to_string(captured->windowID) + ")";
  } else {
    description = "notificationBanner";
  }
  writeDiagnostic("[PreviewPanel] event=" + description + " expectedPID=" + std::to_string(expectedPID) +
                  " relevant=" + (relevant ? "true" : "false"));
  if (relevant && currentApp_) scheduleRefresh(currentApp_, RefreshKind::eventDriven);
}

void PreviewPanelController::scheduleRefresh(platform::RunningApplicationPtr app, RefreshKind kind) {
  // Cancelling the pending task before spawning a new one debounces the refresh: a burst of events
  // within 200 ms yields one load.
  refreshTask_.cancel();
  refreshTask_ = runtime::spawn(runtime::current().main(), refreshTask(weak_from_this(), std::move(app), kind));
}

runtime::Task<void> PreviewPanelController::refreshTask(std::weak_ptr<PreviewPanelController> weak,
                                                        platform::RunningApplicationPtr app, RefreshKind kind) {
  const bool backup = kind == RefreshKind::backup;
  const bool slept = co_await runtime::sleepFor(backup ? kBackupRefreshDelay : kEventRefreshDelay);
  // A false result means the sleep ended early, as happens when the task is cancelled.
  if (!slept) co_return;
  std::function<runtime::Task<std::vector<WindowInfo>>(platform::RunningApplicationPtr)> load;
  // Only the loader is copied out of the controller, so the controller is not kept alive across
  // the await.
  if (auto self = weak.lock()) load = self->env_.loadWindows;
  if (!load) co_return;
  const std::vector<WindowInfo> windows = co_await load(app);
  // A newer scheduleRefresh or a hidePanel may have cancelled this task while it was loading; its
  // stale list is then dropped.
  if (runtime::isCancelled()) co_return;
  writeDiagnostic(std::string("[PreviewPanel] refresh fired (") + (backup ? "backup" : "event-driven") +
                  "), windows=" + std::to_string(windows.size()));
  if (auto self = weak.lock()) self->applyRefresh(windows, app);
}

void PreviewPanelController::applyRefresh(const std::vector<WindowInfo>& windows, const platform::RunningApplicationPtr& app) {
  // The refresh applies only while the same application is still shown; a refresh started for an
  // earlier one is ignored.
  if (!currentApp_ || currentApp_->processIdentifier() != app->processIdentifier()) return;
  if (windows.empty()) {
    hidePanel();
    return;
  }
  // This also rewrites stableWindowOrder_, even when the signature check below then skips the
  // rebuild.
  const std::vector<WindowInfo> ordered = applyStableOrder(stableWindowOrder_, windows);
  const std::string signature = panelSignature(ordered);
  if (signature == lastAppliedSignature_) {
    writeDiagnostic("[PreviewPanel] refresh skipped (signature unchanged)");
    return;
  }
  lastAppliedSignature_ = signature;
  // The signature is stored before this check, so a refresh arriving before any panel exists is
  // still counted as applied.
  if (!panel_) return;
  const platform::Size old = panel_->frame().size;
  const platform::Size size = setContent(app, ordered);
  // The panel moves only when the size changes by more than a point, so a 224 × 169 panel becoming
  // 224 × 169.5 stays put.
  if (std::abs(size.width - old.width) > 1 || std::abs(size.height - old.height) > 1) positionPanel();
  followHoveredCard();
}

// --- Hiding ---

void PreviewPanelController::hidePanel() {
  refreshTask_.cancel();
  // The cancelled task and the subscription are replaced with empty ones, so nothing from the
  // shown application reaches the controller any more.
  refreshTask_ = {};
  eventsCancellable_ = {};
  lastAppliedSignature_.clear();
  stableWindowOrder_.clear();
  hoveredCardWindow_.reset();
  removeScrollMonitor();
  largePreviewTask_.cancel();
  largePreviewTask_ = {};
  hideLargePreview();
  currentApp_.reset();
  currentAnchor_.reset();
  // The state above is cleared even when the panel is already hidden.
  if (!isPanelVisible()) return;
  if (!env_.settings.animationEnabled()) {
    // Cancelling a running fade first keeps it from setting the alpha of the panel after it has
    // been ordered out.
    fade_.cancel();
    orderOutPanel();
    return;
  }
  isFadingOut_ = true;
  fade(fade_, *panel_, 0.0, TimingCurve::easeIn(kFadeOutDuration), [weak = weak_from_this()] {
    // A showPreview during the fade takes the panel back and clears the flag first.
    runtime::current().main().post([weak] {
      auto self = weak.lock();
      // A show during the fade has cleared the flag, so the panel is then left visible.
      if (!self || !self->isFadingOut_) return;
      self->isFadingOut_ = false;
      self->orderOutPanel();
    });
  });
}

// The hidden panel lets its content go: its cards' window records hold the engine's full-size
// images, which would stay in memory beside the newer captures that replace them. The next show
// builds new content anyway.
void PreviewPanelController::orderOutPanel() {
  panel_->orderOut();
  hostOf(*panel_)->dropView();
}

bool PreviewPanelController::containsPoint(platform::Point topLeft) const {
  // Both the point and the frame are in top-left global coordinates.
  return isPanelVisible() && panel_->frame().contains(topLeft);
}

void PreviewPanelController::fade(Animation& animation, OwnWindow& window, double to, TimingCurve curve,
                                  std::function<void()> completion) {
  // The window is captured by reference, and each step of the animation writes the new alpha
  // straight into it.
  animation.start(window.alphaValue(), to, curve, [&window](double alpha) { window.setAlphaValue(alpha); },
                  std::move(completion));
}

// --- Cards ---

// New cards appear under a pointer that sends no event until it moves, so none of them shows a
// hover yet. The hovered card's record follows its window into the new cards while the pointer
// still rests on that window's card, so that a swipe acts on the window as it is now (a window a
// swipe minimized comes back with the next swipe, in place). A window whose card is gone from
// under the pointer is left as the pointer would leave it.
void PreviewPanelController::followHoveredCard() {
  if (!hoveredCardWindow_) return;
  const platform::Point pointer =
      DockMonitor::toAccessibilityCoordinates(platform::current().events().mouseLocation());
  const platform::Rect frame = panel_->frame();
  const WindowInfo* under = nullptr;
  if (frame.contains(pointer)) {
    // The view takes panel-local integer points, so the offsets are floored: a pointer at 140.7
    // over a panel at 140 becomes x 0.
    under = panelView()->cardWindowAt(QPoint(static_cast<int>(std::floor(pointer.x - frame.origin.x)),
                                             static_cast<int>(std::floor(pointer.y - frame.origin.y))));
  }
  if (under != nullptr && under->id == hoveredCardWindow_->id) {
    // The hover is refreshed with the new record of the same window, so its frame and marks are
    // current.
    hoveredCardWindow_ = *under;
    return;
  }
  handleCardHover(false, *hoveredCardWindow_);
}

void PreviewPanelController::selectWindow(const WindowInfo& window, const platform::RunningApplicationPtr& app) {
  // The panel is hidden first, which also ends the large preview, before the callback runs and the
  // window is brought forward.
  hidePanel();
  if (onWindowSelected) onWindowSelected();
  if (env_.activateWindow) env_.activateWindow(window, app);
}

}  // namespace lumora::app
