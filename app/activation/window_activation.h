#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/model/sky_light_loader.h"
#include "app/model/window_info.h"
#include "platform/accessibility.h"
#include "platform/workspace.h"
#include "runtime/clock.h"

// Bringing the window of a clicked card to the front, also when it is minimized or lies on another
// Space. The engine's bring-to-front comes first; the fallbacks here handle what it cannot (a window
// without an engine record, or an engine failure), each degrading to a simpler step: the
// window-server lookup → an accessibility raise with the application's activation → the
// activation alone. Accessibility results are not checked and nothing is reported. Main thread
// only. `app` is the application the panel was built for; none is a caller's error
// (std::invalid_argument).
namespace lumora::app {

// The application finishes its activation on its own time and may put its main window forward
// after the first raise; a second raise after this delay keeps the chosen window in front.
inline constexpr runtime::Duration kRaiseAgainDelay = std::chrono::milliseconds(80);
// A restored window is made main and raised once its restore has begun.
inline constexpr runtime::Duration kAfterRestoreDelay = std::chrono::milliseconds(100);
// A window whose accessibility frame differs from the recorded one by less than this in each of x,
// y, width and height counts as that window.
inline constexpr double kFrameTolerance = 4;

// Starts a main-thread task that awaits the engine's bring-to-front and takes the fallback when it
// throws; without an engine record it takes the fallback at once.
void activateWindow(const WindowInfo& window, platform::RunningApplicationPtr app,
                    const SkyLightLoader& loader = SkyLightLoader::shared());

// Restores a minimized window; raises a window of the current Spaces (again after
// kRaiseAgainDelay); focuses a window of another Space through the window server, else raises it.
void activateFallback(const WindowInfo& window, const platform::RunningApplicationPtr& app,
                      const SkyLightLoader& loader = SkyLightLoader::shared());

// Un-minimizes the application's first minimized window whose title matches, then after
// kAfterRestoreDelay activates the application and raises the window as main; activates the
// application alone when none matches.
void restoreMinimizedFallback(const WindowInfo& window, const platform::RunningApplicationPtr& app);

// The element's "AXTitle" (empty when missing or not text) and `title` match when either is empty
// or both are equal.
bool titlesMatch(const platform::Element& element, const std::string& title);

// Makes the window's element main, raises it and makes it the application's focused window; does
// nothing when the application does not list it.
void raiseViaAccessibility(const WindowInfo& window, platform::Pid pid);

// The element with the window's number; else the first whose frame is within kFrameTolerance of
// the window's and whose title is missing, empty or the window's.
std::optional<platform::Element> findAccessibilityWindow(const std::vector<platform::Element>& elements,
                                                         const WindowInfo& window);

// Makes the window main and raised through its remote-token element, then brings its process to
// the front with it. False when the element is not found or the front-process call is missing or
// fails.
bool focusOnOtherSpace(const WindowInfo& window, platform::Pid pid,
                       const SkyLightLoader& loader = SkyLightLoader::shared());

}  // namespace lumora::app
