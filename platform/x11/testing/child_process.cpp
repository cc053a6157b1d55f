/*
 * Starts helper programs for tests and talks to them. start resolves the program on the given PATH
 * and forks; the child places its descriptors on 0 to 3 and execs. A close-on-exec pipe tells the
 * parent whether exec failed. The parent then reads lines through LineReader, writes to the
 * socket, and tracks the exit with a pidfd and waitpid. status_ is filled once by reap, and
 * running, end, kill and the destructor all go through it.
 */
#include "platform/x11/testing/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace lumora::platform::x11::testing {
namespace {

using Clock = std::chrono::steady_clock;

int remainingMilliseconds(Clock::time_point end) {
  // Rounded up so a wait with under a millisecond left still sleeps instead of polling with zero.
  // Clamped at 0 because a negative poll timeout waits forever.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
  return static_cast<int>(std::max<decltype(left)>(left, 0));
}

std::string pathOf(const std::vector<std::string>& environment) {
  for (const std::string& entry : environment) {
    if (entry.starts_with("PATH=")) return entry.substr(5);
  }
  // Used when the environment has no PATH entry.
  return "/usr/local/bin:/usr/bin:/bin";
}

// The program's path: `name` itself when it names a folder, else the first runnable file of that
// name in the folders of `path`.
std::optional<std::string> locateProgram(const std::string& name, const std::string& path) {
  if (name.find('/') != std::string::npos) {
    return ::access(name.c_str(), X_OK) == 0 ? std::optional(name) : std::nullopt;
  }
  std::istringstream folders(path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    // An empty PATH entry stands for the current folder.
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

std::string findProgram(const std::string& name, const std::vector<std::string>& environment) {
  // Names with a slash go to execve unchecked; a failure there comes back through the failure
  // pipe.
  if (name.find('/') != std::string::npos) return name;
  if (auto found = locateProgram(name, pathOf(environment))) return *found;
  throw std::runtime_error("cannot find the program '" + name + "' on the PATH (scripts/setup.sh installs it)");
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// In the child between fork and exec: only async-signal-safe calls.
void placeFd(int fd, int target) {
  // dup2's copy lacks close-on-exec. A descriptor already on its target keeps the flag set when it
  // was opened, so the flag is cleared instead.
  if (fd == target) {
    ::fcntl(fd, F_SETFD, 0);
  } else {
    ::dup2(fd, target);
  }
}

[[noreturn]] void execChild(pid_t parent, const char* path, char* const* argv, char* const* envp, int input,
                            int output, int error, int report, int failurePipe) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // PR_SET_PDEATHSIG kills the child when the parent ends. If the parent ended first, getppid
  // already differs and the child quits with 127.
  if (::getppid() != parent) ::_exit(127);  // the parent died before the line above
  // The signal mask and an ignored SIGPIPE both survive execve, so they are reset for the program.
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  placeFd(input, 0);
  placeFd(output, 1);
  placeFd(error, 2);
  // Every descriptor above the placed ones is then marked close-on-exec, leaving only 0 to 2, or 0
  // to 3, open in the program.
  if (report >= 0) placeFd(report, 3);
  ::close_range(report >= 0 ? 4 : 3, ~0U, CLOSE_RANGE_CLOEXEC);
  ::execve(path, argv, envp);
  // execve returned, so it failed. Its errno goes to the parent through the pipe, whose write end
  // closes by itself when exec succeeds.
  const int failure = errno;
  [[maybe_unused]] const ssize_t written = ::write(failurePipe, &failure, sizeof failure);
  ::_exit(127);
}

}  // namespace

bool isRunnable(const std::string& program) {
  const char* path = std::getenv("PATH");
  return locateProgram(program, path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin").has_value();
}

std::optional<std::string> LineReader::readLine(std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  timedOut_ = false;
  for (;;) {
    // Data after the newline stays in buffer_ for the next call; the returned line excludes the
    // newline.
    if (const auto newline = buffer_.find('\n'); newline != std::string::npos) {
      std::string line = buffer_.substr(0, newline);
      buffer_.erase(0, newline + 1);
      return line;
    }
    pollfd fd{fd_, POLLIN, 0};
    const int ready = ::poll(&fd, 1, remainingMilliseconds(end));
    if (ready < 0 && errno == EINTR) continue;
    // timedOut_ tells a missed deadline apart from end of input or a read error, which also return
    // nothing.
    if (ready == 0) {
      timedOut_ = true;
      return std::nullopt;
    }
    char chunk[4096];
    const ssize_t count = ::read(fd_, chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<std::size_t>(count));
  }
}

std::unique_ptr<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv, Options options) {
  if (argv.empty()) throw std::invalid_argument("no program to start");
  const std::string path = findProgram(argv[0], options.environment);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : options.environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  std::unique_ptr<ChildProcess> child(new ChildProcess());
  child->name_ = argv[0];
  child->log_ = options.log;
  // Every descriptor is opened close-on-exec; the child places its own ones on 0 to 3.
  int failurePipe[2];
  int stdio[2] = {-1, -1};  // a socket pair, so that writing to a process that died fails without SIGPIPE
  int report[2] = {-1, -1};
  if (::pipe2(failurePipe, O_CLOEXEC) != 0) throw std::runtime_error("cannot create a pipe");
  // One end of the socket serves as the child's stdin and stdout.
  if (options.pipeStdio) ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stdio);
  if (options.reportPipe) ::pipe2(report, O_CLOEXEC);
  const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const int logFd = options.log.empty() ? -1
                                        : ::open(options.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  // stderr goes to the log when it opens, else to /dev/null.
  const int errorFd = logFd >= 0 ? logFd : devNull;

  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Without pipeStdio, stdin reads /dev/null and stdout joins stderr.
    execChild(parent, path.c_str(), args.data(), envp.data(), options.pipeStdio ? stdio[1] : devNull,
              options.pipeStdio ? stdio[1] : errorFd, errorFd, report[1], failurePipe[1]);
  }
  // The parent's copy of failurePipe[1] must be closed, or the read below would never see end of
  // file after a successful exec.
  for (int fd : {failurePipe[1], stdio[1], report[1], devNull, logFd}) {
    if (fd >= 0) ::close(fd);
  }
  if (pid < 0) {
    for (int fd : {failurePipe[0], stdio[0], report[0]}) {
      if (fd >= 0) ::close(fd);
    }
    throw std::runtime_error("cannot start " + path + ": " + std::strerror(errno));
  }
  child->pid_ = pid;
  child->inputFd_ = child->outputFd_ = stdio[0];
  child->reportFd_ = report[0];
  if (child->outputFd_ >= 0) child->output_ = std::make_unique<LineReader>(child->outputFd_);
  if (child->reportFd_ >= 0) child->report_ = std::make_unique<LineReader>(child->reportFd_);
  // glibc 2.36's <sys/pidfd.h> lacks the C linkage for C++, so the call goes by its number.
  child->pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));

  int failure = 0;
  // Blocks until exec succeeds (end of file, 0 bytes) or the child writes its errno.
  const ssize_t read = ::read(failurePipe[0], &failure, sizeof failure);
  ::close(failurePipe[0]);
  if (read == sizeof failure) {
    // The child calls _exit(127) right after writing, so a blocking wait collects it.
    child->reap(0);
    throw std::runtime_error("cannot run " + path + ": " + std::strerror(failure));
  }
  return child;
}

ChildProcess::~ChildProcess() {
  // A still-running child is stopped before its descriptors close.
  end();
  closeFds();
}

bool ChildProcess::running() {
  reap(WNOHANG);
  return pid_ > 0 && !status_;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  while (running()) {
    const int left = remainingMilliseconds(end);
    if (left == 0) break;
    // pidFd_ becomes readable when the child exits, so poll wakes then rather than at the
    // deadline.
    pollfd fd{pidFd_, POLLIN, 0};
    ::poll(&fd, 1, left);
  }
  return status_;
}

int ChildProcess::end(std::chrono::milliseconds grace) {
  if (running()) {
    ::kill(pid_, SIGTERM);
    // SIGKILL follows only if the child has not exited within grace after SIGTERM.
    if (!waitForExit(grace)) kill();
  }
  // Gives 0 when no status was collected.
  return status_.value_or(0);
}

int ChildProcess::kill() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    // A blocking wait; SIGKILL cannot be caught, so it returns.
    reap(0);
  }
  return status_.value_or(0);
}

std::string ChildProcess::describeStatus() {
  return running() ? "is running" : describeWaitStatus(status_.value_or(0));
}

std::string ChildProcess::logTail(std::size_t maximum) const {
  std::ifstream in(log_, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Keeps the last maximum bytes, with a leading ellipsis when the text was cut.
  return text.size() <= maximum ? text : "…" + text.substr(text.size() - maximum);
}

void ChildProcess::write(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // MSG_NOSIGNAL turns a write to a dead child into an error instead of SIGPIPE.
    const ssize_t count = ::send(inputFd_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw std::runtime_error(name_ + " stopped reading its input (it " + describeStatus() + ")");
    done += static_cast<std::size_t>(count);
  }
}

void ChildProcess::closeInput() {
  // A half-close: the child sees the end of its input while its output can still be read.
  if (inputFd_ >= 0) ::shutdown(inputFd_, SHUT_WR);
}

void ChildProcess::reap(int options) {
  // status_ is set once, and later calls keep it.
  if (status_ || pid_ <= 0) return;
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(pid_, &status, options);
  } while (result < 0 && errno == EINTR);
  // With WNOHANG a running child gives 0 and leaves status_ empty.
  if (result == pid_) status_ = status;
}

void ChildProcess::closeFds() {
  closeFd(pidFd_);
  closeFd(outputFd_);
  inputFd_ = -1;  // the same socket as the output
  closeFd(reportFd_);
}

std::string describeWaitStatus(int status) {
  // Example: a child that left through _exit(127) gives "exited with status 127".
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "was killed by signal " + std::to_string(WTERMSIG(status));
  return "stopped";
}

}  // namespace lumora::platform::x11::testing
