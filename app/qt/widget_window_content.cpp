/*
 * Lets a Qt widget serve as platform window content: its size hint, with negative parts raised to
 * zero, is the fitting size, and render resizes the widget and paints it with its children onto a
 * transparent image that fromQImage converts.
 */
#include "app/qt/widget_window_content.h"

#include <algorithm>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "app/qt/image_conversion.h"

namespace lumora::app {

WidgetWindowContent::WidgetWindowContent(std::unique_ptr<QWidget> widget) : widget_(std::move(widget)) {
  widget_->setAttribute(Qt::WA_TranslucentBackground);
}

WidgetWindowContent::~WidgetWindowContent() = default;

platform::Size WidgetWindowContent::fittingSize() {
  const QSize hint = widget_->sizeHint();
  return {static_cast<double>(std::max(hint.width(), 0)), static_cast<double>(std::max(hint.height(), 0))};
}

// Clear where the widget paints nothing, so that the desktop shows through.
platform::Image WidgetWindowContent::render(platform::Size size) {
  const QSize pixels(static_cast<int>(size.width), static_cast<int>(size.height));
  // Fractions are cut off, so a size of 0.6 by 20 becomes 0 by 20, which is empty and yields no
  // image.
  if (pixels.isEmpty()) return nullptr;
  widget_->resize(pixels);
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget_->render(&image, {}, {}, QWidget::DrawChildren);
  return fromQImage(image);
}

}  // namespace lumora::app
