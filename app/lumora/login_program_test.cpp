/*
 * Tests programToStartAtLogin against real files in a temporary folder: the installed program,
 * executables marked as replaced, a linked bin folder, build-tree programs and a file whose real
 * name ends in the mark. It then checks this test process itself.
 */
#include "app/lumora/login_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/desktop/testing/temporary_folder.h"

namespace lumora::app {
namespace {

namespace fs = std::filesystem;
using platform::desktop::testing::TemporaryFolder;
using platform::desktop::testing::writeText;

// An installed program, a build tree's program, a link to the installed bin folder and a file
// whose own name ends in the kernel's mark for replaced files.
class LoginProgramTest : public ::testing::Test {
 protected:
  LoginProgramTest() {
    // Every path gets a real file. The marked name therefore exists and keeps its mark, while the
    // other paths exist only without it.
    for (const fs::path& file : {installed, built, markedName}) {
      fs::create_directories(file.parent_path());
      writeText(file, "program");
    }
    // root/linked-bin/lumora resolves to `installed` through this link.
    fs::create_directory_symlink(root / "usr" / "bin", root / "linked-bin");
  }

  TemporaryFolder folder;
  // Resolving links in the temporary folder's own path makes these paths equal to what
  // weakly_canonical yields inside programToStartAtLogin.
  const fs::path root = fs::canonical(folder.path());
  const fs::path installed = root / "usr" / "bin" / "lumora";
  const fs::path built = root / "build" / "lumora";
  const fs::path markedName = root / "odd" / "lumora (deleted)";
};

// In the linked-folder case the installed path canonicalises to the running one, so the answer is
// that linked path itself, unchanged.
TEST_F(LoginProgramTest, StartsTheInstalledProgramWhenItRunsElseTheRunningExecutable) {
  const struct {
    std::string name;
    fs::path running;
    fs::path installedProgram;
    fs::path expected;
  } cases[] = {
      {"the installed program", installed, installed, installed},
      {"the installed program replaced by an upgrade while it runs", installed.string() + " (deleted)", installed,
       installed},
      {"the installed program named through a linked folder", installed, root / "linked-bin" / "lumora",
       root / "linked-bin" / "lumora"},
      {"a build tree's program", built, installed, built},
      {"a build tree's program rebuilt while it runs", built.string() + " (deleted)", installed, built},
      {"a program whose own name ends in the mark", markedName, installed, markedName},
      {"a program with nothing installed", built, root / "nowhere" / "lumora", built},
      {"an unknown running executable", fs::path(), installed, installed},
  };
  for (const auto& c : cases) {
    // The case name tags any failure.
    EXPECT_EQ(programToStartAtLogin(c.running, c.installedProgram), c.expected) << c.name;
  }
}

TEST(LoginProgram, ThisProcessNotBeingInstalledStartsItself) {
  // The test binary is not at the installed path, so its own link-free name from /proc/self/exe
  // comes back.
  EXPECT_EQ(programToStartAtLogin(), fs::canonical("/proc/self/exe"));
}

}  // namespace
}  // namespace lumora::app
