#pragma once

namespace lumora::app {

// Posted on the default notification center to ask the application to show the walkthrough again.
inline constexpr char kRequestShowOnboarding[] = "LumoraRequestShowOnboarding";

}  // namespace lumora::app
