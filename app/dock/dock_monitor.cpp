/*
 * Turns system-wide pointer events into debounced callbacks: a running application's Dock icon or
 * a Stage Manager group was hovered long enough, the hover ended, or a Dock icon was pressed.
 * startEventMonitors installs a global and a local event monitor, both holding the monitor weakly,
 * and routes each event to handleMouseMoved or handleMouseDown with the pointer flipped to
 * top-left coordinates. handleMouseMoved tries, in order, a Dock icon, the owner's panel, a Stage
 * Manager group and finally ending the hover. Each branch updates lastHoveredBundleID_,
 * lastStageGroupKey_ and isHoveringPanel_ and re-arms the single hoverTimer_, so at most one
 * callback is ever pending. locateDock must run first, since icons are only found under the Dock
 * element it stores. The static lookups walk that element's accessibility tree.
 */
#include "app/dock/dock_monitor.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/diagnostics/diagnostic_output.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace lumora::app {
namespace {

namespace ax = platform::ax;
using platform::Element;
using platform::Point;
using platform::RunningApplicationPtr;

// The longest delay the timer can be armed with; a larger stored value waits this long.
constexpr double kLongestHoverDelaySeconds = 24 * 60 * 60;

using ItemPredicate = std::function<bool(const Element& item)>;

// Walks the items of the Dock's lists (its "AXList" children) in order and returns the first one
// `matches` accepts. A read that fails or answers the wrong kind makes that child or item absent.
std::optional<Element> findDockItem(const Element& dockElement, const ItemPredicate& matches) {
  platform::Accessibility& access = platform::current().accessibility();
  const auto children = access.copyAttributeValue(dockElement, ax::kChildren);
  const platform::Array* lists = children.ok() ? children.value.array() : nullptr;
  if (lists == nullptr) return std::nullopt;
  for (const platform::Value& child : *lists) {
    const Element* list = child.element();
    if (list == nullptr) continue;
    const auto role = access.copyAttributeValue(*list, ax::kRole);
    const std::string* roleText = role.ok() ? role.value.string() : nullptr;
    if (roleText == nullptr || *roleText != ax::kRoleList) continue;
    const auto items = access.copyAttributeValue(*list, ax::kChildren);
    const platform::Array* entries = items.ok() ? items.value.array() : nullptr;
    if (entries == nullptr) continue;
    for (const platform::Value& entry : *entries) {
      const Element* item = entry.element();
      // The first accepted item in Dock order wins, so with several items for one bundle
      // dockItemForBundleID returns the earliest.
      if (item != nullptr && matches(*item)) return *item;
    }
  }
  return std::nullopt;
}

// The identifier of the bundle the item's "AXURL" points at; folders, the trash and separators
// have none.
std::optional<std::string> bundleIdentifierOfDockItem(const Element& item) {
  platform::Platform& desktop = platform::current();
  const auto url = desktop.accessibility().copyAttributeValue(item, ax::kUrl);
  const platform::Url* location = url.ok() ? url.value.url() : nullptr;
  if (location == nullptr) return std::nullopt;
  auto bundleID = desktop.workspace().bundleIdentifierAtURL(location->text);
  // An empty identifier counts as none, so asking for the bundle "" never matches an item.
  if (!bundleID || bundleID->empty()) return std::nullopt;
  return bundleID;
}

// A kept item whose application is not running gives null here, so for hovering and pressing it
// behaves like empty space.
RunningApplicationPtr runningApplicationForDockItem(const Element& item) {
  const auto bundleID = bundleIdentifierOfDockItem(item);
  if (!bundleID) return nullptr;
  for (auto& app : platform::current().workspace().runningApplications()) {
    // bundleID is always engaged at this point, so an application without a bundle identifier
    // never matches; the first running application with the identifier is taken.
    if (app->bundleIdentifier() == bundleID) return app;
  }
  return nullptr;
}

// "hoverDelay" in seconds; absent, zero, negative or not a number means the default.
runtime::Duration hoverDelay() {
  const auto stored = platform::current().userDefaults().object(DockMonitor::kHoverDelayKey).number();
  // A stored value that is not a number, such as the text "1.5", reads as 0 and therefore gets the
  // default.
  const double delay = stored ? stored->toDouble() : 0;
  // Written as !(delay > 0) so that NaN, which fails every comparison, also takes the default. For
  // example, 0.25 gives 250 ms, while -1.5 gives the default 400 ms.
  if (!(delay > 0)) return DockMonitor::kDefaultHoverDelay;
  // Clamping to one day keeps the conversion in range: a stored 1e300 arms a 24-hour timer.
  return runtime::seconds(std::min(delay, kLongestHoverDelaySeconds));
}

const char* boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

// The hover timer is bound to the main queue; armHoverTimer asserts its callbacks run there.
DockMonitor::DockMonitor() : hoverTimer_(runtime::current().main()) {}

// --- Lifecycle ---

void DockMonitor::locateDock() {
  // The first running process with the Dock's bundle identifier is taken.
  for (const auto& app : platform::current().workspace().runningApplications()) {
    if (app->bundleIdentifier() != kDockBundleID) continue;
    dockPID_ = app->processIdentifier();
    // This application element is the root that findDockItem walks for every icon lookup.
    dockAXElement_ = platform::current().accessibility().createApplication(*dockPID_);
    return;
  }
  // When nothing is found, dockPID_ and dockAXElement_ keep whatever an earlier call stored, so a
  // Dock that quit leaves its old process and element in place.
  writeDiagnostic("[DockMonitor] Dock process was not found.");
}

void DockMonitor::startEventMonitors() {
  platform::Platform& desktop = platform::current();
  // Without trust nothing is installed or removed, so monitors from an earlier start remain.
  if (!desktop.accessibility().isProcessTrusted()) {
    writeDiagnostic("[DockMonitor] Accessibility permission is missing, AX-based Dock hover tracking is unavailable.");
    if (auto report = onPermissionError) report();
    return;
  }
  // A second start would otherwise leave the first monitors installed, each handling every event.
  stopEventMonitors();
  // The monitors capture only a weak pointer: they do not keep the monitor alive and ignore events
  // once it is destroyed. weakSelf throws if the monitor is not owned by a shared_ptr.
  const std::weak_ptr<DockMonitor> weak = weakSelf();
  mouseMonitor_ = desktop.events().addGlobalMonitor(kGlobalEventMask, [weak](const platform::Event& event) {
    if (auto self = weak.lock()) self->handleGlobalEvent(event);
  });
  // The local monitor passes every event on unchanged and reads the pointer position itself; it
  // only feeds movement into the hover logic.
  localMouseMonitor_ = desktop.events().addLocalMonitor(
      kLocalEventMask, [weak](const platform::Event& event) -> std::optional<platform::Event> {
        if (auto self = weak.lock()) {
          self->handleMouseMoved(toAccessibilityCoordinates(platform::current().events().mouseLocation()));
        }
        return event;
      });
  // A refused global monitor still leaves the local one, so hovering over the panel keeps being
  // tracked.
  if (mouseMonitor_ == nullptr) {
    writeDiagnostic("[DockMonitor] Failed to register global NSEvent monitor, check Accessibility permission.");
    if (auto report = onPermissionError) report();
  }
}

void DockMonitor::stopEventMonitors() {
  // Null tokens are skipped, so stopping twice or before starting does nothing. The hover timer is
  // not touched, so a pending callback still fires.
  for (auto* monitor : {&mouseMonitor_, &localMouseMonitor_}) {
    if (*monitor == nullptr) continue;
    platform::current().events().removeMonitor(*monitor);
    monitor->reset();
  }
}

void DockMonitor::resetHoverState() {
  hoverTimer_.cancel();
  lastHoveredBundleID_.reset();
  lastStageGroupKey_.reset();
}

// --- Events ---

void DockMonitor::handleGlobalEvent(const platform::Event& event) {
  // The event's own location is not used: the pointer's current one is read instead.
  const Point point = toAccessibilityCoordinates(platform::current().events().mouseLocation());
  if (event.type == platform::EventType::leftMouseDown || event.type == platform::EventType::rightMouseDown) {
    handleMouseDown(event.modifierFlags, event.type == platform::EventType::rightMouseDown, point);
  } else {
    handleMouseMoved(point);
  }
}

void DockMonitor::handleMouseMoved(Point point) {
  // The order of checks decides precedence: a Dock icon beats the panel, the panel beats a Stage
  // Manager group, and anything else ends the hover.
  if (RunningApplicationPtr app = dockAppAtPoint(point)) {
    isHoveringPanel_ = false;
    // Forgetting the group means that moving back to the same group later arms it again.
    lastStageGroupKey_.reset();
    // An application without a bundle identifier is tracked under the key "".
    const std::string bundleID = app->bundleIdentifier().value_or("");
    // Staying on the same icon keeps the timer that is already running, so small movements within
    // the icon do not restart the delay.
    if (lastHoveredBundleID_ == bundleID) return;
    lastHoveredBundleID_ = bundleID;
    // This replaces any pending timer, including a pending hover end.
    armHoverTimer(hoverDelay(), [bundleID, app](DockMonitor& self) {
      if (auto report = self.onAppHovered) report(bundleID, app);
    });
    return;
  }
  // isMouseOverPanel is optional; when it is unset, the panel is never recognized.
  if (isMouseOverPanel && isMouseOverPanel(point)) {
    isHoveringPanel_ = true;
    // Cancelling drops a pending hover or end but keeps lastHoveredBundleID_, so returning from
    // the panel to the icon already shown fires nothing.
    hoverTimer_.cancel();
    return;
  }
  if (auto group = stageGroupAtPoint(point)) {
    scheduleStageGroupHover(std::move(*group));
    return;
  }
  scheduleHoverEnd();
}

void DockMonitor::handleMouseDown(std::uint64_t modifiers, bool secondaryButton, Point point) {
  RunningApplicationPtr app = dockAppAtPoint(point);
  // A press anywhere but a running application's icon changes no state and reports nothing.
  if (app == nullptr) return;
  // Read before the callback runs, so the context shows the application as it was at the press.
  const bool wasActive = app->isActive();
  const bool wasHidden = app->isHidden();
  writeDiagnostic("[DockClick] mouseDown app=" + app->localizedName().value_or("?") +
                  " bundleID=" + app->bundleIdentifier().value_or("?") + " wasActive=" + boolText(wasActive) +
                  " wasHidden=" + boolText(wasHidden) + " mods=[" + platform::modifierSymbols(modifiers) + "]");
  // The press drops a pending hover or end and forgets the icon, so the next move over that icon
  // arms a new hover.
  hoverTimer_.cancel();
  lastHoveredBundleID_.reset();
  isHoveringPanel_ = false;
  if (auto report = onDockIconClicked) report(DockClickContext{std::move(app), wasActive, wasHidden, modifiers, secondaryButton});
}

// --- Hover scheduling ---

void DockMonitor::scheduleStageGroupHover(StageManagerHoverDetector::Group group) {
  isHoveringPanel_ = false;
  lastHoveredBundleID_.reset();
  // The key is the sorted window numbers, so the same windows listed in another order count as one
  // group and do not restart the timer.
  std::string key = stageGroupKey(group);
  if (lastStageGroupKey_ == key) return;
  lastStageGroupKey_ = std::move(key);
  armHoverTimer(hoverDelay(), [group = std::move(group)](DockMonitor& self) {
    if (auto report = self.onStageGroupHovered) report(group);
  });
}

void DockMonitor::scheduleHoverEnd() {
  // When nothing is hovered, this returns without re-arming, so further moves through empty space
  // neither restart the grace period nor report a second end.
  if (!lastHoveredBundleID_ && !lastStageGroupKey_ && !isHoveringPanel_) return;
  // Clearing all three flags makes later moves in empty space take the early return above. The
  // grace period itself is what lets a move onto the panel cancel the end.
  isHoveringPanel_ = false;
  lastHoveredBundleID_.reset();
  lastStageGroupKey_.reset();
  armHoverTimer(kHoverEndGrace, [](DockMonitor& self) {
    if (auto report = self.onHoverEnded) report();
  });
}

void DockMonitor::armHoverTimer(runtime::Duration delay, std::function<void(DockMonitor&)> fire) {
  // Starting the one shared timer replaces its pending callback, so a hover, a group and an end
  // never wait at the same time.
  hoverTimer_.start(delay, [weak = weakSelf(), fire = std::move(fire)] {
    assert(runtime::current().main().isCurrent());
    // If the monitor has already been destroyed, the firing does nothing.
    if (auto self = weak.lock()) fire(*self);
  });
}

std::weak_ptr<DockMonitor> DockMonitor::weakSelf() {
  std::weak_ptr<DockMonitor> self = weak_from_this();
  // weak_from_this is empty unless the object is owned by a std::shared_ptr, and it is also empty
  // while the constructor runs.
  if (self.expired()) throw std::logic_error("DockMonitor must be owned by a std::shared_ptr (std::make_shared)");
  return self;
}

// --- Lookups ---

RunningApplicationPtr DockMonitor::dockAppAtPoint(Point point) const {
  // The element stays null until locateDock has found the Dock.
  if (dockAXElement_.isNull()) return nullptr;
  // Items whose frame cannot be read never match.
  const auto item = findDockItem(dockAXElement_, [point](const Element& candidate) {
    const auto frame = frameOfElement(candidate);
    return frame && frame->contains(point);
  });
  return item ? runningApplicationForDockItem(*item) : nullptr;
}

std::optional<StageManagerHoverDetector::Group> DockMonitor::stageGroupAtPoint(Point point) const {
  // The setting must read as true; an absent value is nullopt and fails the comparison. Both gates
  // run before groupAtPoint, so with either one off no accessibility query about Stage Manager is
  // made.
  if (platform::current().userDefaults().boolean(kShowStageManagerPreviewsKey) != true) return std::nullopt;
  if (!StageManagerHoverDetector::isStageManagerEnabled()) return std::nullopt;
  return StageManagerHoverDetector::groupAtPoint(point);
}

std::optional<Element> DockMonitor::dockItemForBundleID(const std::string& bundleID, const Element& dockElement) {
  return findDockItem(dockElement,
                      [&bundleID](const Element& item) { return bundleIdentifierOfDockItem(item) == bundleID; });
}

std::vector<platform::Rect> DockMonitor::dockItemFramesForBundleID(const std::string& bundleID,
                                                                   const Element& dockElement) {
  std::vector<platform::Rect> frames;
  // A walk that accepts no item visits them all.
  findDockItem(dockElement, [&](const Element& item) {
    if (bundleIdentifierOfDockItem(item) != bundleID) return false;
    if (auto frame = frameOfElement(item)) frames.push_back(*frame);
    return false;
  });
  return frames;
}

std::optional<platform::Rect> DockMonitor::frameOfElement(const Element& element) {
  platform::Accessibility& access = platform::current().accessibility();
  const auto position = access.copyAttributeValue(element, ax::kPosition);
  if (!position.ok()) return std::nullopt;
  const auto size = access.copyAttributeValue(element, ax::kSize);
  if (!size.ok()) return std::nullopt;
  // Both values must be accessibility values holding a point and a size respectively. An element
  // without them, such as the system-wide or an application element, gives nullopt.
  const platform::AXValue* origin = position.value.axValue();
  const platform::AXValue* extent = size.value.axValue();
  if (origin == nullptr || extent == nullptr) return std::nullopt;
  const auto topLeft = origin->point();
  const auto dimensions = extent->size();
  if (!topLeft || !dimensions) return std::nullopt;
  return platform::Rect{*topLeft, *dimensions};
}

Point DockMonitor::toAccessibilityCoordinates(Point bottomLeft) {
  platform::Screens& screens = platform::current().screens();
  const std::vector<platform::Screen> all = screens.screens();
  // The primary screen is the one whose frame starts at the origin, wherever it sits in the list;
  // the main screen is used only when no screen does.
  const auto atOrigin = std::find_if(all.begin(), all.end(),
                                     [](const platform::Screen& s) { return s.frame.origin == Point{0, 0}; });
  const std::optional<platform::Screen> primary = atOrigin != all.end() ? *atOrigin : screens.mainScreen();
  // With no screen at all the height is 0, so y is simply negated: (100, 200) becomes (100, -200).
  const double height = primary ? primary->frame.size.height : 0;
  // On a primary screen 900 tall, (100, 200) becomes (100, 700).
  return {bottomLeft.x, height - bottomLeft.y};
}

std::string DockMonitor::stageGroupKey(const StageManagerHoverDetector::Group& group) {
  // The window numbers are copied, so the group's own order is left as it was.
  std::vector<platform::WindowNumber> numbers = group.windowIDs;
  // The sort is numeric, so {30, 4, 200} gives "4,30,200", not the text order; an empty group
  // gives "".
  std::sort(numbers.begin(), numbers.end());
  std::string key;
  for (platform::WindowNumber number : numbers) {
    if (!key.empty()) key += ',';
    key += std::to_string(number);
  }
  return key;
}

}  // namespace lumora::app
