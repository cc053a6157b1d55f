#include "app/model/window_info.h"

#include <algorithm>
#include <set>

#include "app/model/sky_light_window_service.h"
#include "engine/facade/vitrail.h"
#include "platform/platform.h"
#include "platform/window_server.h"
#include "runtime/runtime.h"
#include "runtime/spawn.h"

namespace lumora::app {
namespace {

// The Space kinds a window's Space marks look at.
constexpr std::uint32_t kWindowSpacesMask = 7;

// On unless the key holds a Boolean false.
bool showsMinimizedWindows() {
  return platform::current().userDefaults().boolean("showMinimizedWindows").value_or(true);
}

// The Spaces the window server reports for the window, in its order; none when it reports none.
std::vector<std::uint64_t> spacesOf(platform::ConnectionID connection, platform::WindowNumber window) {
  const auto spaces =
      platform::current().privateWindowServer().copySpacesForWindows(connection, kWindowSpacesMask, {window});
  std::vector<std::uint64_t> ids;
  if (spaces) {
    for (const platform::SpaceID id : *spaces) ids.push_back(static_cast<std::uint64_t>(id));
  }
  return ids;
}

// A window on no current Space of any display. One whose Spaces are unknown is taken to be here.
bool isOnAnotherSpace(const std::vector<std::uint64_t>& spaces, const std::set<std::uint64_t>& current) {
  return !spaces.empty() &&
         std::none_of(spaces.begin(), spaces.end(), [&current](std::uint64_t id) { return current.contains(id); });
}

}  // namespace

runtime::Task<std::vector<WindowInfo>> loadWindows(vitrail::Vitrail& engine, platform::RunningApplicationPtr app) {
  const bool showMinimized = showsMinimizedWindows();
  // The captures run on the pool: the main thread must not wait for a stale window's image.
  runtime::spawn(runtime::current().pool(), engine.refresh(app));
  std::vector<vitrail::CapturedWindow> list = co_await engine.windows(app);
  if (!showMinimized) std::erase_if(list, [](const vitrail::CapturedWindow& w) { return w.isMinimized(); });

  const SkyLightWindowService& service = SkyLightWindowService::shared();
  const std::vector<vitrail::CapturedWindow> ordered = service.orderedByWindowServer(std::move(list));
  const std::set<std::uint64_t> current = service.currentSpaceIDs();
  // Chosen in the window server's order: the engine's own order is by last interaction.
  const auto active = std::find_if(ordered.begin(), ordered.end(), [](const auto& w) { return !w.isMinimized(); });

  std::vector<WindowInfo> result;
  result.reserve(ordered.size());
  for (const vitrail::CapturedWindow& w : ordered) {
    WindowInfo info;
    info.id = w.id();
    info.title = w.title().value_or(app->localizedName().value_or("Unknown"));
    info.frame = w.bounds();
    info.isMinimized = w.isMinimized();
    info.spaces = spacesOf(service.connection, w.id());
    info.isOnAnotherSpace = isOnAnotherSpace(info.spaces, current);
    info.isActive = active != ordered.end() && active->id() == w.id();
    info.pid = w.ownerPID();
    info.capturedWindow = w;
    result.push_back(std::move(info));
  }
  co_return result;
}

runtime::Task<std::pair<platform::RunningApplicationPtr, std::vector<WindowInfo>>> loadStageGroupWindows(
    vitrail::Vitrail& engine, std::vector<std::uint32_t> windowIDs) {
  using Result = std::pair<platform::RunningApplicationPtr, std::vector<WindowInfo>>;
  if (windowIDs.empty()) co_return Result{};
  const auto rows =
      platform::current().windowServer().copyWindowInfo(platform::cglist::kOptionIncludingWindow, windowIDs.front());
  if (!rows || rows->empty()) co_return Result{};
  const platform::Value* owner = rows->front().find(platform::cgkey::kWindowOwnerPID);
  const auto pid = owner ? owner->number() : std::nullopt;
  if (!pid) co_return Result{};
  auto app = platform::current().workspace().runningApplication(static_cast<platform::Pid>(pid->toInt64()));
  if (!app) co_return Result{};

  // A repeated id keeps its first record.
  const std::vector<WindowInfo> all = co_await loadWindows(engine, app);
  std::vector<WindowInfo> result;
  for (const auto id : windowIDs) {
    const auto found = std::find_if(all.begin(), all.end(), [id](const WindowInfo& w) { return w.id == id; });
    if (found != all.end()) result.push_back(*found);
  }
  if (result.empty()) co_return Result{};
  co_return Result{std::move(app), std::move(result)};
}

}  // namespace lumora::app
