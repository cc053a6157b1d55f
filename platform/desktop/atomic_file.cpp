/*
 * Writes a file so that it only ever holds its old contents or its complete new ones, and creates
 * the folders such a write needs. writeFileAtomically first runs createFolders on the parent
 * folder. It then fills a uniquely named hidden temporary file beside the target, flushes it,
 * takes its stamp when asked and renames it over the target; last it flushes the folder. Each
 * failure comes back as one line made by failure() from the system's description, and any failure
 * after the temporary file exists also removes that file.
 */
#include "platform/desktop/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace lumora::platform::desktop {
namespace {

// The line reads "<what> <path>: <description>". For example, failure("cannot create the folder",
// "/t/blocker", ENOTDIR) gives "cannot create the folder /t/blocker: Not a directory".
std::string failure(const std::string& what, const std::filesystem::path& path, int error) {
  return what + " " + path.string() + ": " + describeError(error);
}

// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// examined at all counts as no folder.
bool isFolder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A short write leaves the rest in `contents` for the next turn of the loop, and a call
// interrupted by a signal is simply retried. Any other error ends the write with its description;
// empty means every byte went out.
std::optional<std::string> writeAll(int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return describeError(errno);
    }
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

// Makes the rename itself durable; the new file is complete either way, so a failure here only
// risks the old file coming back after a power loss, and is not worth failing the write for.
void syncFolder(const std::filesystem::path& folder) {
  // O_DIRECTORY makes the open fail when `folder` is no folder, and then nothing is flushed.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// The modification time keeps its nanoseconds, so two changes within one second still differ
// wherever the file system records finer times.
FileStamp FileStamp::of(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

std::string describeError(int error) { return std::system_category().message(error); }

// A folder that already exists returns at once. Otherwise the path is built one part at a time:
// for a/b/c it tries a, then a/b, then a/b/c. An existing part is accepted only if it is a folder;
// anything else there is reported as ENOTDIR, naming that part.
std::optional<std::string> createFolders(const std::filesystem::path& folder) {
  if (isFolder(folder)) return std::nullopt;
  std::filesystem::path current;
  for (const auto& part : folder) {
    current /= part;
    if (::mkdir(current.c_str(), 0700) == 0) continue;
    const int error = errno;
    if (error != EEXIST) return failure("cannot create the folder", current, error);
    if (!isFolder(current)) return failure("cannot create the folder", current, ENOTDIR);
  }
  return std::nullopt;
}

std::optional<std::string> writeFileAtomically(const std::filesystem::path& file, std::string_view contents,
                                               mode_t mode, FileStamp* written) {
  const std::filesystem::path folder = file.parent_path();
  if (auto error = createFolders(folder)) return error;

  // The temporary file sits in the target's own folder so that the rename stays within one file
  // system. mkostemp replaces the six X's in place, hence the copy into a writable, NUL-terminated
  // buffer.
  const std::string pattern = (folder / ("." + file.filename().string() + ".tmp-XXXXXX")).string();
  std::vector<char> temporaryName(pattern.begin(), pattern.end());
  temporaryName.push_back('\0');
  const int fd = ::mkostemp(temporaryName.data(), O_CLOEXEC);
  if (fd < 0) return failure("cannot create a temporary file in", folder, errno);
  const std::filesystem::path temporary(temporaryName.data());

  // Each step runs only when the ones before it succeeded; the first error is kept, and the file
  // is still closed and removed below.
  std::optional<std::string> error;
  if (::fchmod(fd, mode) != 0) {
    error = failure("cannot set the permissions of", temporary, errno);
  } else if (auto writeError = writeAll(fd, contents)) {
    error = "cannot write " + temporary.string() + ": " + *writeError;
  } else if (::fsync(fd) != 0) {
    error = failure("cannot flush", temporary, errno);
  } else if (written != nullptr) {
    // Renaming keeps the inode, the size and the modification time, so this is the new file's stamp.
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
      error = failure("cannot examine", temporary, errno);
    } else {
      *written = FileStamp::of(info);
    }
  }
  // The descriptor is closed whatever happened before, but a close error is reported only when
  // nothing failed earlier.
  if (::close(fd) != 0 && !error) error = failure("cannot close", temporary, errno);
  if (!error && ::rename(temporary.c_str(), file.c_str()) != 0) error = failure("cannot replace", file, errno);
  if (error) {
    ::unlink(temporary.c_str());
    return error;
  }
  // This is reached only after a successful rename.
  syncFolder(folder);
  return std::nullopt;
}

}  // namespace lumora::platform::desktop
