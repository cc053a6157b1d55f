/*
 * Implements the settings model over a UserDefaults store and a LoginItems service, either
 * injected or, when the pointers are null as in the shared instance, looked up on the current
 * platform at every call. Getters go through readDouble, readBool and readString, which fall back
 * to the key's default whenever the stored value is missing or of another kind, and never write
 * that default back. Setters go through write, which stores and then announces the key on
 * changes_. setValue routes a key and a loosely typed Value to the matching typed setter. The
 * launch-at-login path pairs storing the switch with registering the login item and rolls the
 * switch back when registration fails.
 */
#include "app/settings/app_settings.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "app/diagnostics/diagnostic_output.h"
#include "app/settings/settings_keys.h"
#include "platform/platform.h"

namespace lumora::app {

namespace key = settings_key;
namespace fallback = settings_default;

std::string_view AppSettings::rawValue(WindowControlButtonStyle style) {
  switch (style) {
    case WindowControlButtonStyle::classic: return "classic";
    case WindowControlButtonStyle::trafficLight: return "trafficLight";
  }
  // Reached only for a value outside the enumerators, such as one made by a cast; it then reads as
  // the first style.
  return "classic";
}

std::string_view AppSettings::rawValue(PanelTheme theme) {
  switch (theme) {
    case PanelTheme::system: return "system";
    case PanelTheme::light: return "light";
    case PanelTheme::dark: return "dark";
    case PanelTheme::classic: return "classic";
  }
  return "system";
}

AppSettings::WindowControlButtonStyle AppSettings::controlButtonStyleFromRaw(std::string_view raw) {
  // Exact, case-sensitive match: "TrafficLight", "" and "dark" all give classic.
  return raw == rawValue(WindowControlButtonStyle::trafficLight) ? WindowControlButtonStyle::trafficLight
                                                                 : WindowControlButtonStyle::classic;
}

AppSettings::PanelTheme AppSettings::panelThemeFromRaw(std::string_view raw) {
  // Walks the picker order and stops at the first exact match, so "Dark" or "trafficLight" fall
  // through to system.
  for (const PanelTheme theme : allPanelThemes) {
    if (raw == rawValue(theme)) return theme;
  }
  return PanelTheme::system;
}

AppSettings& AppSettings::shared() {
  // Never destroyed: views may still read it while the process exits.
  static auto* const instance = new AppSettings();
  return *instance;
}

AppSettings::AppSettings(platform::UserDefaults& userDefaults, platform::LoginItems& loginItems)
    : userDefaults_(&userDefaults), loginItems_(&loginItems) {}

platform::UserDefaults& AppSettings::userDefaults() const {
  // Looked up on each call rather than cached, so the shared instance follows whichever platform
  // is current, even after the first one is gone.
  return userDefaults_ != nullptr ? *userDefaults_ : platform::current().userDefaults();
}

platform::LoginItems& AppSettings::loginItems() const {
  return loginItems_ != nullptr ? *loginItems_ : platform::current().loginItems();
}

double AppSettings::readDouble(const char* key, double fallbackValue) const {
  // Any stored number counts, integral or not: a stored 250 reads as 250.0, while the text "0.3"
  // or the flag true read as the fallback.
  const auto number = userDefaults().object(key).number();
  return number ? number->toDouble() : fallbackValue;
}

bool AppSettings::readBool(const char* key, bool fallbackValue) const {
  // The stored value's conversion decides; per the tests, a stored 1 or 0 (or 1.0, 0.0) reads as
  // true or false, while 2, -1 or 0.5 read as the fallback.
  return userDefaults().boolean(key).value_or(fallbackValue);
}

std::string AppSettings::readString(const char* key, const char* fallbackValue) const {
  const platform::Value value = userDefaults().object(key);
  const std::string* text = value.string();
  // A value that is not text gives a null pointer, so a stored 5 reads as the fallback rather than
  // "5".
  return text != nullptr ? *text : fallbackValue;
}

// Each row sets exactly one member pointer, and that pointer decides which kind of Value is
// accepted; aggregate initialisation fills the pointers in order, so a row with one setter fills
// number, and a row with a leading nullptr fills flag.
std::optional<std::string> AppSettings::setValue(std::string_view key, const platform::Value& value) {
  struct Setter {
    const char* key;
    void (AppSettings::*number)(double) = nullptr;
    void (AppSettings::*flag)(bool) = nullptr;
    void (AppSettings::*text)(const std::string&) = nullptr;
  };
  static const Setter kSetters[] = {
      {key::hoverDelay, &AppSettings::setHoverDelay},
      {key::thumbnailWidth, &AppSettings::setThumbnailWidth},
      {key::thumbnailHeight, &AppSettings::setThumbnailHeight},
      {key::launchAtLogin, nullptr, &AppSettings::switchLaunchAtLogin},
      {key::animationEnabled, nullptr, &AppSettings::setAnimationEnabled},
      {key::showMinimizedWindows, nullptr, &AppSettings::setShowMinimizedWindows},
      {key::panelToggleKey, nullptr, nullptr, &AppSettings::setPanelToggleKey},
      {key::controlButtonStyle, nullptr, nullptr, &AppSettings::setControlButtonStyleRaw},
      {key::showFullSizePreview, nullptr, &AppSettings::setShowFullSizePreview},
      {key::fullSizeDelay, &AppSettings::setFullSizeDelay},
      {key::clickToHideEnabled, nullptr, &AppSettings::setClickToHideEnabled},
      {key::optionClickHideOthers, nullptr, &AppSettings::setOptionClickHideOthers},
      {key::panelTheme, nullptr, nullptr, &AppSettings::setPanelThemeRaw},
      {key::showStageManagerPreviews, nullptr, &AppSettings::setShowStageManagerPreviews},
      {key::filterDistortedPreviews, nullptr, &AppSettings::setFilterDistortedPreviews},
  };
  // The const char* key converts to string_view, so this compares text, not addresses, and is
  // case-sensitive: "hoverdelay" finds no row.
  const auto setter = std::find_if(std::begin(kSetters), std::end(kSetters), [&](const Setter& s) { return s.key == key; });
  if (setter == std::end(kSetters)) return "no setting is stored under \"" + std::string(key) + "\"";
  // The kind is checked before the setter runs, so a refused value leaves the store and the
  // announcements untouched. A whole number such as 1 passes as a number and is stored as 1.0.
  if (setter->number) {
    const auto number = value.number();
    if (!number) return "\"" + std::string(key) + "\" takes a number";
    (this->*setter->number)(number->toDouble());
  } else if (setter->flag) {
    const auto flag = value.boolean();
    if (!flag) return "\"" + std::string(key) + "\" takes true or false";
    (this->*setter->flag)(*flag);
  } else {
    // The launch-at-login row goes to switchLaunchAtLogin, so setting it by key also registers or
    // unregisters the login item.
    const std::string* text = value.string();
    if (text == nullptr) return "\"" + std::string(key) + "\" takes a text";
    (this->*setter->text)(*text);
  }
  return std::nullopt;
}

// Storing comes first because applying may overwrite the stored switch with false when
// registration fails; in the other order the rollback would be undone.
void AppSettings::switchLaunchAtLogin(bool enabled) {
  setLaunchAtLogin(enabled);
  applyLaunchAtLogin(enabled);
}

// Announces after storing, so a subscriber that reads the setting sees the new value; the key is
// announced even when the value did not change.
void AppSettings::write(const char* key, const platform::Value& value) {
  userDefaults().set(key, value);
  changes_.send(key);
}

void AppSettings::setLastLaunchAtLoginError(std::optional<std::string> error) {
  // Announces only on a real change: clearing an error that is already absent sends nothing.
  if (error == lastLaunchAtLoginError_) return;
  lastLaunchAtLoginError_ = std::move(error);
  changes_.send(key::lastLaunchAtLoginError);
}

// Each getter reads with its own default, and each setter writes through write, so every setter
// announces its key.
double AppSettings::hoverDelay() const { return readDouble(key::hoverDelay, fallback::hoverDelay); }
void AppSettings::setHoverDelay(double seconds) { write(key::hoverDelay, seconds); }

double AppSettings::thumbnailWidth() const { return readDouble(key::thumbnailWidth, fallback::thumbnailWidth); }
void AppSettings::setThumbnailWidth(double points) { write(key::thumbnailWidth, points); }

double AppSettings::thumbnailHeight() const { return readDouble(key::thumbnailHeight, fallback::thumbnailHeight); }
void AppSettings::setThumbnailHeight(double points) { write(key::thumbnailHeight, points); }

bool AppSettings::launchAtLogin() const { return readBool(key::launchAtLogin, fallback::launchAtLogin); }
void AppSettings::setLaunchAtLogin(bool enabled) { write(key::launchAtLogin, enabled); }

bool AppSettings::animationEnabled() const { return readBool(key::animationEnabled, fallback::animationEnabled); }
void AppSettings::setAnimationEnabled(bool enabled) { write(key::animationEnabled, enabled); }

bool AppSettings::showMinimizedWindows() const {
  return readBool(key::showMinimizedWindows, fallback::showMinimizedWindows);
}
void AppSettings::setShowMinimizedWindows(bool show) { write(key::showMinimizedWindows, show); }

std::string AppSettings::panelToggleKey() const { return readString(key::panelToggleKey, fallback::panelToggleKey); }
void AppSettings::setPanelToggleKey(const std::string& toggleKey) { write(key::panelToggleKey, toggleKey); }

std::string AppSettings::controlButtonStyleRaw() const {
  return readString(key::controlButtonStyle, fallback::controlButtonStyle);
}
void AppSettings::setControlButtonStyleRaw(const std::string& raw) { write(key::controlButtonStyle, raw); }

bool AppSettings::showFullSizePreview() const {
  return readBool(key::showFullSizePreview, fallback::showFullSizePreview);
}
void AppSettings::setShowFullSizePreview(bool show) { write(key::showFullSizePreview, show); }

double AppSettings::fullSizeDelay() const { return readDouble(key::fullSizeDelay, fallback::fullSizeDelay); }
void AppSettings::setFullSizeDelay(double seconds) { write(key::fullSizeDelay, seconds); }

bool AppSettings::clickToHideEnabled() const {
  return readBool(key::clickToHideEnabled, fallback::clickToHideEnabled);
}
void AppSettings::setClickToHideEnabled(bool enabled) { write(key::clickToHideEnabled, enabled); }

bool AppSettings::optionClickHideOthers() const {
  return readBool(key::optionClickHideOthers, fallback::optionClickHideOthers);
}
void AppSettings::setOptionClickHideOthers(bool enabled) { write(key::optionClickHideOthers, enabled); }

std::string AppSettings::panelThemeRaw() const { return readString(key::panelTheme, fallback::panelTheme); }
void AppSettings::setPanelThemeRaw(const std::string& raw) { write(key::panelTheme, raw); }

bool AppSettings::showStageManagerPreviews() const {
  return readBool(key::showStageManagerPreviews, fallback::showStageManagerPreviews);
}
void AppSettings::setShowStageManagerPreviews(bool show) { write(key::showStageManagerPreviews, show); }

bool AppSettings::filterDistortedPreviews() const {
  return readBool(key::filterDistortedPreviews, fallback::filterDistortedPreviews);
}
void AppSettings::setFilterDistortedPreviews(bool filter) { write(key::filterDistortedPreviews, filter); }

// Clears first, so any attempt drops an older error. On a failed registration: log, store false,
// call again with false (which unregisters and returns at the enabled check, so there is no
// further recursion), then publish the registration's failure. Publishing last keeps the inner
// call's clearing from erasing it. A failed unregistration is only logged, and the stored switch
// is left as it is.
void AppSettings::applyLaunchAtLogin(bool enabled) {
  setLastLaunchAtLoginError(std::nullopt);
  const std::optional<std::string> failure = enabled ? loginItems().registerItem() : loginItems().unregisterItem();
  if (!failure) return;
  writeDiagnostic("[AppSettings] launchAtLogin change failed: " + *failure);
  if (!enabled) return;
  setLaunchAtLogin(false);
  applyLaunchAtLogin(false);
  setLastLaunchAtLoginError(failure);
}

// Follows the declaration order that the tests check in the journal; launch at login is applied
// right after its switch is stored, so with the default off the item is unregistered between those
// two writes.
void AppSettings::resetToDefaults() {
  setHoverDelay(fallback::hoverDelay);
  setThumbnailWidth(fallback::thumbnailWidth);
  setThumbnailHeight(fallback::thumbnailHeight);
  setLaunchAtLogin(fallback::launchAtLogin);
  applyLaunchAtLogin(fallback::launchAtLogin);
  setAnimationEnabled(fallback::animationEnabled);
  setShowMinimizedWindows(fallback::showMinimizedWindows);
  setPanelToggleKey(fallback::panelToggleKey);
  setControlButtonStyleRaw(fallback::controlButtonStyle);
  setShowFullSizePreview(fallback::showFullSizePreview);
  setFullSizeDelay(fallback::fullSizeDelay);
  setClickToHideEnabled(fallback::clickToHideEnabled);
  setOptionClickHideOthers(fallback::optionClickHideOthers);
  setPanelThemeRaw(fallback::panelTheme);
  setShowStageManagerPreviews(fallback::showStageManagerPreviews);
  setFilterDistortedPreviews(fallback::filterDistortedPreviews);
}

}  // namespace lumora::app
