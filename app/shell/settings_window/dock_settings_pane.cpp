/*
 * Builds the dock pane: two switches for what a click on a Dock icon does, and a picker for the
 * style of the window buttons. Each control is bound to AppSettings and shown again through
 * changes_, which follows the settings the pane was given.
 */
#include "app/shell/settings_window/dock_settings_pane.h"

#include "app/settings/settings_keys.h"
#include "app/shell/settings_window/bound_controls.h"

namespace lumora::app {
namespace {

namespace key = settings_key;

// Gives each button style its visible picker title. The picker stores the style's raw value, not
// this title. A value outside the switch yields an empty title.
QString styleTitle(AppSettings::WindowControlButtonStyle style) {
  switch (style) {
    case AppSettings::WindowControlButtonStyle::classic: return QStringLiteral("Classic");
    case AppSettings::WindowControlButtonStyle::trafficLight: return QStringLiteral("Traffic-light");
  }
  return {};
}

}  // namespace

// The option-click switch stays editable while click-to-hide is off, although it then does nothing.
DockSettingsPane::DockSettingsPane(AppSettings& settings, QWidget* parent) : FormPane(parent), changes_(settings) {
  FormSection* click = addSection(QStringLiteral("Click on Dock Icon"));
  addToggle(*click, changes_, key::clickToHideEnabled,
            bind(settings, &AppSettings::clickToHideEnabled, &AppSettings::setClickToHideEnabled),
            {.title = QStringLiteral("Click Dock icon to hide active app"),
             .label = QStringLiteral("Click Dock icon to hide"),
             .hint = QStringLiteral(
                 "When enabled, clicking the Dock icon of the currently active app hides it (like Cmd+H). Inactive apps follow macOS default behavior.")});
  addToggle(*click, changes_, key::optionClickHideOthers,
            bind(settings, &AppSettings::optionClickHideOthers, &AppSettings::setOptionClickHideOthers),
            {.title = QStringLiteral("⌥ Option+click hides other apps"),
             .label = QStringLiteral("Option-click to hide others"),
             .hint = QStringLiteral(
                 "When enabled, ⌥-clicking a Dock icon hides all other apps (Hide Others). Requires Click Dock icon to hide active app.")});

  FormSection* buttons = addSection(QStringLiteral("Window Control Buttons"));
  // The picker works on raw strings. The getter turns the current style into its raw value, and
  // the setter hands the chosen raw value to setControlButtonStyleRaw, so option values and the
  // stored setting share one spelling. Both lambdas hold settings by reference, so the settings
  // must outlive the pane.
  addPicker(*buttons, changes_, key::controlButtonStyle, pickerOptions(AppSettings::allControlButtonStyles, styleTitle),
            {[&settings] { return std::string(AppSettings::rawValue(settings.controlButtonStyle())); },
             [&settings](const std::string& raw) { settings.setControlButtonStyleRaw(raw); }},
            {.title = QStringLiteral("Style")});
}

}  // namespace lumora::app
