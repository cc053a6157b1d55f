/*
 * A widget that shows the renderer's output and turns real mouse, wheel and key input into
 * simulated input. Painting and input both go through fit(), which is rebuilt from the desktop's
 * box and the current widget size, so a resize changes both the drawing and the mapping together.
 * The move and wheel handlers first set the held modifiers, and every mouse handler moves the
 * simulated pointer before posting its event. Keys reach only an installed receiver.
 */
#include "app/simview/desktop_view.h"

#include <cmath>

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "app/simview/input_mapping.h"
#include "platform/sim/peripherals/sim_events.h"

namespace lumora::app {
namespace {

const QColor kOutside(28, 28, 32);

}  // namespace

DesktopView::DesktopView(platform::sim::SimDesktop& desktop, QWidget* parent)
    : QWidget(parent), desktop_(desktop), renderer_(desktop) {
  // Mouse tracking is needed so that moves without a held button still reach mouseMoveEvent.
  setMouseTracking(true);
  // paintEvent fills the whole rect first, so Qt need not clear the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void DesktopView::setOwnWindowsProvider(OwnWindowsProvider provider) {
  renderer_.setOwnWindowsProvider(std::move(provider));
}

void DesktopView::setStatusItemProvider(StatusItemProvider provider) {
  renderer_.setStatusItemProvider(std::move(provider));
}

void DesktopView::setShowsPointer(bool shows) { renderer_.setShowsPointer(shows); }

bool DesktopView::showsPointer() const { return renderer_.showsPointer(); }

QImage DesktopView::renderImage(double scale) {
  const platform::Rect bounds = renderer_.bounds();
  // Rounding up keeps fractional edges. For example, a box 800.5 wide at scale 1 gives an image
  // 801 pixels wide.
  const QSize size(static_cast<int>(std::ceil(bounds.size.width * scale)),
                   static_cast<int>(std::ceil(bounds.size.height * scale)));
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // The fill colour shows wherever no display covers the box.
  image.fill(kOutside);
  QPainter painter(&image);
  painter.scale(scale, scale);
  // The scale comes before the translate, so the box's top-left corner maps to pixel (0, 0).
  painter.translate(-bounds.minX(), -bounds.minY());
  renderer_.paint(painter);
  return image;
}

bool DesktopView::saveScreenshot(const QString& path, QString* error, const std::optional<Region>& region) {
  const auto fail = [&](const QString& reason) {
    if (error != nullptr) *error = reason;
    return false;
  };
  if (path.isEmpty()) return fail(QStringLiteral("no path given for the screenshot"));
  const QDir folder = QFileInfo(path).absoluteDir();
  // The folder is created only when it is missing. If a file stands at that path, mkpath fails and
  // the reason names the folder.
  if (!folder.exists() && !QDir().mkpath(folder.absolutePath())) {
    return fail(QStringLiteral("cannot create the folder \"%1\" for the screenshot").arg(folder.absolutePath()));
  }
  QImageWriter writer(path, "png");
  QImage image = region ? renderImage(region->scale) : renderImage();
  if (region) {
    // The region's points are scaled to pixels. For example, (10, 20, 100 × 50) at scale 2 becomes
    // (20, 40, 200 × 100). toAlignedRect rounds outward, and intersected clips the result to the
    // image.
    const QRectF pixels(region->points.topLeft() * region->scale, region->points.size() * region->scale);
    image = image.copy(pixels.toAlignedRect().intersected(image.rect()));
  }
  if (!writer.write(image)) {
    return fail(QStringLiteral("cannot write the screenshot \"%1\": %2").arg(path, writer.errorString()));
  }
  return true;
}

platform::Point DesktopView::globalPoint(const QPointF& inWidget) const { return fit().toGlobal(inWidget); }

QSize DesktopView::sizeHint() const {
  const platform::Rect bounds = renderer_.bounds();
  return {static_cast<int>(std::ceil(bounds.size.width)), static_cast<int>(std::ceil(bounds.size.height))};
}

void DesktopView::refresh() { update(); }

DesktopFit DesktopView::fit() const { return DesktopFit(renderer_.bounds(), QSizeF(size())); }

void DesktopView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kOutside);
  // The transform maps top-left global points into the widget, at the same scale that globalPoint
  // inverts.
  painter.setTransform(fit().toArea());
  renderer_.paint(painter);
}

void DesktopView::mouseMoveEvent(QMouseEvent* event) {
  holdModifiers(event->modifiers());
  pointAt(event->position());
}

void DesktopView::mousePressEvent(QMouseEvent* event) {
  const auto button = mouseButton(event->button());
  // A button with no mapping is ignored, so the event passes on to the parent.
  if (!button) {
    event->ignore();
    return;
  }
  pointAt(event->position());
  desktop_.eventsSim().mouseDown(*button, modifierFlags(event->modifiers()));
}

void DesktopView::mouseReleaseEvent(QMouseEvent* event) {
  const auto button = mouseButton(event->button());
  if (!button) {
    event->ignore();
    return;
  }
  holdModifiers(event->modifiers());
  pointAt(event->position());
  desktop_.eventsSim().mouseUp(*button);
}

void DesktopView::setKeyReceiver(KeyReceiver receiver) {
  keyReceiver_ = std::move(receiver);
  // The view takes focus only while a receiver exists; otherwise keys fall through to its parents.
  setFocusPolicy(keyReceiver_ ? Qt::StrongFocus : Qt::NoFocus);
}

void DesktopView::keyPressEvent(QKeyEvent* event) { deliverKey(event); }

void DesktopView::keyReleaseEvent(QKeyEvent* event) { deliverKey(event); }

// With a receiver set, Tab and Backtab stay in the view instead of moving the focus away.
bool DesktopView::focusNextPrevChild(bool next) { return keyReceiver_ ? false : QWidget::focusNextPrevChild(next); }

void DesktopView::deliverKey(QKeyEvent* event) {
  if (!keyReceiver_) {
    event->ignore();
    return;
  }
  keyReceiver_(*event);
}

void DesktopView::wheelEvent(QWheelEvent* event) {
  holdModifiers(event->modifiers());
  pointAt(event->position());
  desktop_.eventsSim().scroll(scrollInput(*event));
}

void DesktopView::pointAt(const QPointF& inWidget) {
  const auto displays = desktop_.displays();
  // The primary display's height flips top-left y into the bottom-left system that mouseLocation
  // uses.
  const double primaryHeight = displays.front().frame.size.height;
  const platform::Point topLeft = globalPoint(inWidget);
  const platform::Point bottomLeft{topLeft.x, primaryHeight - topLeft.y};
  // The check compares in bottom-left coordinates and skips posting a move when the pointer is
  // already there.
  if (desktop_.events().mouseLocation() == bottomLeft) return;
  desktop_.eventsSim().movePointerTopLeft(topLeft, primaryHeight);
}

void DesktopView::holdModifiers(Qt::KeyboardModifiers modifiers) {
  desktop_.eventsSim().setModifierFlags(modifierFlags(modifiers));
}

}  // namespace lumora::app
