#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QWidget>

#include "app/preview/window_action.h"
#include "app/qt/animation.h"
#include "app/settings/app_settings.h"

namespace lumora::app {

// The close, minimize and zoom buttons a hovered card shows in its top-left corner: white discs
// with dark symbols (classic) or the three coloured lights whose symbols show only while the
// pointer is over the cluster (trafficLight).
//
// The cluster is drawn at the card's hover scale, so the widget is a little larger than the
// cluster it draws (room for the scale and the buttons' shadows); only the cluster itself counts
// as hovered, and only the buttons take clicks — a click between them goes on to the card.
class WindowControlButtons final : public QWidget {
 public:
  using Style = AppSettings::WindowControlButtonStyle;

  WindowControlButtons(Style style, std::function<void(WindowAction)> onAction, QWidget* parent);

  // The cluster's size in points, without scale or shadows.
  static QSizeF clusterSize(Style style);

  void setStyle(Style style);
  Style style() const { return style_; }
  // Puts the cluster's top-left corner at `topLeft` (parent coordinates), drawn at `scale`.
  void place(QPointF topLeft, double scale);
  // The opacity of the whole cluster, for the card's appearing and disappearing transition.
  void setOpacity(double opacity);
  bool isClusterHovered() const { return isClusterHovered_; }
  // A button's disc in parent coordinates: close, minimize or zoom.
  QRectF buttonRect(WindowAction action) const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  static constexpr std::array<WindowAction, 3> kActions{WindowAction::close, WindowAction::minimize,
                                                        WindowAction::zoom};
  // The cluster's corner and scale within the widget.
  QPointF origin() const;
  // Button `index`'s disc in cluster coordinates.
  QRectF disc(std::size_t index) const;
  // The button whose disc holds a point of the widget.
  std::optional<WindowAction> buttonAt(QPointF inWidget) const;
  void setClusterHovered(bool hovered);
  void paintClassic(QPainter& painter) const;
  void paintTrafficLight(QPainter& painter) const;

  Style style_;
  std::function<void(WindowAction)> onAction_;
  QPointF topLeft_;  // parent coordinates
  double scale_ = 1;
  double opacity_ = 1;
  bool isClusterHovered_ = false;
  double symbolOpacity_ = 0;  // the traffic lights' symbols, following the cluster's hover
  std::optional<WindowAction> pressed_;
  Animation clusterHoverAnimation_;
};

}  // namespace lumora::app
