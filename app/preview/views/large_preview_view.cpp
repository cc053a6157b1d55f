#include "app/preview/views/large_preview_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include "app/preview/views/panel_style.h"
#include "app/qt/drop_shadow.h"

namespace lumora::app {
namespace {

const ShadowStyle kDropShadow{blackAt(0.45), 20, {0, 10}};
// What keeps the shape present while showing nothing of its own: the shadow is its only trace.
constexpr double kShapeFillOpacity = 0.001;
constexpr double kOutlineWidth = 3;
constexpr double kOutlineOpacity = 0.8;
constexpr double kInnerGlowOpacity = 0.4;
constexpr double kInnerGlowRadius = 3;
constexpr double kOuterGlowOpacity = 0.2;
constexpr double kOuterGlowRadius = 8;

QPainterPath rounded(const QRectF& rect, double radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

// The part of `image` that fills `target` with the image's aspect ratio kept, centred: the rest
// of the image is cropped.
QRectF aspectFillSource(const QImage& image, const QSizeF& target) {
  const QSizeF size = image.size();
  const QSizeF cropped = target.scaled(size, Qt::KeepAspectRatio);
  return {(size.width() - cropped.width()) / 2, (size.height() - cropped.height()) / 2, cropped.width(),
          cropped.height()};
}

}  // namespace

LargePreviewView::LargePreviewView(QImage image, bool isMinimized, double cornerRadius, QWidget* parent)
    : QWidget(parent), image_(std::move(image)), isMinimized_(isMinimized), cornerRadius_(cornerRadius) {
  setAttribute(Qt::WA_TranslucentBackground);
}

void LargePreviewView::setContent(QImage image, bool isMinimized) {
  image_ = std::move(image);
  isMinimized_ = isMinimized;
  composed_ = QImage();
  update();
}

void LargePreviewView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const double ratio = painter.device()->devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  const QColor accent = PanelColors::forTheme(AppSettings::PanelTheme::system).accent;
  if (composed_.size() != pixels || composed_.devicePixelRatioF() != ratio || composedAccent_ != accent) {
    composed_ = compose(ratio, accent);
    composedAccent_ = accent;
  }
  painter.drawImage(QPointF(0, 0), composed_);
}

QImage LargePreviewView::compose(double pixelRatio, const QColor& accent) const {
  QImage canvas((QSizeF(size()) * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(pixelRatio);
  canvas.fill(Qt::transparent);
  if (canvas.isNull()) return canvas;
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF bounds(QPointF(0, 0), QSizeF(size()));
  const QPainterPath shape = rounded(bounds, cornerRadius_);

  // The view is exactly the window's size, so beyond the shape the shadow could only show in the
  // corners, cut square by the view's edge: it is kept within the rounded shape.
  painter.save();
  painter.setClipPath(shape);
  paintShadow(painter, shape, kDropShadow);
  painter.restore();
  painter.fillPath(shape, blackAt(kShapeFillOpacity));

  if (!image_.isNull()) {
    painter.save();
    painter.setClipPath(shape);
    painter.setOpacity(isMinimized_ ? kMinimizedOpacity : 1.0);
    painter.drawImage(bounds, image_, aspectFillSource(image_, bounds.size()));
    painter.restore();
  }

  // The outline lies inside the shape's edge; its glows spread to both sides of it.
  const double inset = kOutlineWidth / 2;
  QPainterPathStroker stroker;
  stroker.setWidth(kOutlineWidth);
  const QPainterPath outline =
      stroker.createStroke(rounded(bounds.adjusted(inset, inset, -inset, -inset), cornerRadius_ - inset));
  const auto accentAt = [&accent](double opacity) { return PanelColors::withOpacity(accent, opacity); };
  paintShadow(painter, outline, ShadowStyle{accentAt(kOuterGlowOpacity), kOuterGlowRadius, {}});
  paintShadow(painter, outline, ShadowStyle{accentAt(kInnerGlowOpacity), kInnerGlowRadius, {}});
  painter.fillPath(outline, accentAt(kOutlineOpacity));
  return canvas;
}

}  // namespace lumora::app
