/*
 * A fresh, uniquely named folder per test, with small helpers to list, read and write files inside
 * it. The destructor first restores owner permissions throughout the tree, so a test may take
 * permissions away and still leave nothing behind.
 */
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumora::platform::desktop::testing {

// A fresh folder under $TMPDIR (else /tmp) for one test, removed with everything in it afterwards.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    const char* const base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/lumora-desktop-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, which is why the pattern's own writable buffer is
    // passed.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
  }
  ~TemporaryFolder() {
    makeRemovable(path_);
    // Removal errors are swallowed so the destructor cannot throw.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  static void makeRemovable(const std::filesystem::path& path) {
    std::error_code error;
    // symlink_status keeps a link to a folder from being followed, so only folders inside the tree
    // get their permissions changed.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, error))) return;
    // Owner read, write and search are added before descending, so remove_all can enter a folder a
    // test made unreadable.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) makeRemovable(entry.path());
  }

  std::filesystem::path path_;
};

// The names in `folder`, sorted.
inline std::vector<std::string> entryNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // directory_iterator throws when the folder cannot be read.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeText(const std::filesystem::path& file, const std::string& text) {
  // Parent folders are created first, so a nested path can be written in one call.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace lumora::platform::desktop::testing
