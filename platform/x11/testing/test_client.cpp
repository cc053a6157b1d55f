/*
 * Drives the test client over pipes: each call writes one command line and waits for one answer
 * line, and command() turns an "ok" answer into its payload and anything else into an exception.
 * The process belongs to the session, which starts it; TestClient holds only a reference and asks
 * it to exit on destruction.
 */
#include "platform/x11/testing/test_client.h"

#include <cstdio>
#include <stdexcept>

namespace lumora::platform::x11::testing {

const char* testClientExecutable() { return LUMORA_X_TEST_CLIENT; }

// The buffer fits the longest id, "0xffffffff", with its terminator.
std::string hexId(std::uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", id);
  return text;
}

namespace {

ChildProcess::Options talkingOverPipes() {
  ChildProcess::Options options;
  options.pipeStdio = true;
  return options;
}

}  // namespace

// The session starts the client with pipes for standard input and output and keeps the process;
// the member is a reference to it.
TestClient::TestClient(XSession& session, std::chrono::milliseconds answerDeadline)
    : process_(session.spawn({testClientExecutable()}, talkingOverPipes())), answerDeadline_(answerDeadline) {}

// End of input is the client's cue to exit; if it still runs after 3 seconds, end() sends SIGTERM
// and then SIGKILL.
TestClient::~TestClient() {
  process_.closeInput();
  if (!process_.waitForExit(std::chrono::seconds(3))) process_.end();
}

// No answer has two causes: the deadline passed, or output ended because the client exited, in
// which case its status is awaited briefly so the message can say how it ended.
std::string TestClient::answer(std::string_view line) {
  process_.write(std::string(line) + "\n");
  auto answer = process_.output().readLine(answerDeadline_);
  if (answer) return *answer;
  if (process_.output().timedOut()) {
    throw std::runtime_error("the test client did not answer '" + std::string(line) + "' within " +
                             std::to_string(answerDeadline_.count()) + " ms");
  }
  process_.waitForExit(std::chrono::seconds(3));
  throw std::runtime_error("the test client " + process_.describeStatus() + " instead of answering '" +
                           std::string(line) + "'; it wrote: " + errorOutput());
}

// Example: "ok" gives an empty string, "ok 1a00003" gives "1a00003", and "error …" throws.
std::string TestClient::command(std::string_view line) {
  const std::string reply = answer(line);
  if (reply == "ok") return {};
  if (reply.starts_with("ok ")) return reply.substr(3);
  throw std::runtime_error("the test client answered '" + std::string(line) + "' with: " + reply);
}

// The colour goes as six hex digits with bits above 24 masked off, e.g. 0xff8000 is sent as
// "ff8000"; the id returned is parsed as hexadecimal.
xcb_window_t TestClient::newWindow(int width, int height, std::uint32_t rgb, std::string_view type,
                                   std::string_view title) {
  char color[8];
  std::snprintf(color, sizeof color, "%06x", rgb & 0xffffff);
  const std::string id = command("new " + std::to_string(width) + " " + std::to_string(height) + " " + color + " " +
                                 std::string(type) + " " + std::string(title));
  return static_cast<xcb_window_t>(std::stoul(id, nullptr, 16));
}

void TestClient::kill() { process_.kill(); }

}  // namespace lumora::platform::x11::testing
