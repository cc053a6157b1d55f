/*
 * Builds the settings controls that keep one setting and one widget in step. Each control writes
 * through its binding's setter when the user acts on it, and registers with SettingChanges a
 * follower that reads the binding's getter again whenever the model announces the key. identify
 * gives a control the key as its object name and its accessibility text; the add functions then
 * place the control in a row of the section.
 */
#include "app/shell/settings_window/bound_controls.h"

#include <QSignalBlocker>

namespace lumora::app {
namespace {

void identify(QWidget* control, const std::string& key, const ControlText& text) {
  control->setObjectName(QString::fromStdString(key));
  // A control given only a title, such as the dock pane's "Style" picker, is described by that
  // title.
  describe(control, text.label.isEmpty() ? text.title : text.label, text.hint);
}

}  // namespace

SwitchButton* makeBoundSwitch(SettingChanges& changes, const std::string& key, Binding<bool> value,
                              const ControlText& text) {
  auto* toggle = new SwitchButton;
  identify(toggle, key, text);
  QObject::connect(toggle, &SwitchButton::clicked, toggle, [set = value.set](bool checked) { set(checked); });
  changes.follow(key, [toggle, get = value.get] {
    // Signals are blocked while the model's value is shown, so showing it is not taken for a click
    // by the user.
    const QSignalBlocker blocker(toggle);
    toggle->setChecked(get());
  });
  return toggle;
}

SwitchButton* addToggle(FormSection& section, SettingChanges& changes, const std::string& key, Binding<bool> value,
                        const ControlText& text) {
  SwitchButton* toggle = makeBoundSwitch(changes, key, std::move(value), text);
  section.addRow(makeLabeledRow(text.title, toggle));
  return toggle;
}

SegmentedPicker* addPicker(FormSection& section, SettingChanges& changes, const std::string& key,
                           std::vector<SegmentedPicker::Option> options, Binding<std::string> value,
                           const ControlText& text) {
  auto* picker = new SegmentedPicker(std::move(options));
  identify(picker, key, text);
  picker->onSelect = [set = value.set](const std::string& chosen) { set(chosen); };
  changes.follow(key, [picker, get = value.get] { picker->setCurrentValue(get()); });
  section.addRow(makeLabeledRow(text.title, picker));
  return picker;
}

LabeledSlider* addSlider(FormSection& section, SettingChanges& changes, const std::string& key,
                         LabeledSlider::Format format, Binding<double> value) {
  auto* slider = new LabeledSlider(std::move(format), std::move(value));
  slider->setObjectName(QString::fromStdString(key));
  // The slider reads its own binding in refresh, so its follower needs no getter.
  changes.follow(key, [slider] { slider->refresh(); });
  section.addRow(slider);
  return slider;
}

}  // namespace lumora::app
