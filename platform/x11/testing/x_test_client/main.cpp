// lumora-x-test-client: an X client for tests and demonstrations whose windows have known titles,
// sizes, types and colours and change on command. Commands come on standard input, one per line;
// each gets exactly one answer line on standard output. `--help` lists them.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/x11/testing/x_test_client/client.h"
#include "platform/x11/testing/x_test_client/commands.h"

namespace {

using lumora::x_test_client::Client;

constexpr int kUsage = 2;

int lostConnection() {
  std::fputs("lumora-x-test-client: lost the connection to the X server\n", stderr);
  return 1;
}

// Runs the complete lines of `input`, leaving a partial last line in it; true after "quit".
bool runLines(Client& client, std::string& input, bool& lost) {
  std::size_t start = 0;
  for (std::size_t end; (end = input.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string_view line(input.data() + start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto answer = lumora::x_test_client::runCommand(client, line);
    // A command whose requests went nowhere is not answered "ok".
    if ((lost = client.connectionLost())) return true;
    std::fputs((answer.line + "\n").c_str(), stdout);
    std::fflush(stdout);
    if (answer.quit) return true;
  }
  input.erase(0, start);
  return false;
}

int serve(Client& client) {
  std::string input;
  bool lost = false;
  for (;;) {
    const std::optional<std::chrono::milliseconds> nextRename = client.service();
    if (client.connectionLost()) return lostConnection();
    pollfd fds[] = {{STDIN_FILENO, POLLIN, 0}, {client.connectionFd(), POLLIN, 0}};
    if (::poll(fds, 2, nextRename ? static_cast<int>(nextRename->count()) : -1) < 0 && errno != EINTR) return 1;
    if (!(fds[0].revents & (POLLIN | POLLHUP))) continue;
    char buffer[65536];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count > 0) {
      input.append(buffer, static_cast<std::size_t>(count));
    } else if (!input.empty()) {
      input += '\n';  // the end of input ends a last line without a newline
    }
    if (runLines(client, input, lost)) return lost ? lostConnection() : 0;
    if (count <= 0) return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::fputs(lumora::x_test_client::commandHelp().c_str(), stdout);
    return 0;
  }
  if (argc != 1) {
    std::fputs("usage: lumora-x-test-client [--help]\n", stderr);
    return kUsage;
  }
  try {
    Client client;
    return serve(client);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "lumora-x-test-client: %s\n", error.what());
    return 1;
  }
}
