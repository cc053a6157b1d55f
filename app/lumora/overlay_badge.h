#pragma once

#include <QString>
#include <QWidget>

namespace lumora::app {

// A capsule of text on a dark, slightly clear ground: the content the overlay steps show.
class OverlayBadge final : public QWidget {
 public:
  explicit OverlayBadge(QString text);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont textFont() const;
  QString text_;
};

}  // namespace lumora::app
