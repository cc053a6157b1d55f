#pragma once

// The user-defaults keys of the settings and their defaults, for the settings model and for the
// parts that read user defaults directly (the Dock monitor, the window list).
namespace lumora::app::settings_key {

inline constexpr char hoverDelay[] = "hoverDelay";
inline constexpr char thumbnailWidth[] = "thumbnailWidth";
inline constexpr char thumbnailHeight[] = "thumbnailHeight";
inline constexpr char launchAtLogin[] = "launchAtLogin";
inline constexpr char animationEnabled[] = "animationEnabled";
inline constexpr char showMinimizedWindows[] = "showMinimizedWindows";
inline constexpr char panelToggleKey[] = "panelToggleKey";
inline constexpr char controlButtonStyle[] = "controlButtonStyle";
inline constexpr char showFullSizePreview[] = "showFullSizePreview";
inline constexpr char fullSizeDelay[] = "fullSizeDelay";
inline constexpr char clickToHideEnabled[] = "clickToHideEnabled";
inline constexpr char optionClickHideOthers[] = "optionClickHideOthers";
inline constexpr char panelTheme[] = "panelTheme";
inline constexpr char showStageManagerPreviews[] = "showStageManagerPreviews";
inline constexpr char filterDistortedPreviews[] = "filterDistortedPreviews";

// Not stored: the name under which the model announces a change of its published login-item error.
inline constexpr char lastLaunchAtLoginError[] = "lastLaunchAtLoginError";

}  // namespace lumora::app::settings_key

namespace lumora::app::settings_default {

inline constexpr double hoverDelay = 0.4;
inline constexpr double thumbnailWidth = 200;
inline constexpr double thumbnailHeight = 130;
inline constexpr bool launchAtLogin = false;
inline constexpr bool animationEnabled = true;
inline constexpr bool showMinimizedWindows = true;
inline constexpr char panelToggleKey[] = "";
inline constexpr char controlButtonStyle[] = "classic";
inline constexpr bool showFullSizePreview = false;
inline constexpr double fullSizeDelay = 0.5;
inline constexpr bool clickToHideEnabled = false;
inline constexpr bool optionClickHideOthers = false;
inline constexpr char panelTheme[] = "system";
inline constexpr bool showStageManagerPreviews = false;
inline constexpr bool filterDistortedPreviews = false;

}  // namespace lumora::app::settings_default
