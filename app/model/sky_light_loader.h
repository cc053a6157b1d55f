#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/accessibility.h"
#include "platform/private_window_server/private_window_server.h"

namespace lumora::app {

// The optional private functions, looked up once in the private window-server framework. A
// function the framework does not export, or every function when the framework does not open,
// stays empty; callers test a field before calling it. Nothing is reported.
//
// A plain value: copies share nothing and may outlive the instance they came from.
class SkyLightLoader {
 public:
  // 0 on success: the process (and the window, when not 0) comes to the front.
  using SetFrontProcess = std::function<std::int32_t(const platform::ProcessSerialNumber& psn,
                                                     platform::WindowNumber window, std::uint32_t mode)>;
  // The element a 20-byte remote token names, or none.
  using CreateWithRemoteToken =
      std::function<std::optional<platform::Element>(const std::array<std::uint8_t, 20>& token)>;

  static constexpr const char* kSetFrontProcessSymbol = "_SLPSSetFrontProcessWithOptions";
  static constexpr const char* kCreateWithRemoteTokenSymbol = "_AXUIElementCreateWithRemoteToken";

  // The application's instance, made on first use; it lives for the whole process.
  static const SkyLightLoader& shared();
  // Looks the functions up in the current platform's framework.
  SkyLightLoader();

  SetFrontProcess slpsSetFrontProcess;
  CreateWithRemoteToken axCreateWithRemoteToken;
};

}  // namespace lumora::app
