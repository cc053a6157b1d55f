#pragma once

#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

#include "app/settings/app_settings.h"
#include "runtime/subscription.h"

namespace lumora::app {

// How a control reads and writes the value it edits.
template <class T>
struct Binding {
  std::function<T()> get;
  std::function<void(T)> set;
};

// A binding to one of the settings model's properties, e.g.
// bind(settings, &AppSettings::hoverDelay, &AppSettings::setHoverDelay).
template <class Getter, class Setter>
auto bind(AppSettings& settings, Getter getter, Setter setter) {
  using T = std::decay_t<std::invoke_result_t<Getter, AppSettings&>>;
  return Binding<T>{[&settings, getter] { return (settings.*getter)(); },
                    [&settings, setter](T value) { (settings.*setter)(value); }};
}

// Keeps views in step with the settings model: each refresh runs once when it is registered and
// again whenever the model announces its key, so a change from anywhere (a reset included) shows
// at once. Stops with its owner.
class SettingChanges {
 public:
  explicit SettingChanges(AppSettings& settings);
  SettingChanges(const SettingChanges&) = delete;
  SettingChanges& operator=(const SettingChanges&) = delete;

  void follow(const std::string& key, std::function<void()> refresh);

 private:
  std::multimap<std::string, std::function<void()>> refreshes_;
  runtime::Subscription subscription_;
};

}  // namespace lumora::app
