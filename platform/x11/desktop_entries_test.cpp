/*
 * Checks desktop file reading and matching against small texts, entries built in place and a
 * temporary folder tree. It covers which keys and groups count, how Exec is reduced to a program,
 * the order in which window classes match, and how scan shadows ids across folders and skips
 * oversized files.
 */
#include "platform/x11/desktop_entries.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/desktop/testing/temporary_folder.h"

namespace lumora::platform::x11 {
namespace {

namespace fs = std::filesystem;

TEST(DesktopEntry, ReadsTheEntryGroupOfShownApplicationsOnly) {
  // The text exercises trimming around '=', a localized Name that must be ignored, an env prefix
  // in Exec, and a later group whose Name must not replace the entry's.
  const auto entry = parseDesktopEntry(
      "# comment\n[Desktop Entry]\nType=Application\nName=X Terminal\nName[de]=X-Terminal\n"
      "Exec=env LANG=C /usr/bin/xterm -e top\nStartupWMClass = XTerm \nIcon=xterm\n[Desktop Action new]\nName=Other\n",
      "debian-xterm", "/usr/share/applications/debian-xterm.desktop");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "X Terminal");
  EXPECT_EQ(entry->startupWMClass, "XTerm");
  EXPECT_EQ(entry->executable, "xterm");
  EXPECT_EQ(entry->icon, "xterm");

  // Each text breaks one rule: NoDisplay, Hidden, a type other than Application, no Name, and no
  // [Desktop Entry] group at all.
  for (const char* hidden : {"[Desktop Entry]\nType=Application\nName=A\nNoDisplay=true\n",
                             "[Desktop Entry]\nType=Application\nName=A\nHidden=true\n",
                             "[Desktop Entry]\nType=Link\nName=A\n", "[Desktop Entry]\nType=Application\n",
                             "[Other]\nType=Application\nName=A\n"}) {
    EXPECT_EQ(parseDesktopEntry(hidden, "a", "a.desktop"), std::nullopt) << hidden;
  }
  // Text that is not UTF-8 is replaced, not trusted.
  EXPECT_EQ(parseDesktopEntry("[Desktop Entry]\nType=Application\nName=Bad\xFF\n", "b", "b.desktop")->name,
            "Bad\xEF\xBF\xBD");
}

TEST(DesktopEntry, FindsTheProgramBehindEnvAndItsAssignments) {
  // 16000 copies of "env " fill 64000 bytes, which with the rest of the text stays under the 64
  // KiB read limit; executableOf walks the whole chain in its loop.
  std::string chain;  // as long a chain of env as a file read whole can hold
  while (chain.size() < 64000) chain += "env ";
  const struct {
    std::string exec;
    std::string program;
  } cases[] = {
      {"env A=1 env B=2 /opt/tool/bin/tool --flag", "tool"},
      {"\"/opt/My Tool/tool\" %U", "tool"},
      {"\"env\" A=1 prog", "prog"},
      {"env A=1", ""},
      {"env", ""},
      {chain + "tool", "tool"},
  };
  for (const auto& c : cases) {
    const auto entry =
        parseDesktopEntry("[Desktop Entry]\nType=Application\nName=T\nExec=" + c.exec + "\n", "t", "t.desktop");
    ASSERT_TRUE(entry) << c.exec.substr(0, 80);
    EXPECT_EQ(entry->executable, c.program) << c.exec.substr(0, 80);
  }
}

TEST(DesktopEntryIndex, MatchesWindowClassesAsDocksDo) {
  const DesktopEntryIndex index({
      {"debian-xterm", "XTerm", "XTerm", "xterm", "", "/a/debian-xterm.desktop"},
      {"org.gnome.Terminal", "Terminal", "", "gnome-terminal", "", "/a/org.gnome.Terminal.desktop"},
      {"firefox-esr", "Firefox", "", "firefox-esr", "", "/a/firefox-esr.desktop"},
      {"vlc", "VLC", "", "vlc", "", "/a/vlc.desktop"},
  });
  const auto id = [&](WmClass c) {
    const DesktopEntry* e = index.match(c);
    return e == nullptr ? std::string("none") : e->id;
  };
  EXPECT_EQ(id({"xterm", "XTerm"}), "debian-xterm") << "StartupWMClass";
  // "Gnome-terminal" lowered equals org.gnome.Terminal's program, but programs are compared with
  // the instance only, and no id or StartupWMClass matches either word.
  EXPECT_EQ(id({"gnome-terminal-server", "Gnome-terminal"}), "none");
  EXPECT_EQ(id({"gnome-terminal", "Terminal"}), "org.gnome.Terminal") << "last part of a reverse-domain id";
  EXPECT_EQ(id({"Navigator", "firefox-esr"}), "firefox-esr") << "the id equals the class";
  EXPECT_EQ(id({"vlc", "Vlc"}), "vlc") << "lower-cased";
  EXPECT_EQ(id({"", ""}), "none");
}

TEST(DesktopEntryIndex, EarlierFoldersHideLaterOnesAndSubfoldersJoinTheId) {
  desktop::testing::TemporaryFolder folder;
  const fs::path user = folder.path() / "user";
  const fs::path system = folder.path() / "system";
  const auto write = [](const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  };
  write(user / "applications/tool.desktop", "[Desktop Entry]\nType=Application\nName=Hidden Tool\nHidden=true\n");
  write(system / "applications/tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\n");
  write(system / "applications/kde/editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\n");
  // 70 KiB exceeds the 64 KiB file cap, so scan skips this file. The system's tool is gone too,
  // because the user's hidden copy claimed its id first, which leaves one entry.
  write(system / "applications/huge.desktop", std::string(70 * 1024, '#'));
  const auto index = DesktopEntryIndex::scan({user, system});
  EXPECT_EQ(index.byId("tool"), nullptr) << "the user's entry switches the system's off";
  ASSERT_NE(index.byId("kde-editor"), nullptr);
  EXPECT_EQ(index.byId("kde-editor")->name, "Editor");
  EXPECT_EQ(index.byId("huge"), nullptr);
  EXPECT_EQ(index.size(), 1u);
}

}  // namespace
}  // namespace lumora::platform::x11
