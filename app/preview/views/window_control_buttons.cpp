/*
 * Draws a row of three round window buttons in a classic or traffic-light style, and turns a left
 * click released on the pressed disc into a WindowAction callback. place() records the cluster's
 * top-left and scale in parent coordinates and sizes the widget with a margin for shadows.
 * origin() maps that position back into the widget, and disc(), buttonAt() and the painters all
 * work in unscaled cluster units from there. Hovering the cluster fades the traffic-light symbols
 * in and out.
 */
#include "app/preview/views/window_control_buttons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/preview/views/hover_region.h"
#include "app/preview/views/panel_style.h"
#include "app/preview/views/panel_symbols.h"
#include "app/qt/drop_shadow.h"

namespace lumora::app {
namespace {

// Room around the cluster for the buttons' shadows.
constexpr double kShadowRoom = 4;

// Sizes below are in unscaled cluster units; place() multiplies them by the scale.
constexpr double kClassicDiameter = 22;
constexpr double kClassicSpacing = 6;
constexpr double kClassicSymbolPointSize = 10;
const ShadowStyle kClassicShadow{blackAt(0.25), 2, {0, 1}};

constexpr double kLightDiameter = 12;
constexpr double kLightSpacing = 8;
constexpr double kLightBorder = 0.5;
constexpr double kLightSymbolPointSize = 7.5;

// Length of the symbol fade when the pointer enters or leaves the cluster.
constexpr runtime::Duration kClusterHoverDuration = std::chrono::milliseconds(120);

double diameter(WindowControlButtons::Style style) {
  return style == WindowControlButtons::Style::trafficLight ? kLightDiameter : kClassicDiameter;
}

double spacing(WindowControlButtons::Style style) {
  return style == WindowControlButtons::Style::trafficLight ? kLightSpacing : kClassicSpacing;
}

}  // namespace

WindowControlButtons::WindowControlButtons(Style style, std::function<void(WindowAction)> onAction, QWidget* parent)
    : QWidget(parent), style_(style), onAction_(std::move(onAction)) {
  setMouseTracking(true);
  // Gives the widget geometry from the initial position and scale before any place() call.
  place(topLeft_, scale_);
}

QSizeF WindowControlButtons::clusterSize(Style style) {
  // For example, traffic light gives 3·12 + 2·8 = 52 by 12, and classic gives 3·22 + 2·6 = 78 by
  // 22.
  return {3 * diameter(style) + 2 * spacing(style), diameter(style)};
}

void WindowControlButtons::setStyle(Style style) {
  if (style == style_) return;
  style_ = style;
  // The style changes the disc size, so the widget is resized at the same position and scale.
  place(topLeft_, scale_);
  update();
}

void WindowControlButtons::place(QPointF topLeft, double scale) {
  topLeft_ = topLeft;
  scale_ = scale;
  const QSizeF size = clusterSize(style_) * scale;
  // toAlignedRect rounds outward to whole pixels. For example, topLeft (10.5, 20) at scale 1 in
  // traffic light gives (6.5, 16, 60, 20), which becomes (6, 16, 61, 20), so the widget's position
  // need not be topLeft minus 4.
  setGeometry(QRectF(topLeft - QPointF(kShadowRoom, kShadowRoom), size + QSizeF(2 * kShadowRoom, 2 * kShadowRoom))
                  .toAlignedRect());
  update();
}

void WindowControlButtons::setOpacity(double opacity) {
  opacity_ = opacity;
  update();
}

// Cluster's top-left in widget coordinates, keeping the fraction lost to rounding; for the example
// above it is (4.5, 4).
QPointF WindowControlButtons::origin() const { return topLeft_ - QPointF(pos()); }

QRectF WindowControlButtons::disc(std::size_t index) const {
  const double d = diameter(style_);
  // Disc i starts at i·(diameter + spacing), so the third traffic-light disc starts at x = 40.
  return {static_cast<double>(index) * (d + spacing(style_)), 0, d, d};
}

QRectF WindowControlButtons::buttonRect(WindowAction action) const {
  for (std::size_t i = 0; i < kActions.size(); ++i) {
    if (kActions[i] != action) continue;
    const QRectF d = disc(i);
    // The result is in the parent's coordinates, the same space as topLeft_; an action not in
    // kActions gives an empty rect.
    return {topLeft_ + d.topLeft() * scale_, d.size() * scale_};
  }
  return {};
}

std::optional<WindowAction> WindowControlButtons::buttonAt(QPointF inWidget) const {
  // Undoes the widget offset and the scale so the point can be tested against unscaled discs; the
  // ellipse test excludes the corners of each disc's square.
  const QPointF inCluster = (inWidget - origin()) / scale_;
  for (std::size_t i = 0; i < kActions.size(); ++i) {
    QPainterPath round;
    round.addEllipse(disc(i));
    if (round.contains(inCluster)) return kActions[i];
  }
  return std::nullopt;
}

bool WindowControlButtons::event(QEvent* event) {
  // The hover region is the cluster alone, not the shadow margin; only events hoverInRegion
  // resolves change the hover state.
  if (const auto hovered = hoverInRegion(*event, QRectF(origin(), clusterSize(style_) * scale_))) {
    setClusterHovered(*hovered);
  }
  return QWidget::event(event);
}

void WindowControlButtons::setClusterHovered(bool hovered) {
  if (hovered == isClusterHovered_) return;
  isClusterHovered_ = hovered;
  // The fade starts from the current symbolOpacity_, so reversing mid-fade continues smoothly
  // instead of jumping.
  clusterHoverAnimation_.start(symbolOpacity_, hovered ? 1 : 0, TimingCurve::easeInOut(kClusterHoverDuration),
                               [this](double opacity) {
                                 symbolOpacity_ = opacity;
                                 update();
                               });
}

void WindowControlButtons::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton ? buttonAt(event->position()) : std::nullopt;
  // Ignored presses, whether non-left or off every disc, propagate to the parent widget.
  event->setAccepted(pressed_.has_value());
}

// A button acts when released over itself, like any push button; the click never reaches the card.
void WindowControlButtons::mouseReleaseEvent(QMouseEvent* event) {
  // Clearing pressed_ here means each press yields at most one action.
  const auto pressed = std::exchange(pressed_, std::nullopt);
  if (!pressed) {
    event->ignore();
    return;
  }
  event->accept();
  // Releasing over another button or off the discs cancels the action.
  if (buttonAt(event->position()) == pressed && onAction_) onAction_(*pressed);
}

void WindowControlButtons::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // opacity_ fades the whole cluster; the symbols' own fade multiplies with it.
  painter.setOpacity(opacity_);
  painter.translate(origin());
  // Translating before scaling keeps the translation in widget pixels while disc coordinates stay
  // unscaled.
  painter.scale(scale_, scale_);
  if (style_ == Style::trafficLight) {
    paintTrafficLight(painter);
  } else {
    paintClassic(painter);
  }
}

void WindowControlButtons::paintClassic(QPainter& painter) const {
  // Symbol i goes with kActions[i], so this order must follow kActions.
  constexpr PanelSymbol kSymbols[] = {PanelSymbol::xmark, PanelSymbol::minus, PanelSymbol::arrowUpLeftAndArrowDownRight};
  for (std::size_t i = 0; i < kActions.size(); ++i) {
    QPainterPath round;
    round.addEllipse(disc(i));
    // The shadow is painted before the fill so the disc covers its inner part.
    paintShadow(painter, round, kClassicShadow);
    painter.fillPath(round, whiteAt(0.92));
    drawPanelSymbol(painter, kSymbols[i], disc(i).center(), kClassicSymbolPointSize, SymbolWeight::heavy,
                    blackAt(0.75));
  }
}

void WindowControlButtons::paintTrafficLight(QPainter& painter) const {
  constexpr PanelSymbol kSymbols[] = {PanelSymbol::xmark, PanelSymbol::minus, PanelSymbol::plus};
  const QColor lights[] = {QColor::fromRgbF(1.0f, 0.36f, 0.34f), QColor::fromRgbF(1.0f, 0.74f, 0.18f),
                           QColor::fromRgbF(0.16f, 0.78f, 0.30f)};
  for (std::size_t i = 0; i < kActions.size(); ++i) {
    const QRectF d = disc(i);
    painter.setPen(Qt::NoPen);
    painter.setBrush(lights[i]);
    painter.drawEllipse(d);
    // The border lies within the disc.
    painter.setPen(QPen(blackAt(0.2), kLightBorder));
    painter.setBrush(Qt::NoBrush);
    // Insetting by half the pen width keeps the stroke inside; a 12-unit disc gets an ellipse from
    // 0.25 to 11.75, whose 0.5-wide stroke spans 0 to 12.
    painter.drawEllipse(d.adjusted(kLightBorder / 2, kLightBorder / 2, -kLightBorder / 2, -kLightBorder / 2));
    // Symbols are skipped entirely once faded out, so they appear only while hovered or fading.
    if (symbolOpacity_ > 0) {
      drawPanelSymbol(painter, kSymbols[i], d.center(), kLightSymbolPointSize, SymbolWeight::bold,
                      blackAt(0.55 * symbolOpacity_));
    }
  }
}

}  // namespace lumora::app
