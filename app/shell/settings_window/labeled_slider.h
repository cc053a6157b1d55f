#pragma once

#include <QLineEdit>
#include <QSlider>
#include <QString>
#include <QWidget>

#include "app/shell/settings_window/setting_binding.h"
#include "app/shell/settings_window/slider_value.h"

namespace lumora::app {

// A form row for a number: its label, a slider over the range in steps, a field showing the value
// with a fixed number of decimals in the current locale's notation, and the unit. Both the slider
// and the field write through the binding; typed text counts when it is submitted (Return, or
// leaving the field).
class LabeledSlider : public QWidget {
 public:
  struct Format {
    QString label;
    SliderScale scale;
    QString unit;
    int decimals;
  };

  LabeledSlider(Format format, Binding<double> value, QWidget* parent = nullptr);

  // Shows the bound value; the field keeps what is being typed into it.
  void refresh();
  // Takes the field's text: a number is snapped to the step, clamped and stored; then the field
  // shows the bound value again, so text that is not a number reverts.
  void submitText();

  QSlider* slider() const { return slider_; }
  QLineEdit* field() const { return field_; }

 private:
  QString formatted(double value) const;

  Format format_;
  Binding<double> value_;
  QSlider* slider_;
  QLineEdit* field_;
};

}  // namespace lumora::app
