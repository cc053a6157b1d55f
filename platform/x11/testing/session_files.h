#pragma once

#include <filesystem>
#include <string>

#include "platform/x11/testing/x_session.h"

// The configuration files a session writes into its scratch folder before it starts its programs.
namespace lumora::platform::x11::testing::session_files {

// tint2: a task bar of buttons with icon and title, each publishing where it shows its window.
std::string tint2Config(const XSessionOptions& options);
// plank's settings for the keyfile GSettings backend: running applications shown, never hidden
// unless asked.
std::string plankSettings(const XSessionOptions& options);
// A private session bus listening on `socket` that starts no service by itself.
std::string sessionBusConfig(const std::filesystem::path& socket);
// The desktop entry docks match the test client's windows with (StartupWMClass), and its icon.
std::string testClientDesktopEntry(const std::filesystem::path& executable, const std::filesystem::path& icon);
std::string testClientIcon();

}  // namespace lumora::platform::x11::testing::session_files
