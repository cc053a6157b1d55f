#pragma once

#include <QAbstractButton>

namespace lumora::app {

// The platform's on/off switch: a pill that turns the accent colour with its knob at the trailing
// end when on.
class SwitchButton : public QAbstractButton {
 public:
  explicit SwitchButton(QWidget* parent = nullptr);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace lumora::app
