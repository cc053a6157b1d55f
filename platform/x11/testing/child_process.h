#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumora::platform::x11::testing {

// Whether `program` (a name looked up on this process's PATH, or a path) can be run here.
bool isRunnable(const std::string& program);

// Reads lines from a pipe, waiting for each at most a deadline.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // The next line without its newline; nothing at the end of the pipe or when the deadline passes
  // first (`timedOut()` tells which).
  std::optional<std::string> readLine(std::chrono::milliseconds deadline);
  bool timedOut() const { return timedOut_; }

 private:
  int fd_;
  std::string buffer_;
  bool timedOut_ = false;
};

// A process started by a test, ended by pid: SIGTERM, then SIGKILL after a grace period, and always
// reaped. It dies with the thread that started it (PR_SET_PDEATHSIG), so a test that crashes leaves
// nothing behind.
class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> environment;  // "NAME=value", the whole environment
    std::filesystem::path log;             // standard output and error are appended here; none: /dev/null
    bool pipeStdio = false;                // standard input and output are pipes to this object; error to the log
    bool reportPipe = false;               // file descriptor 3 is a pipe read by `readReport`
  };

  // Starts argv[0], looked up on the PATH of `options.environment`; throws std::runtime_error
  // naming the program when it cannot be found or run.
  static std::unique_ptr<ChildProcess> start(const std::vector<std::string>& argv, Options options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& name() const { return name_; }
  bool running();
  // Waits for the process to end by itself; its wait status, or nothing if it still runs at the deadline.
  std::optional<int> waitForExit(std::chrono::milliseconds deadline);
  // SIGTERM, then SIGKILL if it still runs after `grace`; returns the wait status.
  int end(std::chrono::milliseconds grace = std::chrono::seconds(3));
  // SIGKILL at once; returns the wait status.
  int kill();
  // "exited with status 1", "was killed by signal 9", "is running".
  std::string describeStatus();
  // The last `maximum` bytes of the log.
  std::string logTail(std::size_t maximum = 4000) const;

  // With pipeStdio: writes to standard input (throws once the process stopped reading) and reads
  // standard output; `closeInput` ends its input.
  void write(const std::string& text);
  LineReader& output() { return *output_; }
  void closeInput();
  // With reportPipe: lines the process writes to file descriptor 3.
  LineReader& report() { return *report_; }

 private:
  ChildProcess() = default;
  void reap(int options);
  void closeFds();

  pid_t pid_ = 0;
  std::string name_;
  int pidFd_ = -1;
  int inputFd_ = -1;
  int outputFd_ = -1;
  int reportFd_ = -1;
  std::optional<int> status_;
  std::filesystem::path log_;
  std::unique_ptr<LineReader> output_;
  std::unique_ptr<LineReader> report_;
};

// "exited with status 1", "was killed by signal 9".
std::string describeWaitStatus(int status);

}  // namespace lumora::platform::x11::testing
