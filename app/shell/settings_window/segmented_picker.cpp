/*
 * Builds a row of checkable tool buttons, one per option, in an exclusive button group whose ids
 * are the options' indices, so an id leads straight back to options_ and its value. A click
 * reaches onSelect through the group's idClicked signal, while setCurrentValue only checks a
 * button and so never calls it. The buttons have transparent backgrounds, and the widget paints
 * the shared rounded track behind them, seen through the 2-pixel margins and the unchecked
 * segments.
 */
#include "app/shell/settings_window/segmented_picker.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

#include "app/shell/settings_window/settings_style.h"

namespace lumora::app {
namespace {

const QColor kTrack{0xe0, 0xe0, 0xe2};
constexpr double kTrackRadius = 6;

const QString kSegmentStyle = QStringLiteral(
    "QToolButton { color: #1d1d1f; background: transparent; border: 1px solid transparent; border-radius: 5px;"
    " padding: 1px 12px; }"
    "QToolButton:checked { background: white; border: 1px solid #c9c9cc; }");

}  // namespace

SegmentedPicker::SegmentedPicker(std::vector<Option> options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  setStyleSheet(kSegmentStyle);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(0);
  // Exclusive, so checking one segment unchecks the one checked before and at most one is checked
  // at a time.
  group_.setExclusive(true);
  for (std::size_t i = 0; i < options_.size(); ++i) {
    auto* button = new QToolButton(this);
    button->setText(options_[i].title);
    button->setCheckable(true);
    button->setAccessibleName(options_[i].title);
    QFont font = button->font();
    font.setPixelSize(settings_style::kBodyPixelSize);
    button->setFont(font);
    group_.addButton(button, static_cast<int>(i));
    row->addWidget(button);
  }
  connect(&group_, &QButtonGroup::idClicked, this, [this](int id) {
    if (onSelect) onSelect(options_[static_cast<std::size_t>(id)].value);
  });
}

void SegmentedPicker::setCurrentValue(const std::string& value) {
  for (std::size_t i = 0; i < options_.size(); ++i) {
    // A value that matches no option leaves the current mark as it is; with duplicate values the
    // last match ends up checked.
    if (options_[i].value == value) group_.button(static_cast<int>(i))->setChecked(true);
  }
}

std::string SegmentedPicker::currentValue() const {
  const int id = group_.checkedId();
  // checkedId answers -1 while nothing is checked, e.g. before the first setCurrentValue.
  return id < 0 ? std::string() : options_[static_cast<std::size_t>(id)].value;
}

void SegmentedPicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kTrack);
  painter.drawRoundedRect(QRectF(rect()), kTrackRadius, kTrackRadius);
}

QAbstractButton* SegmentedPicker::segment(const QString& title) const {
  // The first segment whose text equals the title; null when none does.
  for (QAbstractButton* button : group_.buttons()) {
    if (button->text() == title) return button;
  }
  return nullptr;
}

}  // namespace lumora::app
