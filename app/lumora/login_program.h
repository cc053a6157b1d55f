#pragma once

#include <filesystem>

namespace lumora::app {

// The program launch at login starts: `installedProgram` when the running executable is that
// program, else the running executable itself. `runningExecutable` is the kernel's name for it
// (/proc/self/exe), which never passes through a link and reads "<path> (deleted)" once the file
// was replaced under the running process, as a package upgrade does; the path is taken without
// that mark. An empty `runningExecutable` (unknown) answers `installedProgram`.
std::filesystem::path programToStartAtLogin(const std::filesystem::path& runningExecutable,
                                            const std::filesystem::path& installedProgram);

// The same for this process: /proc/self/exe and the path the build installs the program at.
std::filesystem::path programToStartAtLogin();

}  // namespace lumora::app
