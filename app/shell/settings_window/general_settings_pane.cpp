/*
 * Builds the general pane from bound controls: a theme picker, a hover delay slider, two behaviour
 * switches, and a button that resets every setting. Each control writes straight to AppSettings
 * and is shown again through changes_ when its key is announced.
 */
#include "app/shell/settings_window/general_settings_pane.h"

#include "app/settings/settings_keys.h"
#include "app/shell/settings_window/bound_controls.h"

namespace lumora::app {
namespace {

namespace key = settings_key;

// Visible titles for the theme picker, in the order of allPanelThemes. A value outside the switch
// yields an empty title.
QString themeTitle(AppSettings::PanelTheme theme) {
  switch (theme) {
    case AppSettings::PanelTheme::system: return QStringLiteral("System");
    case AppSettings::PanelTheme::light: return QStringLiteral("Light");
    case AppSettings::PanelTheme::dark: return QStringLiteral("Dark");
    case AppSettings::PanelTheme::classic: return QStringLiteral("Classic");
  }
  return {};
}

}  // namespace

GeneralSettingsPane::GeneralSettingsPane(AppSettings& settings, QWidget* parent)
    : FormPane(parent), changes_(settings) {
  FormSection* appearance = addSection(QStringLiteral("Appearance"));
  // As in the dock pane, the picker trades raw strings with the model through rawValue and
  // setPanelThemeRaw.
  addPicker(*appearance, changes_, key::panelTheme, pickerOptions(AppSettings::allPanelThemes, themeTitle),
            {[&settings] { return std::string(AppSettings::rawValue(settings.panelTheme())); },
             [&settings](const std::string& raw) { settings.setPanelThemeRaw(raw); }},
            {.title = QStringLiteral("Theme"),
             .hint = QStringLiteral("System follows macOS appearance; Classic is dark with a bright white outline.")});

  FormSection* hoverDelay = addSection(QStringLiteral("Hover Delay"));
  // With two decimals the field shows a delay such as 0.35 in full, written "0,35" in a locale
  // whose decimal point is a comma. With one decimal it would be rounded.
  addSlider(*hoverDelay, changes_, key::hoverDelay,
            {.label = QStringLiteral("Delay"), .scale = {0.1, 1.0, 0.05}, .unit = QStringLiteral("sec"), .decimals = 2},
            bind(settings, &AppSettings::hoverDelay, &AppSettings::setHoverDelay));

  FormSection* behavior = addSection(QStringLiteral("Behavior"));
  addToggle(*behavior, changes_, key::animationEnabled,
            bind(settings, &AppSettings::animationEnabled, &AppSettings::setAnimationEnabled),
            {.title = QStringLiteral("Panel fade animation"),
             .label = QStringLiteral("Panel animation"),
             .hint = QStringLiteral("When enabled, the preview panel fades in and out smoothly")});
  addToggle(*behavior, changes_, key::showMinimizedWindows,
            bind(settings, &AppSettings::showMinimizedWindows, &AppSettings::setShowMinimizedWindows),
            {.title = QStringLiteral("Include minimized windows in previews"),
             .label = QStringLiteral("Include minimized windows"),
             .hint = QStringLiteral("When enabled, minimized Dock windows are shown in the preview list")});

  // The button calls the model directly. The controls show the new values only as their keys are
  // announced to changes_.
  addButton(QStringLiteral("Reset to Defaults"), [&settings] { settings.resetToDefaults(); });
}

}  // namespace lumora::app
