// Desktop files as any package or user may write them: parsing never crashes, and an entry it
// answers has a name and only valid, bounded text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/x11/desktop_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using lumora::fuzz::check;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto entry = lumora::platform::x11::parseDesktopEntry(text, "fuzzed", "/fuzzed.desktop");
  if (!entry) return 0;
  check(!entry->name.empty(), "an entry has a name");
  check(entry->name.size() <= 256 && entry->startupWMClass.size() <= 256 && entry->executable.size() <= 256 &&
            entry->icon.size() <= 1024,
        "every field is bounded");
  const lumora::platform::x11::DesktopEntryIndex index({*entry});
  check(index.byId("fuzzed") != nullptr, "the entry is found by its id");
  index.match({entry->executable, entry->startupWMClass});
  return 0;
}
