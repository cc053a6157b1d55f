#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/preferences.h"
#include "runtime/subject.h"

namespace lumora::app {

// The application's settings: each property lives in user defaults under its key (settings_keys.h)
// and is read from there on every access, so a change made elsewhere is seen on the next read; a
// missing key (or a value of another kind) reads as the default, which reading never stores.
// Also owns the launch-at-login switch and publishes the last failure of applying it.
//
// Observable: `changes()` announces the key of every setting written through the model, and
// settings_key::lastLaunchAtLoginError when that error changes, so a bound view updates.
// Main thread only.
class AppSettings {
 public:
  enum class WindowControlButtonStyle { classic, trafficLight };
  enum class PanelTheme { system, light, dark, classic };

  // In the order pickers list them.
  static constexpr std::array<WindowControlButtonStyle, 2> allControlButtonStyles{
      WindowControlButtonStyle::classic, WindowControlButtonStyle::trafficLight};
  static constexpr std::array<PanelTheme, 4> allPanelThemes{PanelTheme::system, PanelTheme::light, PanelTheme::dark,
                                                            PanelTheme::classic};

  static std::string_view rawValue(WindowControlButtonStyle style);
  static std::string_view rawValue(PanelTheme theme);
  // Any text but "trafficLight" is the classic style.
  static WindowControlButtonStyle controlButtonStyleFromRaw(std::string_view raw);
  // Any text but the four raw values is the system theme.
  static PanelTheme panelThemeFromRaw(std::string_view raw);

  // The process's instance, made on first use; it works on the user defaults and login items of
  // whichever platform is current at each call.
  static AppSettings& shared();

  AppSettings(platform::UserDefaults& userDefaults, platform::LoginItems& loginItems);
  AppSettings(const AppSettings&) = delete;
  AppSettings& operator=(const AppSettings&) = delete;

  double hoverDelay() const;
  void setHoverDelay(double seconds);
  double thumbnailWidth() const;
  void setThumbnailWidth(double points);
  double thumbnailHeight() const;
  void setThumbnailHeight(double points);
  // Only the stored switch; applyLaunchAtLogin() changes the login item.
  bool launchAtLogin() const;
  void setLaunchAtLogin(bool enabled);
  bool animationEnabled() const;
  void setAnimationEnabled(bool enabled);
  bool showMinimizedWindows() const;
  void setShowMinimizedWindows(bool show);
  std::string panelToggleKey() const;
  void setPanelToggleKey(const std::string& key);
  std::string controlButtonStyleRaw() const;
  void setControlButtonStyleRaw(const std::string& raw);
  bool showFullSizePreview() const;
  void setShowFullSizePreview(bool show);
  double fullSizeDelay() const;
  void setFullSizeDelay(double seconds);
  bool clickToHideEnabled() const;
  void setClickToHideEnabled(bool enabled);
  bool optionClickHideOthers() const;
  void setOptionClickHideOthers(bool enabled);
  std::string panelThemeRaw() const;
  void setPanelThemeRaw(const std::string& raw);
  bool showStageManagerPreviews() const;
  void setShowStageManagerPreviews(bool show);
  bool filterDistortedPreviews() const;
  void setFilterDistortedPreviews(bool filter);

  WindowControlButtonStyle controlButtonStyle() const { return controlButtonStyleFromRaw(controlButtonStyleRaw()); }
  PanelTheme panelTheme() const { return panelThemeFromRaw(panelThemeRaw()); }

  // The description of the last failed registration of the login item; none after any later attempt.
  const std::optional<std::string>& lastLaunchAtLoginError() const { return lastLaunchAtLoginError_; }

  // Registers (or unregisters) the login item. A failed registration turns the stored switch back
  // off, unregisters, and publishes the failure.
  void applyLaunchAtLogin(bool enabled);
  // What the launch-at-login switch does: stores the switch, then applies it.
  void switchLaunchAtLogin(bool enabled);
  // Sets the setting stored under `key` as its control in the settings window does (launch at login
  // is applied too): a number for the delays and sizes, true or false for the switches, text for
  // the rest. Why not, when the key names no setting or the value is of another kind.
  std::optional<std::string> setValue(std::string_view key, const platform::Value& value);

  // Writes every setting's default back, in declaration order, and unregisters the login item.
  void resetToDefaults();

  runtime::Subject<std::string>& changes() { return changes_; }

 private:
  AppSettings() = default;

  platform::UserDefaults& userDefaults() const;
  platform::LoginItems& loginItems() const;

  double readDouble(const char* key, double fallback) const;
  bool readBool(const char* key, bool fallback) const;
  std::string readString(const char* key, const char* fallback) const;
  void write(const char* key, const platform::Value& value);
  void setLastLaunchAtLoginError(std::optional<std::string> error);

  // Null in the shared instance: the current platform's.
  platform::UserDefaults* userDefaults_ = nullptr;
  platform::LoginItems* loginItems_ = nullptr;
  std::optional<std::string> lastLaunchAtLoginError_;
  runtime::Subject<std::string> changes_;
};

}  // namespace lumora::app
