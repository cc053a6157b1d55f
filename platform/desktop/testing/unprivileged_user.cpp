#include "platform/desktop/testing/unprivileged_user.h"

#include <pwd.h>
#include <unistd.h>

#include <exception>
#include <stdexcept>
#include <utility>

namespace lumora::platform::desktop::testing {
namespace {

// The folder and everything in it to `user`; whether all of it changed hands.
bool handOver(const std::filesystem::path& folder, uid_t user, gid_t group) {
  bool all = ::lchown(folder.c_str(), user, group) == 0;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    all = ::lchown(it->path().c_str(), user, group) == 0 && all;
  }
  return all && !error;
}

}  // namespace

UnprivilegedUser::UnprivilegedUser(std::filesystem::path folder) : folder_(std::move(folder)) {
  if (::geteuid() != 0) return;
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) throw std::runtime_error("this machine has no user named nobody");
  if (!handOver(folder_, nobody->pw_uid, nobody->pw_gid)) {
    throw std::runtime_error("cannot hand " + folder_.string() + " to the user nobody");
  }
  // The saved ids stay root's, so that the process can take them back.
  if (::setresgid(nobody->pw_gid, nobody->pw_gid, 0) != 0 || ::setresuid(nobody->pw_uid, nobody->pw_uid, 0) != 0) {
    throw std::runtime_error("cannot act as the user nobody");
  }
  acting_ = true;
}

UnprivilegedUser::~UnprivilegedUser() {
  if (!acting_) return;
  if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0) std::terminate();
  handOver(folder_, 0, 0);  // a folder the test removed has nothing to give back
}

}  // namespace lumora::platform::desktop::testing
