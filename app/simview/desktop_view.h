#pragma once

#include <functional>
#include <optional>

#include <QImage>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

#include "app/simview/desktop_fit.h"
#include "app/simview/desktop_pictures.h"
#include "app/simview/desktop_renderer.h"
#include "platform/sim/sim_desktop.h"

namespace lumora::app {

// The simulated desktop as a person sees it, in one widget: every display (the box around them
// from the widget's top-left corner, one point to one pixel, scaled down to fit a smaller widget)
// with its menu bar, the Dock, the Stage Manager strip, the windows, the application's own
// windows and the pointer.
//
// Live, the real mouse, wheel and trackpad over the widget drive the simulated pointer: a
// position in the widget is the global point under it. The view paints what the desktop holds
// when it is painted; whoever changes the desktop calls `refresh()`.
class DesktopView final : public QWidget {
  Q_OBJECT

 public:
  explicit DesktopView(platform::sim::SimDesktop& desktop, QWidget* parent = nullptr);

  void setOwnWindowsProvider(OwnWindowsProvider provider);
  void setStatusItemProvider(StatusItemProvider provider);
  // Receives the keys typed while the view has the focus (live): the application's key window
  // takes them. Without one, keys are left to the view's parents.
  using KeyReceiver = std::function<void(const QKeyEvent& event)>;
  void setKeyReceiver(KeyReceiver receiver);
  // On by default.
  void setShowsPointer(bool shows);
  bool showsPointer() const;

  // The whole desktop, `scale` pixels to the point.
  QImage renderImage(double scale = 1.0);
  // A part of the desktop (top-left global coordinates) at `scale` pixels to the point.
  struct Region {
    QRectF points;
    double scale = 1.0;
  };
  // Writes the desktop (or a region of it) as a PNG file, making its folder when missing; the
  // whole desktop is one pixel to the point. False, with the reason in `error` (when given), when
  // it cannot.
  bool saveScreenshot(const QString& path, QString* error = nullptr, const std::optional<Region>& region = std::nullopt);

  // The global point (top-left coordinates) under a point of the widget.
  platform::Point globalPoint(const QPointF& inWidget) const;

  QSize sizeHint() const override;

 public slots:
  void refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  // Tab and Backtab are keys for the application's window, not a move of the focus off the view.
  bool focusNextPrevChild(bool next) override;

 private:
  void deliverKey(QKeyEvent* event);
  DesktopFit fit() const;
  // Moves the simulated pointer under a point of the widget, unless it is there already.
  void pointAt(const QPointF& inWidget);
  void holdModifiers(Qt::KeyboardModifiers modifiers);

  platform::sim::SimDesktop& desktop_;
  DesktopRenderer renderer_;
  KeyReceiver keyReceiver_;
};

}  // namespace lumora::app
