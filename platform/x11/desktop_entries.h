#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/x11/property_decoders.h"

namespace lumora::platform::x11 {

// An application's desktop file, as docks read it to name and group windows.
struct DesktopEntry {
  std::string id;  // "debian-xterm": the path under applications/ with "/" as "-", without ".desktop"
  std::string name;
  std::string startupWMClass;
  std::string executable;  // the program of Exec, without folders or arguments
  std::string icon;
  std::filesystem::path path;
  friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

// Reads the [Desktop Entry] group of a desktop file's text (at most 64 KiB is looked at). None for
// anything that is not a shown application (another type, Hidden, NoDisplay) or lacks a name.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, std::string id, std::filesystem::path path);

// Every application's desktop file in the XDG data folders, and the match of a window's WM_CLASS
// to one of them, in the order docks match: StartupWMClass equal to the class (then to the
// instance), the file's id equal to the class or instance (also lower-cased, also as the last part
// of a reverse-domain id), then the program of Exec equal to the instance.
class DesktopEntryIndex {
 public:
  DesktopEntryIndex() = default;
  explicit DesktopEntryIndex(std::vector<DesktopEntry> entries);
  // The data folders of the XDG base directory specification, from the environment.
  static std::vector<std::filesystem::path> dataFolders();
  // Scans `<folder>/applications/` of each folder; an id found in an earlier folder wins. At most
  // 20000 files are read, none larger than 64 KiB.
  static DesktopEntryIndex scan(const std::vector<std::filesystem::path>& folders);

  const DesktopEntry* match(const WmClass& wmClass) const;
  const DesktopEntry* byId(std::string_view id) const;
  const DesktopEntry* byPath(const std::filesystem::path& path) const;
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<DesktopEntry> entries_;
  std::map<std::string, std::size_t, std::less<>> byId_;
  std::map<std::string, std::size_t, std::less<>> byStartupClass_;
  std::map<std::string, std::size_t, std::less<>> byLowerId_;
  std::map<std::string, std::size_t, std::less<>> byExecutable_;
};

}  // namespace lumora::platform::x11
