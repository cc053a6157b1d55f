#pragma once

#include <QString>
#include <array>
#include <string>
#include <vector>

#include "app/shell/settings_window/labeled_slider.h"
#include "app/shell/settings_window/segmented_picker.h"
#include "app/shell/settings_window/setting_binding.h"
#include "app/shell/settings_window/settings_form.h"
#include "app/shell/settings_window/switch_button.h"

namespace lumora::app {

// The controls of the settings panes. Each writes its setting the moment the user changes it and
// shows the setting again whenever the model announces `key`, which is also its object name. A
// control's accessibility label is its own when the form gives one, else its visible title.

struct ControlText {
  QString title;
  QString label = {};
  QString hint = {};
};

SwitchButton* makeBoundSwitch(SettingChanges& changes, const std::string& key, Binding<bool> value,
                              const ControlText& text);
// A row of the section: the title, then the switch.
SwitchButton* addToggle(FormSection& section, SettingChanges& changes, const std::string& key, Binding<bool> value,
                        const ControlText& text);
// A picker's options for the cases of one of the settings model's enumerations, in their order.
template <class Enum, std::size_t N>
std::vector<SegmentedPicker::Option> pickerOptions(const std::array<Enum, N>& cases, QString (*title)(Enum)) {
  std::vector<SegmentedPicker::Option> options;
  for (const Enum value : cases) options.push_back({title(value), std::string(AppSettings::rawValue(value))});
  return options;
}

// A row of the section: the title, then the picker.
SegmentedPicker* addPicker(FormSection& section, SettingChanges& changes, const std::string& key,
                           std::vector<SegmentedPicker::Option> options, Binding<std::string> value,
                           const ControlText& text);
// A row of the section; answers the row's slider (its row is its parent).
LabeledSlider* addSlider(FormSection& section, SettingChanges& changes, const std::string& key,
                         LabeledSlider::Format format, Binding<double> value);

}  // namespace lumora::app
