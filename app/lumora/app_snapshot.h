#pragma once

#include <string>
#include <vector>

#include "platform/own_application.h"

namespace lumora::platform::sim {
class SimDesktop;
}

namespace lumora::app {

class AppDelegate;

// The application's state as a scenario snapshot prints it, one line each: the lifecycle, the
// permissions, the status item, the onboarding and settings windows (with what a person reads on
// them), the Dock monitor's hover state and the preview panel.
std::vector<std::string> describeApplication(const AppDelegate& delegate, platform::sim::SimDesktop& desktop);

// The menu's items in order, one line each ("Settings…  ⌘,", "(disabled) ⚠︎ Accessibility not granted", "—").
std::vector<std::string> describeMenu(const platform::Menu& menu);

}  // namespace lumora::app
