/*
 * Finds the user's configuration folder through an injected environment lookup. `XDG_CONFIG_HOME`
 * wins when it holds an absolute path; otherwise `HOME` with ".config" appended is used; otherwise
 * there is none. `processEnvironment` adapts `getenv` to that lookup.
 */
#include "platform/desktop/xdg_config_home.h"

#include <cstdlib>

namespace lumora::platform::desktop {
namespace {

// Relative paths in these variables are invalid and ignored, as the base-directory rules say.
std::optional<std::filesystem::path> absolutePath(const std::optional<std::string>& text) {
  // An empty value is treated like an unset one.
  if (!text || text->empty()) return std::nullopt;
  std::filesystem::path path(*text);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

EnvironmentLookup processEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    // The text is copied, so the lookup's result does not depend on the environment's own storage.
    return std::string(value);
  };
}

std::optional<std::filesystem::path> xdgConfigHome(const EnvironmentLookup& environment) {
  if (auto configHome = absolutePath(environment("XDG_CONFIG_HOME"))) return configHome;
  // For example, `HOME=/home/u` gives "/home/u/.config".
  if (auto home = absolutePath(environment("HOME"))) return *home / ".config";
  return std::nullopt;
}

}  // namespace lumora::platform::desktop
