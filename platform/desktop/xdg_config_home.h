#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace lumora::platform::desktop {

// Looks up an environment variable; absent when unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The process's own environment.
EnvironmentLookup processEnvironment();

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, otherwise
// $HOME/.config; none when HOME is no absolute path either.
std::optional<std::filesystem::path> xdgConfigHome(const EnvironmentLookup& environment);

}  // namespace lumora::platform::desktop
