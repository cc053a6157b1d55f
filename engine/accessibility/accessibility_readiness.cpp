/*
 * Decides readiness from one probe of the Finder's accessibility tree. It finds the Finder's
 * process, asks its application element for its role and its windows, and turns any accessibility
 * error thrown on the way into false.
 */
#include "engine/accessibility/accessibility_readiness.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/accessibility/ax_element.h"
#include "engine/model/errors.h"
#include "platform/platform.h"

namespace vitrail {
namespace {

namespace ax = lumora::platform::ax;

constexpr std::string_view kFinderBundleID = "com.apple.finder";
constexpr float kProbeTimeoutSeconds = 1.0f;

// The first running application with the Finder's bundle identifier wins; when none has it, the
// result is nullopt.
std::optional<Pid> finderPid() {
  for (const auto& app : lumora::platform::current().workspace().runningApplications()) {
    if (app->bundleIdentifier() == kFinderBundleID) return app->processIdentifier();
  }
  return std::nullopt;
}

// A window that does not answer says nothing about the service; the next one is asked.
bool anyHasWindowRole(const std::vector<AXElement>& windows) {
  return std::any_of(windows.begin(), windows.end(), [](const AXElement& window) {
    return absentOnFailure([&] { return window.role(); }) == ax::kRoleWindow;
  });
}

}  // namespace

bool isAccessibilityReady() {
  const std::optional<Pid> pid = finderPid();
  if (!pid) return false;
  const AXElement finder = AXElement::application(*pid);
  // The timeout is set on this element alone, so the probe's wait does not follow the system-wide
  // timeout.
  finder.setMessagingTimeout(kProbeTimeoutSeconds);
  try {
    if (finder.role() != ax::kRoleApplication) return false;
    const auto windows = finder.windows();
    // An absent window list and an empty one both read as not ready.
    return windows && anyHasWindowRole(*windows);
  } catch (const AccessibilityErrorException&) {
    return false;
  }
}

}  // namespace vitrail
