#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/x11/testing/x_session.h"

namespace lumora::platform::x11::testing {

// Drives a lumora-x-test-client in a session over its standard input and output, one command line
// and one answer at a time. It lives within its session.
class TestClient {
 public:
  explicit TestClient(XSession& session, std::chrono::milliseconds answerDeadline = std::chrono::seconds(10));
  // Ends the client's input, so it exits by itself; killed if it does not.
  ~TestClient();
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;

  pid_t pid() const { return process_.pid(); }
  ChildProcess& process() { return process_; }

  // Sends one line and returns the answer line as it came ("ok …", "error …"); throws
  // std::runtime_error when none comes within the deadline or the client ended.
  std::string answer(std::string_view line);
  // The answer's text after "ok"; throws std::runtime_error on an "error" answer.
  std::string command(std::string_view line);

  xcb_window_t newWindow(int width, int height, std::uint32_t rgb, std::string_view type, std::string_view title);
  void sync() { command("sync"); }
  // SIGKILL: the client ends without a word, as a crashed application does.
  void kill();
  // What the client wrote to its standard error.
  std::string errorOutput() const { return process_.logTail(); }

 private:
  ChildProcess& process_;
  std::chrono::milliseconds answerDeadline_;
};

// Where lumora-x-test-client was built.
const char* testClientExecutable();

// "0x1a00003" for a window id, as the client writes it.
std::string hexId(std::uint32_t id);

}  // namespace lumora::platform::x11::testing
