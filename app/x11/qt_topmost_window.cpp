/*
 * Backs the platform's topmost window with a frameless, always-on-top Qt tool widget that never
 * takes focus. The wrapper flips bottom-left platform rectangles to top-left with the main
 * screen's height before moving them to Qt coordinates. The Surface widget keeps the last
 * configuration, renders its content at its current size on each paint, and moves itself while its
 * background is dragged.
 */
#include "app/x11/qt_topmost_window.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/qt/image_conversion.h"
#include "app/x11/qt_desktop_geometry.h"
#include "platform/platform.h"

namespace lumora::app {
namespace {

double primaryHeight() {
  const auto screen = platform::current().screens().mainScreen();
  return screen ? screen->frame.size.height : 0;
}

}  // namespace

class QtTopmostWindow::Surface final : public QWidget {
 public:
  Surface() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                                   Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
  }

  void apply(const platform::TopmostWindowConfiguration& c) {
    configuration_ = c;
    // Translucent unless the window is opaque and keeps its background.
    setAttribute(Qt::WA_TranslucentBackground, !c.opaque || c.clearBackground);
    setWindowFlag(Qt::WindowTransparentForInput, c.ignoresMouseEvents);
  }
  void setContent(std::shared_ptr<platform::WindowContent> content) {
    content_ = std::move(content);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!content_) return;
    // Without content, or with an empty image, nothing is drawn.
    const platform::Image image = content_->render({static_cast<double>(width()), static_cast<double>(height())});
    if (!image) return;
    QPainter painter(this);
    painter.drawImage(rect(), toQImage(image));
  }
  void mousePressEvent(QMouseEvent* event) override {
    // Stores the pointer's offset from the widget's top-left, so later moves keep that offset and
    // the window does not jump; without both movable flags nothing is stored and moves do nothing.
    if (configuration_.movable && configuration_.movableByWindowBackground) dragFrom_ = event->globalPosition() - pos();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (dragFrom_) move((event->globalPosition() - *dragFrom_).toPoint());
  }
  void mouseReleaseEvent(QMouseEvent*) override { dragFrom_.reset(); }

 private:
  platform::TopmostWindowConfiguration configuration_;
  std::shared_ptr<platform::WindowContent> content_;
  std::optional<QPointF> dragFrom_;
};

QtTopmostWindow::QtTopmostWindow(const platform::Rect& contentRect) : surface_(std::make_unique<Surface>()) {
  // The given rectangle is bottom-left; it is flipped before Qt geometry is set.
  surface_->setGeometry(toQt(platform::flipped(contentRect, primaryHeight())).toRect());
}

QtTopmostWindow::~QtTopmostWindow() = default;

platform::WindowNumber QtTopmostWindow::windowNumber() const {
  return static_cast<platform::WindowNumber>(surface_->winId());
}

platform::Rect QtTopmostWindow::frame() const {
  return platform::flipped(fromQt(QRectF(surface_->geometry())), primaryHeight());
}

void QtTopmostWindow::configure(const platform::TopmostWindowConfiguration& configuration) {
  surface_->apply(configuration);
}

void QtTopmostWindow::setContentView(std::shared_ptr<platform::WindowContent> content, const platform::Rect& frame) {
  // Only the frame's size is used, truncated to whole pixels; the window keeps its current
  // top-left.
  const QPoint topLeft = surface_->pos();
  surface_->setContent(std::move(content));
  surface_->setGeometry(QRect(topLeft, QSize(static_cast<int>(frame.size.width), static_cast<int>(frame.size.height))));
}

void QtTopmostWindow::orderFrontRegardless() {
  surface_->show();
  surface_->raise();
}

void QtTopmostWindow::orderOut() { surface_->hide(); }

}  // namespace lumora::app
