/*
 * Turns the engine's captured windows into the preview panel's WindowInfo records. loadWindows
 * reads the minimized-window setting, starts a preview refresh without waiting for it, then awaits
 * the application's window list and marks one window as active. loadStageGroupWindows finds the
 * application that owns a group's first window, loads all of that application's windows through
 * loadWindows and keeps the group's windows.
 */
#include "app/preview/window_info.h"

#include <algorithm>

#include "engine/facade/vitrail.h"
#include "platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/spawn.h"

namespace lumora::app {
namespace {

// On unless the key holds a boolean false.
bool showsMinimizedWindows() {
  const platform::Value value = platform::current().userDefaults().object("showMinimizedWindows");
  const auto flag = value.boolean();
  // An absent or non-boolean value counts as on; only an explicit false turns it off.
  return !(flag && !*flag);
}

runtime::Task<void> requestPreviews(platform::RunningApplicationPtr app) { co_await vitrail::Vitrail::shared().refresh(app); }

}  // namespace

runtime::Task<std::vector<WindowInfo>> loadWindows(platform::RunningApplicationPtr app) {
  const bool showMinimized = showsMinimizedWindows();
  // Spawned, not awaited, so the window list does not wait for the refresh.
  runtime::spawn(runtime::current().main(), requestPreviews(app));
  std::vector<vitrail::CapturedWindow> list = co_await vitrail::Vitrail::shared().windows(app);
  if (!showMinimized) std::erase_if(list, [](const vitrail::CapturedWindow& w) { return w.isMinimized(); });

  // The first non-minimized window in display order is the active one; when every window is
  // minimized, none is.
  const auto active = std::find_if(list.begin(), list.end(), [](const auto& w) { return !w.isMinimized(); });
  std::vector<WindowInfo> result;
  result.reserve(list.size());
  for (const auto& w : list) {
    WindowInfo info;
    info.id = w.id();
    info.title = w.title().value_or(app->localizedName().value_or("Unknown"));
    info.frame = w.bounds();
    info.isMinimized = w.isMinimized();
    info.isActive = active != list.end() && active->id() == w.id();
    info.pid = w.ownerPID();
    info.capturedWindow = w;
    result.push_back(std::move(info));
  }
  co_return result;
}

runtime::Task<std::pair<platform::RunningApplicationPtr, std::vector<WindowInfo>>> loadStageGroupWindows(
    std::vector<std::uint32_t> windowIDs) {
  using Result = std::pair<platform::RunningApplicationPtr, std::vector<WindowInfo>>;
  if (windowIDs.empty()) co_return Result{};
  // Only the first ID is looked up; the whole group is taken to share its owner.
  const auto rows = platform::current().windowServer().copyWindowInfo(8, windowIDs.front());
  if (!rows || rows->empty()) co_return Result{};
  const platform::Value* owner = rows->front().find("kCGWindowOwnerPID");
  const auto pid = owner ? owner->number() : std::nullopt;
  if (!pid) co_return Result{};
  auto app = platform::current().workspace().runningApplication(static_cast<platform::Pid>(pid->toInt64()));
  if (!app) co_return Result{};
  std::vector<WindowInfo> all = co_await loadWindows(app);
  std::vector<WindowInfo> result;
  // Results follow the order of windowIDs; unknown IDs are skipped and a repeated ID is added
  // again.
  for (const auto id : windowIDs) {
    const auto found = std::find_if(all.begin(), all.end(), [id](const WindowInfo& w) { return w.id == id; });
    if (found != all.end()) result.push_back(*found);
  }
  // Matching no window returns an empty pair even when the application resolved.
  if (result.empty()) co_return Result{};
  co_return Result{std::move(app), std::move(result)};
}

}  // namespace lumora::app
