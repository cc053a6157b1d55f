/*
 * Tests `XdgAutostartLoginItems`, which writes a desktop entry file to turn the application on at
 * login, deletes it to turn it off, and reports status by reading the file back. `registerItem`
 * and `unregisterItem` return nullopt on success and an explanatory message on failure. The Exec
 * line is checked two ways: against its exact text, and by parsing it back with
 * `testing::execArguments`. A separate test pins down that parser, because the round-trip check
 * relies on it.
 */
#include "platform/desktop/xdg_autostart_login_items.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/testing/desktop_entry_exec.h"
#include "platform/desktop/testing/temporary_folder.h"

namespace lumora::platform::desktop {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Optional;
using testing::entryNames;
using testing::readText;
using testing::TemporaryFolder;
using testing::writeText;

class XdgAutostartLoginItemsTest : public ::testing::Test {
 protected:
  // Finds "\nExec=" so that only a key at the start of a line matches. It returns that line
  // without its newline, or "" when there is none. When no newline follows, `find` yields npos and
  // `substr` clamps to the end of the text.
  std::string execLine() const {
    const std::string text = readText(entry);
    const auto start = text.find("\nExec=");
    if (start == std::string::npos) return "";
    return text.substr(start + 1, text.find('\n', start + 1) - start - 1);
  }

  TemporaryFolder folder;
  // The "autostart" folder does not exist yet, so the first registration must create it.
  std::filesystem::path entry = folder.path() / "autostart" / "lumora2.desktop";
};

TEST_F(XdgAutostartLoginItemsTest, RegisteringWritesAnEntryAndUnregisteringRemovesIt) {
  XdgAutostartLoginItems items(entry, "/opt/lumora/bin/lumora");
  EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);

  EXPECT_EQ(items.registerItem(), std::nullopt);
  EXPECT_EQ(readText(entry),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Lumora 2\n"
            "Exec=\"/opt/lumora/bin/lumora\"\n"
            "X-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(items.status(), LoginItemStatus::enabled);
  EXPECT_THAT(entryNames(entry.parent_path()), ElementsAre("lumora2.desktop")) << "no temporary file stays behind";
  // Only the permission bits are compared; the mask drops the file-type bits of `st_mode`.
  struct stat info {};
  ASSERT_EQ(::stat(entry.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u) << "a missing autostart folder is created for the user alone";

  // Registering over an existing entry still succeeds.
  EXPECT_EQ(items.registerItem(), std::nullopt) << "registering again rewrites the entry";
  EXPECT_EQ(items.unregisterItem(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);
  EXPECT_EQ(items.unregisterItem(), std::nullopt) << "no entry is already unregistered";
}

TEST_F(XdgAutostartLoginItemsTest, TheExecutableIsOneQuotedArgumentWhateverItsPathHolds) {
  struct Case {
    std::string executable;
    std::string exec;
  };
  // Quote, dollar, backtick and backslash get a backslash, which the file then doubles (so `a"b`
  // is written as `a\\"b`). A percent sign is doubled to `%%`. Spaces, `;`, `&`, `'` and `~` need
  // nothing inside the quotes, and non-ASCII UTF-8 passes through unchanged.
  const std::vector<Case> cases{
      {"/opt/My Apps/lumora", R"(Exec="/opt/My Apps/lumora")"},
      {R"(/tmp/a"b)", R"(Exec="/tmp/a\\"b")"},
      {"/tmp/$HOME/lumora", R"(Exec="/tmp/\\$HOME/lumora")"},
      {"/tmp/100%u/lumora", R"(Exec="/tmp/100%%u/lumora")"},
      {R"(/tmp/back\slash)", R"(Exec="/tmp/back\\\\slash")"},
      {"/tmp/`id`", R"(Exec="/tmp/\\`id\\`")"},
      {"/tmp/it's; rm -rf ~ &", R"(Exec="/tmp/it's; rm -rf ~ &")"},
      {"/home/zoë/\xf0\x9f\x9a\x80/lumora", "Exec=\"/home/zoë/\xf0\x9f\x9a\x80/lumora\""},
  };
  for (const Case& c : cases) {
    XdgAutostartLoginItems items(entry, c.executable);
    EXPECT_EQ(items.registerItem(), std::nullopt) << c.executable;
    EXPECT_EQ(execLine(), c.exec) << c.executable;
    // The parse must yield exactly one argument, equal to the original path.
    EXPECT_THAT(testing::execArguments(readText(entry)), Optional(ElementsAre(c.executable)))
        << "a launcher reads back exactly the path";
  }
}

// The check above and the fuzz target trust this reading of entries; it must refuse what a launcher
// would not run as written.
TEST(DesktopEntryExecTest, ReadsArgumentsAsALauncherDoes) {
  struct Case {
    std::string entry;
    std::optional<std::vector<std::string>> arguments;
  };
  using Arguments = std::vector<std::string>;
  // The third case's C literal puts `"/x\\"y\\$z"` in the file. Undoing the string escapes gives
  // `\"` and `\$`, and undoing the Exec escapes gives `/x"y$z`. Only the first section's Exec
  // counts. The parse is refused on: no Exec, an unclosed quote, a field code such as `%u`, an
  // unquoted `;`, an unescaped `$`, text glued after a closing quote, a backslash outside quotes,
  // or bytes that are not UTF-8.
  const std::vector<Case> cases{
      {"[Desktop Entry]\nExec = /usr/bin/app  --flag\n", Arguments{"/usr/bin/app", "--flag"}},
      {"[Desktop Entry]\nExec=\"/a b/c\" 100%%\n", Arguments{"/a b/c", "100%"}},
      {"[Desktop Entry]\nExec=\"/x\\\\\"y\\\\$z\"\n", Arguments{"/x\"y$z"}},
      {"[Desktop Entry]\nExec=/first\n[Other]\nExec=/second\n", Arguments{"/first"}},
      {"[Desktop Entry]\nName=No command\n", std::nullopt},
      {"[Desktop Entry]\nExec=\"/open\n", std::nullopt},
      {"[Desktop Entry]\nExec=/usr/bin/app %u\n", std::nullopt},
      {"[Desktop Entry]\nExec=/usr/bin/a;b\n", std::nullopt},
      {"[Desktop Entry]\nExec=\"/a$b\"\n", std::nullopt},
      {"[Desktop Entry]\nExec=\"/a\"b\n", std::nullopt},
      {"[Desktop Entry]\nExec=\\q\n", std::nullopt},
      {"[Desktop Entry]\nExec=\"/caf\xe9\"\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(testing::execArguments(c.entry), c.arguments) << c.entry;
}

TEST_F(XdgAutostartLoginItemsTest, AnEntryTheUserSwitchedOffIsNotRegistered) {
  struct Case {
    std::string text;
    LoginItemStatus status;
  };
  // A switched-off entry is `Hidden=true` or `X-GNOME-Autostart-enabled=false`, spaces around `=`
  // allowed. A `Hidden=true` inside another section does not count.
  const std::vector<Case> cases{
      {"[Desktop Entry]\nType=Application\nExec=lumora\n", LoginItemStatus::enabled},
      {"[Desktop Entry]\nExec=lumora\nHidden=true\n", LoginItemStatus::notRegistered},
      {"[Desktop Entry]\nExec=lumora\nX-GNOME-Autostart-enabled = false\n", LoginItemStatus::notRegistered},
      {"[Desktop Entry]\nExec=lumora\n[Desktop Action quit]\nHidden=true\n", LoginItemStatus::enabled},
  };
  XdgAutostartLoginItems items(entry, "/usr/bin/lumora");
  for (const Case& c : cases) {
    // One object serves every case, so `status()` must read the file again on each call.
    writeText(entry, c.text);
    EXPECT_EQ(items.status(), c.status) << c.text;
  }
  std::filesystem::remove(entry);
  std::filesystem::create_directory(entry);
  EXPECT_EQ(items.status(), LoginItemStatus::notRegistered) << "a folder is no entry";
}

TEST_F(XdgAutostartLoginItemsTest, FailuresSayWhyAndLeaveNothingHalfWritten) {
  const std::filesystem::path blocked = folder.path() / "blocked" / "lumora2.desktop";
  // A regular file stands where the folder should be, so creating the folder fails with "Not a
  // directory".
  writeText(folder.path() / "blocked", "a file");
  EXPECT_EQ(XdgAutostartLoginItems(blocked, "/usr/bin/lumora").registerItem(),
            "cannot write the autostart entry " + blocked.string() + " (cannot create the folder " +
                (folder.path() / "blocked").string() + ": Not a directory)");

  // A directory with a child sits at the entry's path, so the written temporary file cannot be
  // moved over it.
  std::filesystem::create_directories(entry / "in-the-way");
  XdgAutostartLoginItems items(entry, "/usr/bin/lumora");
  EXPECT_EQ(items.registerItem(),
            "cannot write the autostart entry " + entry.string() + " (cannot replace " + entry.string() +
                ": Is a directory)");
  EXPECT_THAT(entryNames(entry.parent_path()), ElementsAre("lumora2.desktop")) << "the temporary file is gone";
  EXPECT_EQ(items.unregisterItem(),
            "cannot remove the autostart entry " + entry.string() + " (Is a directory)");

  // This clears the way so each refusal below starts from an empty autostart folder.
  std::filesystem::remove_all(entry);
  struct Refusal {
    std::string executable;
    std::string reason;
  };
  const std::vector<Refusal> refusals{
      {"/tmp/new\nline", "its path holds a control character"},
      {"/tmp/tab\there", "its path holds a control character"},
      {"/opt/caf\xe9/lumora", "its path is not UTF-8 text"},
      {"/opt/\xc3", "its path is not UTF-8 text"},
      {"/opt/\xc0\xaf", "its path is not UTF-8 text"},
      {"/opt/\xed\xa0\x80", "its path is not UTF-8 text"},
      {"/opt/\xf4\x90\x80\x80", "its path is not UTF-8 text"},
  };
  for (const Refusal& r : refusals) {
    EXPECT_EQ(XdgAutostartLoginItems(entry, r.executable).registerItem(),
              "cannot start the application at login: " + r.reason + ", which an autostart entry cannot hold")
        << r.executable;
  }
  // Refused paths fail before any file is written.
  EXPECT_THAT(entryNames(entry.parent_path()), IsEmpty());
}

}  // namespace
}  // namespace lumora::platform::desktop
