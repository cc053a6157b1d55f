#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumora::platform::desktop {

// What tells one state of a file from another without reading it: a file replaced by a rename is
// another inode, one changed in place has another size or modification time (to the file system's
// tick, a few milliseconds on most).
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;

  static FileStamp of(const struct stat& info);
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Creates `folder` and its missing parents, each with mode 0700. Empty on success, else what failed.
std::optional<std::string> createFolders(const std::filesystem::path& folder);

// Replaces `file` with `contents` so that a crash at any moment leaves either the old file or the
// complete new one: the text goes to a temporary file in the same folder, is flushed to disk and
// renamed over `file`. The folder is created when missing. Empty on success, else what failed
// (with the system's description); no temporary file stays behind either way. On success `written`,
// when given, receives the stamp of the new file.
std::optional<std::string> writeFileAtomically(const std::filesystem::path& file, std::string_view contents,
                                               mode_t mode, FileStamp* written = nullptr);

// The system's description of an error number.
std::string describeError(int error);

}  // namespace lumora::platform::desktop
