/*
 * Lazily creates one private window-server Space per operator on the first call to space() or
 * moveWindow(), and moves windows into it. createSpace first checks that the window server offers
 * all four symbols, then creates the Space, raises it to kSpaceLevel and shows it. The result is
 * cached in spaceID_, so later calls reuse it. A failure leaves spaceID_ empty, and the next call
 * tries again.
 */
#include "engine/overlay/sky_light_space_operator.h"

#include <array>
#include <string>

#include "engine/logging/logger.h"
#include "platform/platform.h"

namespace vitrail {

namespace platform = lumora::platform;

namespace {

// The calls a Space needs, looked up by name before any is made.
constexpr std::array<const char*, 4> kSpaceSymbols = {"SLSSpaceCreate", "SLSSpaceSetAbsoluteLevel", "SLSShowSpaces",
                                                      "SLSSpaceAddWindowsAndRemoveFromSpaces"};
// Which Spaces a moved window leaves: every kind.
constexpr std::uint32_t kRemoveFromAllSpaces = 7;

}  // namespace

SkyLightSpaceOperator& SkyLightSpaceOperator::shared() {
  // Allocated and never deleted, so the reference stays valid during static destruction at exit.
  static auto* instance = new SkyLightSpaceOperator(platform::current().privateWindowServer());
  return *instance;
}

SkyLightSpaceOperator::SkyLightSpaceOperator(platform::PrivateWindowServer& server)
    : server_(server), connection_(server.mainConnectionID()) {}

std::optional<platform::SpaceID> SkyLightSpaceOperator::space() {
  if (spaceID_) return spaceID_;
  spaceID_ = createSpace();
  if (!spaceID_) {
    Logger::error("SkyLightSpace: failed to create space");
    return std::nullopt;
  }
  Logger::info("SkyLightSpace: created space " + std::to_string(*spaceID_) + " at level 400");
  return spaceID_;
}

std::optional<platform::SpaceID> SkyLightSpaceOperator::createSpace() {
  for (const char* symbol : kSpaceSymbols) {
    if (!server_.hasSkyLightSymbol(symbol)) return std::nullopt;
  }
  const std::optional<platform::SpaceID> created = server_.spaceCreate(connection_, 1, 0);
  // A Space ID of 0 counts as a failure, the same as no answer at all.
  if (!created || *created == 0) return std::nullopt;
  server_.spaceSetAbsoluteLevel(connection_, *created, kSpaceLevel);
  server_.showSpaces(connection_, {*created});
  return created;
}

void SkyLightSpaceOperator::moveWindow(platform::WindowNumber window) {
  const std::optional<platform::SpaceID> id = space();
  if (!id) return;
  // A failed move logs nothing and leaves the Space cached for the next call.
  if (!server_.spaceAddWindowsAndRemoveFromSpaces(connection_, *id, {window}, kRemoveFromAllSpaces)) return;
  Logger::debug("SkyLightSpace: moved window " + std::to_string(window) + " to space " + std::to_string(*id));
}

}  // namespace vitrail
