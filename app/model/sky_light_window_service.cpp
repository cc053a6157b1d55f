/*
 * Reads Spaces and stacking order from the platform's private window server, through one
 * connection taken when the service is built. `allSpaceIDs` and `currentSpaceIDs` each copy the
 * managed display list afresh and take the "id64" of each Space dictionary, skipping entries of
 * any other shape. `orderedByWindowServer` passes the ids from `allSpaceIDs` to the window-list
 * query. It then stable-sorts the given records by their position in the returned list. No state
 * besides the connection survives a call.
 */
#include "app/model/sky_light_window_service.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/platform.h"

namespace lumora::app {
namespace {

using platform::Value;

// Resolved on every call, so whichever platform is current at that moment answers, including one
// installed by a scope.
platform::PrivateWindowServer& server() { return platform::current().privateWindowServer(); }

// A Space dictionary's "id64"; none when either is of another kind.
std::optional<std::uint64_t> spaceID(const Value& space) {
  const Value* id = space.find("id64");
  const auto number = id != nullptr ? id->number() : std::nullopt;
  // Rejects a missing key, a non-number, a fraction such as 2.5 and a negative value such as -1,
  // so the cast to unsigned never wraps.
  if (!number || !number->isIntegral() || number->toInt64() < 0) return std::nullopt;
  return static_cast<std::uint64_t>(number->toInt64());
}

// The entry `key` of a display dictionary as an array; null when it is not one.
const platform::Array* arrayEntry(const Value& display, const char* key) {
  const Value* entry = display.find(key);
  return entry != nullptr ? entry->array() : nullptr;
}

}  // namespace

SkyLightWindowService& SkyLightWindowService::shared() {
  // Never destroyed: nothing of it may run at exit, after the platform is gone.
  static auto* const instance = new SkyLightWindowService();
  return *instance;
}

// The connection is read once; a service built under one platform keeps asking through that
// platform's connection.
SkyLightWindowService::SkyLightWindowService() : connection(server().mainConnectionID()) {}

std::vector<std::uint64_t> SkyLightWindowService::allSpaceIDs() const {
  std::vector<std::uint64_t> ids;
  // A failed copy gives no ids; a display without a "Spaces" array adds none.
  const auto displays = server().copyManagedDisplaySpaces(connection);
  if (!displays) return ids;
  for (const Value& display : *displays) {
    const platform::Array* spaces = arrayEntry(display, "Spaces");
    if (spaces == nullptr) continue;
    for (const Value& space : *spaces) {
      if (const auto id = spaceID(space)) ids.push_back(*id);
    }
  }
  return ids;
}

std::set<std::uint64_t> SkyLightWindowService::currentSpaceIDs() const {
  std::set<std::uint64_t> ids;
  const auto displays = server().copyManagedDisplaySpaces(connection);
  if (!displays) return ids;
  for (const Value& display : *displays) {
    // A set, so two displays reporting the same Space yield one id.
    const Value* current = display.find("Current Space");
    if (current == nullptr) continue;
    if (const auto id = spaceID(*current)) ids.insert(*id);
  }
  return ids;
}

std::vector<vitrail::CapturedWindow> SkyLightWindowService::orderedByWindowServer(
    std::vector<vitrail::CapturedWindow> windows) const {
  std::vector<platform::SpaceID> spaces;
  for (const std::uint64_t id : allSpaceIDs()) spaces.push_back(static_cast<platform::SpaceID>(id));
  const auto listed = server().copyWindowsWithOptionsAndTags(connection, 0, spaces, kWindowListOptions, 0, 0);
  if (!listed || listed->empty()) return windows;

  // A window listed twice takes its later position.
  std::unordered_map<platform::WindowNumber, std::size_t> rank;
  // Example: listed {1, 2, 1} gives rank 1→2 and 2→1, so records 1, 2, 3 come out 2, 1, 3, with 3
  // at kUnlistedRank.
  for (std::size_t position = 0; position < listed->size(); ++position) rank[(*listed)[position]] = position;
  auto rankOf = [&rank](const vitrail::CapturedWindow& window) {
    const auto found = rank.find(window.id());
    return found == rank.end() ? kUnlistedRank : found->second;
  };
  // Stable, so records sharing a rank, such as every unlisted one, keep their given order.
  std::stable_sort(windows.begin(), windows.end(),
                   [&rankOf](const auto& a, const auto& b) { return rankOf(a) < rankOf(b); });
  return windows;
}

}  // namespace lumora::app
