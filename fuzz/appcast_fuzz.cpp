// The update feed: any bytes parse into items or throw UpdateError, never crash; choosing the
// newest item for a system version picks one of the items.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <QByteArray>

#include "app/shell/update/appcast.h"
#include "app/shell/update/update_error.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumora;
  std::vector<app::AppcastItem> items;
  try {
    items = app::parseAppcast(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  } catch (const app::UpdateError&) {
    return 0;
  }
  for (const char* system : {"14.6", "99", "not a version"}) {
    const auto newest = app::newestApplicableItem(items, system);
    fuzz::check(!newest || std::find(items.begin(), items.end(), *newest) != items.end(),
                "the newest applicable item is one of the feed's items");
  }
  return 0;
}
