/*
 * Reads the accessibility element under a screen point and turns it into a Stage Manager group
 * when the element is a button owned by the window manager's process. groupAtPoint checks, in
 * order, the hit, the element's role and owning process, its window list and its frame, and any
 * failed step gives no group. isStageManagerEnabled instead reads one window manager preference
 * and never touches accessibility.
 */
#include "app/dock/stage_manager_hover_detector.h"

#include <limits>
#include <string>

#include "app/dock/dock_monitor.h"
#include "platform/platform.h"

namespace lumora::app::StageManagerHoverDetector {
namespace {

constexpr const char* kWindowManagerBundleID = "com.apple.WindowManager";
constexpr const char* kStageManagerEnabledKey = "GloballyEnabled";

// A button counts only when its role reads as a button and the process behind its pid runs under
// the window manager's bundle identifier. An unreadable role or pid, or an unknown process, gives
// false.
bool isStripButton(platform::Accessibility& ax, const platform::Element& element) {
  const auto role = ax.copyAttributeValue(element, platform::ax::kRole);
  const std::string* text = role.ok() ? role.value.string() : nullptr;
  if (text == nullptr || *text != platform::ax::kRoleButton) return false;
  const auto pid = ax.getPid(element);
  if (!pid.ok()) return false;
  const auto owner = platform::current().workspace().runningApplication(pid.value);
  return owner != nullptr && owner->bundleIdentifier() == kWindowManagerBundleID;
}

// Every entry must be a number that names a window; one that does not spoils the list.
std::optional<std::vector<platform::WindowNumber>> windowNumbers(const platform::Value& value) {
  const platform::Array* entries = value.array();
  if (entries == nullptr) return std::nullopt;
  std::vector<platform::WindowNumber> numbers;
  numbers.reserve(entries->size());
  for (const platform::Value& entry : *entries) {
    const auto number = entry.number();
    if (!number) return std::nullopt;
    const std::int64_t n = number->toInt64();
    // Checking both bounds before the cast keeps a value from wrapping into a valid-looking
    // number. For example, -1 rejects the whole list.
    if (n < 0 || n > std::numeric_limits<platform::WindowNumber>::max()) return std::nullopt;
    numbers.push_back(static_cast<platform::WindowNumber>(n));
  }
  return numbers;
}

}  // namespace

std::optional<Group> groupAtPoint(platform::Point topLeft) {
  platform::Accessibility& ax = platform::current().accessibility();
  // The point is passed unchanged in top-left global coordinates, narrowed to the float that the
  // accessibility call takes.
  const auto hit = ax.copyElementAtPosition(ax.createSystemWide(), static_cast<float>(topLeft.x),
                                            static_cast<float>(topLeft.y));
  if (!hit.ok() || hit.value.isNull()) return std::nullopt;
  const platform::Element& element = hit.value;
  if (!isStripButton(ax, element)) return std::nullopt;

  const auto list = ax.copyAttributeValue(element, platform::ax::kWindowsIDs);
  if (!list.ok()) return std::nullopt;
  auto windowIDs = windowNumbers(list.value);
  // An empty list is refused like a missing one, so every returned Group holds at least one
  // window.
  if (!windowIDs || windowIDs->empty()) return std::nullopt;

  // The frame is read last, after the cheaper role, owner and list checks have passed.
  const auto frame = DockMonitor::frameOfElement(element);
  if (!frame) return std::nullopt;
  return Group{*frame, std::move(*windowIDs)};
}

bool isStageManagerEnabled() {
  const platform::Value value =
      platform::current().applicationPreferences().copyAppValue(kStageManagerEnabledKey, kWindowManagerBundleID);
  return value.boolean() == true;
}

}  // namespace lumora::app::StageManagerHoverDetector
