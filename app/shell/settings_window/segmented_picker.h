#pragma once

#include <QAbstractButton>
#include <QButtonGroup>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace lumora::app {

// A segmented control choosing one of a few values, shown side by side in a shared track.
class SegmentedPicker : public QWidget {
 public:
  struct Option {
    QString title;
    std::string value;
  };

  explicit SegmentedPicker(std::vector<Option> options, QWidget* parent = nullptr);

  // Marks the option with this value.
  void setCurrentValue(const std::string& value);
  // The marked option's value; empty when none is marked.
  std::string currentValue() const;
  QAbstractButton* segment(const QString& title) const;

  // The user chose an option (not called by setCurrentValue).
  std::function<void(const std::string& value)> onSelect;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<Option> options_;
  QButtonGroup group_;
};

}  // namespace lumora::app
