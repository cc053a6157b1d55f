#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/geometry.h"

namespace lumora::platform::sim {
class SimDesktop;
}

namespace lumora::app {

class DesktopView;
class SimOwnWindowFactory;

// Shows the application's own windows and status item in a desktop view, and hands the keys typed
// in it to the application's key window.
void attachApplication(DesktopView& view, platform::sim::SimDesktop& desktop, const SimOwnWindowFactory& windows);

// Writes a PNG of the simulated desktop with the application's own windows and status item on top
// (parent folders are made): the whole desktop, or, with `closeUp`, that rectangle (top-left global
// coordinates) with a margin around it at twice the size. An error text when it could not be
// written.
std::optional<std::string> saveDesktopScreenshot(platform::sim::SimDesktop& desktop, const SimOwnWindowFactory& windows,
                                                 const std::filesystem::path& file,
                                                 const std::optional<platform::Rect>& closeUp = std::nullopt);

}  // namespace lumora::app
