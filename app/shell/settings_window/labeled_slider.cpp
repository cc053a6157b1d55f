/*
 * Lays out a number row (label, slider, field, unit) and ties the slider and the field to one
 * Binding<double>. Moving the slider stores the value at its position, finishing an edit parses
 * the field's text, and refresh pulls the bound value back into both. Mapping values to positions
 * and parsing text are left to slider_value's functions over format_.scale.
 */
#include "app/shell/settings_window/labeled_slider.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QSignalBlocker>

#include "app/shell/settings_window/settings_form.h"
#include "app/shell/settings_window/settings_style.h"

namespace lumora::app {
namespace {

// Wide enough for the panes' labels, so that the sliders of a section line up.
constexpr int kLabelMinimumWidth = 50;
// Fixed widths for the field and the unit, and a minimum for the slider, which takes the row's
// spare width.
constexpr int kFieldWidth = 54;
constexpr int kSliderMinimumWidth = 180;
constexpr int kUnitWidth = 24;
constexpr int kGap = 12;
constexpr int kUnitGap = 5;

}  // namespace

LabeledSlider::LabeledSlider(Format format, Binding<double> value, QWidget* parent)
    : QWidget(parent),
      format_(std::move(format)),
      value_(std::move(value)),
      slider_(new QSlider(Qt::Horizontal)),
      field_(new QLineEdit) {
  // The slider moves in integer positions from 0 to sliderPositionCount(scale). sliderPosition and
  // valueAtSliderPosition convert between these positions and values.
  slider_->setRange(0, sliderPositionCount(format_.scale));
  slider_->setMinimumWidth(kSliderMinimumWidth);
  slider_->setStyleSheet(settings_style::kSliderStyle);
  describe(slider_, format_.label);
  field_->setFixedWidth(kFieldWidth);
  field_->setAlignment(Qt::AlignRight);
  field_->setStyleSheet(settings_style::kFieldStyle);
  describe(field_, format_.label);
  QLabel* unit = makeFormLabel(format_.unit);
  unit->setFixedWidth(kUnitWidth);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  QLabel* label = makeFormLabel(format_.label);
  label->setMinimumWidth(kLabelMinimumWidth);
  row->addWidget(label);
  row->addSpacing(kGap);
  row->addWidget(slider_, 1);
  row->addSpacing(kGap);
  row->addWidget(field_);
  row->addSpacing(kUnitGap);
  row->addWidget(unit);

  // Every position change, including each step of a drag, is stored at once.
  connect(slider_, &QSlider::valueChanged, this,
          [this](int position) { value_.set(valueAtSliderPosition(position, format_.scale)); });
  connect(field_, &QLineEdit::editingFinished, this, [this] { submitText(); });
  refresh();
}

void LabeledSlider::refresh() {
  const double value = value_.get();
  // Without the blocker, setValue would emit valueChanged and write back the value of the nearest
  // position, snapping a value that came from the model.
  const QSignalBlocker blocker(slider_);
  slider_->setValue(sliderPosition(value, format_.scale));
  // A focused field keeps its text, so a refresh during typing does not overwrite it.
  if (!field_->hasFocus()) field_->setText(formatted(value));
}

void LabeledSlider::submitText() {
  // The locale's decimal point is passed so that text such as "0,35" parses in a locale that
  // writes it that way.
  const std::string separator = QLocale().decimalPoint().toStdString();
  const std::optional<double> typed = valueFromText(field_->text().toStdString(), separator, format_.scale);
  if (typed) value_.set(*typed);
  // The field is rewritten even after a good parse, so it shows the value as stored, for example
  // after snapping.
  field_->setText(formatted(value_.get()));
}

QString LabeledSlider::formatted(double value) const {
  QLocale locale;
  // Group separators are left out, so 1000 shows as "1000" in the field.
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'f', format_.decimals);
}

}  // namespace lumora::app
