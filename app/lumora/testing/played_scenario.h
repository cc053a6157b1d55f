#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumora::app::testing {

// What a scenario printed when played through the whole application, as `lumora --scenario` in a
// process of its own (the engine's shared facade lives for the process).
struct Played {
  int status = 0;
  std::vector<std::string> lines;
  std::vector<std::string> errors;
  std::filesystem::path folder;

  bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  // The index of the first line that contains `text`, or lines.size().
  std::size_t find(const std::string& text, std::size_t from = 0) const {
    for (std::size_t i = from; i < lines.size(); ++i) {
      if (lines[i].find(text) != std::string::npos) return i;
    }
    return lines.size();
  }
  // Every line that contains `text`, in order: one tag's diagnostic lines, say.
  std::vector<std::string> containing(const std::string& text) const {
    std::vector<std::string> found;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
                 [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    return found;
  }
  // `count` lines from the first one at or after `from` that contains `text`; fewer where the
  // transcript ends first.
  std::vector<std::string> block(const std::string& text, std::size_t count, std::size_t from = 0) const {
    const std::size_t first = find(text, from);
    const std::size_t last = std::min(lines.size(), first + count);
    return {lines.begin() + static_cast<std::ptrdiff_t>(first), lines.begin() + static_cast<std::ptrdiff_t>(last)};
  }
};

// Writes `json` into a fresh folder under /tmp and plays it with the lumora executable the test
// target names (LUMORA_EXECUTABLE); screenshots go to the folder's "out".
inline Played play(const std::string& json) {
  Played played;
  char pattern[] = "/tmp/lumora-scenario-XXXXXX";
  played.folder = mkdtemp(pattern);
  const auto file = played.folder / "scenario.json";
  std::ofstream(file) << json;
  const auto out = played.folder / "stdout.txt";
  const auto err = played.folder / "stderr.txt";
  const std::string command = std::string(LUMORA_EXECUTABLE) + " --scenario " + file.string() + " --out " +
                              (played.folder / "out").string() + " >" + out.string() + " 2>" + err.string();
  const int status = std::system(command.c_str());
  played.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const auto readLines = [](const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };
  played.lines = readLines(out);
  played.errors = readLines(err);
  return played;
}

}  // namespace lumora::app::testing
