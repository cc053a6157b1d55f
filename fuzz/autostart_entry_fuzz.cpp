// Launch at login: any executable path is either refused with the control-character message or
// written into an autostart entry from which a launcher reads back exactly that path, as the one
// argument of the command.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/desktop/testing/desktop_entry_exec.h"
#include "platform/desktop/testing/temporary_folder.h"
#include "platform/desktop/xdg_autostart_login_items.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumora;
  using fuzz::check;
  static const platform::desktop::testing::TemporaryFolder folder;
  const std::filesystem::path entry = folder.path() / "autostart" / "lumora2.desktop";
  std::filesystem::remove(entry);

  const std::string executable(reinterpret_cast<const char*>(data), size);
  platform::desktop::XdgAutostartLoginItems items(entry, executable);
  if (const auto error = items.registerItem()) {
    check(error->starts_with("cannot start the application at login: its path "), "only a path is ever refused");
    check(!std::filesystem::exists(entry), "a refused path writes no entry");
    return 0;
  }
  const auto arguments = platform::desktop::testing::execArguments(platform::desktop::testing::readText(entry));
  check(arguments.has_value(), "a launcher can read the entry's command");
  check(*arguments == std::vector<std::string>{executable}, "the command is exactly the path, as one argument");
  check(items.status() == platform::LoginItemStatus::enabled, "the entry counts as registered");
  return 0;
}
