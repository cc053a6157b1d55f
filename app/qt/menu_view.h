#pragma once

#include <QWidget>
#include <functional>

#include "platform/own_application.h"

namespace lumora::app {

// An open menu drawn as the desktop shows one: a rounded panel of rows, separators as thin lines,
// disabled rows greyed, key equivalents in a column on the right. Releasing the button over an
// enabled row chooses it.
class MenuView final : public QWidget {
 public:
  explicit MenuView(platform::Menu menu, QWidget* parent = nullptr);

  // Called with the chosen row's index into the menu's items.
  std::function<void(std::size_t index)> onChoose;

  static constexpr int kRowHeight = 22;
  static constexpr int kSeparatorHeight = 11;
  static constexpr int kPadding = 5;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The row under a point, if it is an enabled item.
  std::optional<std::size_t> rowAt(QPointF point) const;
  QRectF rowRect(std::size_t index) const;

  platform::Menu menu_;
  std::optional<std::size_t> highlighted_;
};

}  // namespace lumora::app
