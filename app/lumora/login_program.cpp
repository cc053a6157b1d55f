#include "app/lumora/login_program.h"

#include <string>
#include <string_view>
#include <system_error>

#include "app/lumora/installation.h"

namespace lumora::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDeletedMark = " (deleted)";

// A file really named "… (deleted)" keeps its name.
fs::path withoutDeletedMark(const fs::path& executable) {
  const std::string& text = executable.native();
  std::error_code error;
  if (!text.ends_with(kDeletedMark) || fs::exists(fs::symlink_status(executable, error))) return executable;
  return text.substr(0, text.size() - kDeletedMark.size());
}

}  // namespace

fs::path programToStartAtLogin(const fs::path& runningExecutable, const fs::path& installedProgram) {
  if (runningExecutable.empty()) return installedProgram;
  const fs::path running = withoutDeletedMark(runningExecutable);
  // The installed path may pass through links (a linked bin folder); the kernel's name never does.
  std::error_code error;
  const fs::path installed = fs::weakly_canonical(installedProgram, error);
  return !error && installed == running ? installedProgram : running;
}

fs::path programToStartAtLogin() {
  std::error_code error;
  const fs::path running = fs::read_symlink("/proc/self/exe", error);
  return programToStartAtLogin(error ? fs::path() : running, installation::kInstalledProgram);
}

}  // namespace lumora::app
