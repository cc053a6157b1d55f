#pragma once

#include <string>
#include <string_view>

#include "platform/x11/testing/x_test_client/client.h"

namespace lumora::x_test_client {

struct Answer {
  std::string line;  // "ok …" or "error <reason>"
  bool quit = false;
};

// Runs one command line against the client and answers it.
Answer runCommand(Client& client, std::string_view line);

// The command list that --help prints.
std::string commandHelp();

}  // namespace lumora::x_test_client
