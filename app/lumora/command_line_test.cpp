/*
 * Runs the built executable as a shell child process with its display variables removed, captures
 * its exit status, standard output and standard error in files, and compares all three with a
 * table of cases. It checks that --version and --help answer without the application starting.
 * Unknown or conflicting flags print the usage on standard error with status 64. With no X11
 * display, or in a Wayland session, the program exits with status 2 and prints one line saying
 * what it needs.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "app/lumora/installation.h"
#include "platform/desktop/testing/temporary_folder.h"

namespace lumora::app {
namespace {

using platform::desktop::testing::readText;
using platform::desktop::testing::TemporaryFolder;

constexpr const char* kUsage =
    "usage: lumora [--settings]\n"
    "       lumora --scenario FILE [--out FOLDER] [--engine-log=all]\n"
    "       lumora --simulate [FILE] [--overlay TEXT]\n"
    "       lumora --version | --help\n";

struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};

constexpr const char* kNeeds =
    "Lumora 2 needs an X11 session with an EWMH window manager (openbox, xfwm4, kwin_x11, marco, muffin) and a dock or "
    "taskbar that publishes icon geometry; `lumora --simulate` runs the simulated desktop anywhere.\n";

// Runs the program as on a machine without a display: a start of Qt's X11 platform there would abort.
// `environment` adds variables ("XDG_SESSION_TYPE=wayland").
Finished run(const std::string& arguments, const std::string& environment = "") {
  TemporaryFolder folder;
  const auto out = folder.path() / "stdout";
  const auto err = folder.path() / "stderr";
  // The case's variables come after the `env -u` removals, so the Wayland case sets DISPLAY again.
  // QT_QPA_PLATFORM=xcb forces Qt's X11 platform, so the program must answer before Qt starts.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE QT_QPA_PLATFORM=xcb " + environment +
                              " " + std::string(LUMORA_EXECUTABLE) + " " + arguments + " >" + out.string() + " 2>" +
                              err.string();
  const int status = std::system(command.c_str());
  // A child that did not exit normally (killed by a signal, as an abort does) reports -1, which
  // matches no expected status.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(out), readText(err)};
}

TEST(CommandLine, VersionAndHelpAnswerWithoutStartingTheApplication) {
  const struct {
    std::string arguments;
    int status;
    std::string out;
    std::string err;
    // Defaults to empty, so most cases list only four fields.
    std::string environment = "";
  } cases[] = {
      {"--version", 0, std::string("Lumora 2 ") + installation::kVersion + "\n", ""},
      {"--help", 0, kUsage, ""},
      {"--scenario demo.json --help", 0, kUsage, ""},
      {"--version --unknown", 64, "", kUsage},
      {"--unknown", 64, "", kUsage},
      {"--settings --simulate", 64, "", kUsage},
      // The real desktop, where there is none: one line saying what is needed, and a status that is not 0.
      {"", 2, "", std::string("lumora: there is no X11 display (DISPLAY is not set). ") + kNeeds},
      {"--settings", 2, "", std::string("lumora: this is a Wayland session. ") + kNeeds,
       "XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-0 DISPLAY=:0"},
  };
  for (const auto& c : cases) {
    const Finished result = run(c.arguments, c.environment);
    EXPECT_EQ(result.status, c.status) << c.arguments;
    EXPECT_EQ(result.out, c.out) << c.arguments;
    EXPECT_EQ(result.err, c.err) << c.arguments;
  }
}

}  // namespace
}  // namespace lumora::app
