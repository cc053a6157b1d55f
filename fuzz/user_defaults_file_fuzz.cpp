// The user-defaults file: any bytes as the file load as a store or are set aside with one line,
// never a crash. Whatever loads survives the store's own write unchanged: a second store reads
// back every value the first one read, with the first one's change.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/desktop/file_user_defaults.h"
#include "platform/desktop/testing/temporary_folder.h"
#include "runtime/virtual_runtime.h"

namespace {

using lumora::fuzz::check;
using lumora::platform::Value;
using lumora::platform::desktop::FileUserDefaults;

constexpr const char* kChangedKey = "hoverDelay";

std::map<std::string, Value> contentsOf(FileUserDefaults& store) {
  std::map<std::string, Value> values;
  for (const std::string& key : store.keys()) {
    values.emplace(key, store.object(key));
    static_cast<void>(store.boolean(key));
  }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumora;
  static const platform::desktop::testing::TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "defaults.json";
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(entry);
  platform::desktop::testing::writeText(file, std::string(reinterpret_cast<const char*>(data), size));

  runtime::VirtualRuntime runtime;
  runtime::ScopedRuntime scopedRuntime(runtime);
  std::vector<std::string> lines;
  const auto collect = [&lines](const std::string& line) { lines.push_back(line); };
  std::map<std::string, Value> expected;
  {
    FileUserDefaults store(file, collect);
    expected = contentsOf(store);
    store.set(kChangedKey, 0.25);
    expected.insert_or_assign(kChangedKey, 0.25);
  }
  check(lines.size() <= 1, "a bad file is told in one report");
  for (const std::string& line : lines) check(line.find_first_of("\r\n") == std::string::npos, "a report is one line");

  const std::size_t linesBefore = lines.size();
  FileUserDefaults reopened(file, collect);
  check(contentsOf(reopened) == expected, "the store's write keeps every value it read");
  check(lines.size() == linesBefore, "the store's own file loads without a report");
  return 0;
}
