#pragma once

#include <sys/types.h>

#include <filesystem>

namespace lumora::platform::desktop::testing {

// File permissions do not bind the superuser, and CI runs the tests as root. For its life this
// makes the process act as the unprivileged user "nobody" (real and effective ids) on `folder`,
// which is handed to that user, so that taking a permission away stops the code under test as it
// stops any user; afterwards the process and the folder are root's again. Run by anyone else it
// does nothing. Only for single-threaded tests: the ids are the whole process's.
class UnprivilegedUser {
 public:
  explicit UnprivilegedUser(std::filesystem::path folder);
  ~UnprivilegedUser();
  UnprivilegedUser(const UnprivilegedUser&) = delete;
  UnprivilegedUser& operator=(const UnprivilegedUser&) = delete;

 private:
  std::filesystem::path folder_;
  bool acting_ = false;
};

}  // namespace lumora::platform::desktop::testing
