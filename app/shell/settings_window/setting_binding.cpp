/*
 * Runs view refreshes for changed settings: the model's subscription calls every refresh stored
 * under the announced key, in the order they were added, and follow runs each refresh once before
 * storing it.
 */
#include "app/shell/settings_window/setting_binding.h"

namespace lumora::app {

SettingChanges::SettingChanges(AppSettings& settings)
    : subscription_(settings.changes().subscribe([this](const std::string& key) {
        const auto [first, last] = refreshes_.equal_range(key);
        for (auto it = first; it != last; ++it) it->second();
      })) {}

void SettingChanges::follow(const std::string& key, std::function<void()> refresh) {
  refresh();
  refreshes_.emplace(key, std::move(refresh));
}

}  // namespace lumora::app
