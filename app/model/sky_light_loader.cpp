/*
 * Fills each of the two function fields only when the current platform reports its symbol as
 * exported, and each filled function looks up platform::current() again every time it runs, so it
 * calls whichever platform is current then; shared() builds one instance on first use.
 */
#include "app/model/sky_light_loader.h"

#include "platform/platform.h"

namespace lumora::app {
namespace {

// What the front-process function answers when the platform cannot make the call after all.
constexpr std::int32_t kCallFailed = -1;

bool exported(const char* symbol) { return platform::current().privateWindowServer().hasSkyLightSymbol(symbol); }

}  // namespace

const SkyLightLoader& SkyLightLoader::shared() {
  static const SkyLightLoader instance;
  return instance;
}

SkyLightLoader::SkyLightLoader() {
  if (exported(kSetFrontProcessSymbol)) {
    slpsSetFrontProcess = [](const platform::ProcessSerialNumber& psn, platform::WindowNumber window,
                             std::uint32_t mode) {
      const auto status = platform::current().privateWindowServer().setFrontProcessWithOptions(psn, window, mode);
      // An empty status becomes kCallFailed, so a call that could not be made still answers a
      // nonzero status.
      return status.value_or(kCallFailed);
    };
  }
  if (exported(kCreateWithRemoteTokenSymbol)) {
    axCreateWithRemoteToken = [](const std::array<std::uint8_t, 20>& token) {
      return platform::current().accessibility().createWithRemoteToken(token);
    };
  }
}

}  // namespace lumora::app
