#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/desktop/xdg_config_home.h"
#include "platform/preferences.h"

namespace lumora::platform::desktop {

// Launch at login as an XDG autostart entry: the session starts every application whose desktop
// entry lies in <configuration folder>/autostart. Registering writes the entry (atomically),
// unregistering removes it. An entry the user switched off in the session's settings (Hidden=true,
// X-GNOME-Autostart-enabled=false) counts as not registered.
class XdgAutostartLoginItems final : public LoginItems {
 public:
  // <configuration folder>/autostart/lumora2.desktop (see xdgConfigHome()).
  static std::optional<std::filesystem::path> defaultEntryPath(const EnvironmentLookup& environment);

  // `executable` is what the entry starts, as one argument whatever characters it holds; a path an
  // entry cannot hold (control characters, bytes that are not UTF-8) is refused when registering.
  XdgAutostartLoginItems(std::filesystem::path entryFile, std::string executable);

  LoginItemStatus status() override;
  std::optional<std::string> registerItem() override;
  // Succeeds when there is no entry.
  std::optional<std::string> unregisterItem() override;

 private:
  const std::filesystem::path entryFile_;
  const std::string executable_;
};

}  // namespace lumora::platform::desktop
