/*
 * Tests `xdgConfigHome` against a map-backed fake environment. It also checks that the defaults
 * file and the autostart entry both derive their default paths from that folder.
 */
#include "platform/desktop/xdg_config_home.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/file_user_defaults.h"
#include "platform/desktop/xdg_autostart_login_items.h"

namespace lumora::platform::desktop {
namespace {

// The map is moved into the lambda, so each lookup owns its variables. A key mapped to "" still
// counts as set, which lets the "empty" case differ from "unset".
EnvironmentLookup environment(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const std::string& name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

TEST(XdgConfigHome, AnAbsoluteXdgConfigHomeElseHomeDotConfig) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> variables;
    std::optional<std::filesystem::path> configHome;
  };
  const std::vector<Case> cases{
      {"XDG_CONFIG_HOME", {{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/ada"}}, "/cfg"},
      {"unset", {{"HOME", "/home/ada"}}, "/home/ada/.config"},
      {"empty", {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/ada"}}, "/home/ada/.config"},
      {"relative", {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/ada"}}, "/home/ada/.config"},
      {"no home either", {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "home"}}, std::nullopt},
      {"nothing", {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(xdgConfigHome(environment(c.variables)), c.configHome) << c.name;
}

TEST(XdgConfigHome, TheDefaultsFileAndTheAutostartEntryLiveThere) {
  const auto lookup = environment({{"XDG_CONFIG_HOME", "/cfg"}});
  // Both files sit in the configuration folder: "lumora2/defaults.json" and
  // "autostart/lumora2.desktop" under "/cfg".
  EXPECT_EQ(FileUserDefaults::defaultPath(lookup), std::filesystem::path("/cfg/lumora2/defaults.json"));
  EXPECT_EQ(XdgAutostartLoginItems::defaultEntryPath(lookup), std::filesystem::path("/cfg/autostart/lumora2.desktop"));
  // Without any configuration folder, neither default path exists.
  EXPECT_EQ(FileUserDefaults::defaultPath(environment({})), std::nullopt);
  EXPECT_EQ(XdgAutostartLoginItems::defaultEntryPath(environment({})), std::nullopt);
}

}  // namespace
}  // namespace lumora::platform::desktop
