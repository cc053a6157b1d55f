#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumora::platform::desktop {

// Creates `folder` and its missing parents, each with mode 0700. Empty on success, else what failed.
std::optional<std::string> createFolders(const std::filesystem::path& folder);

// Replaces `file` with `contents` so that a crash at any moment leaves either the old file or the
// complete new one: the text goes to a temporary file in the same folder, is flushed to disk and
// renamed over `file`. The folder is created when missing. Empty on success, else what failed
// (with the system's description); no temporary file stays behind either way.
std::optional<std::string> writeFileAtomically(const std::filesystem::path& file, std::string_view contents,
                                               mode_t mode);

// The system's description of an error number.
std::string describeError(int error);

}  // namespace lumora::platform::desktop
