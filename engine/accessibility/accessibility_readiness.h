#pragma once

namespace vitrail {

// Whether the accessibility service answers again (after wake, for badge polling): the Finder's
// application element, under a 1.0-second messaging timeout of its own, must report role
// "AXApplication" and list at least one window whose role reads "AXWindow". False when the Finder
// is not running or any of that fails. Blocks for a few accessibility round trips at most; never
// logs (its callers log the outcome).
bool isAccessibilityReady();

}  // namespace vitrail
