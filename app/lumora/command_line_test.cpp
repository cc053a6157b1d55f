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
    "usage: lumora --scenario FILE [--out FOLDER] [--engine-log=all]\n"
    "       lumora --simulate [FILE] [--overlay TEXT]\n"
    "       lumora --version | --help\n";

struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program as on a machine without a display: a start of Qt's X11 platform there would abort.
Finished run(const std::string& arguments) {
  TemporaryFolder folder;
  const auto out = folder.path() / "stdout";
  const auto err = folder.path() / "stderr";
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb " + std::string(LUMORA_EXECUTABLE) +
                              " " + arguments + " >" + out.string() + " 2>" + err.string();
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(out), readText(err)};
}

TEST(CommandLine, VersionAndHelpAnswerWithoutStartingTheApplication) {
  const struct {
    std::string arguments;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"--version", 0, std::string("Lumora 2 ") + installation::kVersion + "\n", ""},
      {"--help", 0, kUsage, ""},
      {"--scenario demo.json --help", 0, kUsage, ""},
      {"--version --unknown", 64, "", kUsage},
      {"--unknown", 64, "", kUsage},
  };
  for (const auto& c : cases) {
    const Finished result = run(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments;
    EXPECT_EQ(result.out, c.out) << c.arguments;
    EXPECT_EQ(result.err, c.err) << c.arguments;
  }
}

}  // namespace
}  // namespace lumora::app
