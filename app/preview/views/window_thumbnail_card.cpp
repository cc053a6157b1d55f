#include "app/preview/views/window_thumbnail_card.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/preview/card_geometry.h"
#include "app/preview/views/hover_region.h"
#include "app/preview/views/panel_style.h"
#include "app/preview/views/window_control_buttons.h"
#include "app/qt/drop_shadow.h"
#include "app/qt/image_conversion.h"
#include "app/settings/app_settings.h"
#include "runtime/run_on.h"
#include "runtime/runtime.h"
#include "runtime/task_context.h"

namespace lumora::app {
namespace {

constexpr double kCornerRadius = 8;
constexpr double kHoverScale = 1.03;
constexpr double kButtonsInset = 6;
constexpr double kBadgeInset = 6;
constexpr double kTitleGap = 4;
constexpr int kTitlePointSize = 11;
constexpr double kMinimizedImageOpacity = 0.65;
constexpr runtime::Duration kHoverDuration = std::chrono::milliseconds(150);
// How far past its margin-less frame the glow of an active card reaches (three deviations of the
// wider shadow, plus the hover scale's growth).
constexpr int kGlowReach = 20;

const TimingCurve& hoverSpring() {
  static const TimingCurve spring = TimingCurve::spring(0.2, 0.7);
  return spring;
}

QColor mix(const QColor& from, const QColor& to, double t) {
  const auto lerp = [t](float a, float b) { return static_cast<float>(a + (b - a) * t); };
  return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                          lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

QRectF scaledAround(const QRectF& rect, double scale) {
  const QSizeF size = rect.size() * scale;
  return {rect.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

QPainterPath roundedArea(const QRectF& area) {
  QPainterPath path;
  path.addRoundedRect(area, kCornerRadius, kCornerRadius);
  return path;
}

}  // namespace

WindowThumbnailCard::WindowThumbnailCard(WindowInfo window, const QImage& appIcon, PanelCallbacks callbacks,
                                         AppSettings& settings, ThumbnailSource thumbnails,
                                         std::shared_ptr<ScaledThumbnails> scaled, QWidget* parent)
    : QWidget(parent),
      window_(std::move(window)),
      callbacks_(std::move(callbacks)),
      settings_(settings),
      thumbnails_(std::move(thumbnails)),
      scaled_(std::move(scaled)),
      minimizedPlaceholder_(appIcon),
      anotherSpacePlaceholder_(appIcon),
      buttons_(new WindowControlButtons(settings.controlButtonStyle(),
                                        [this](WindowAction action) {
                                          if (callbacks_.onAction) callbacks_.onAction(action, window_);
                                        },
                                        this)),
      spinner_([this] { update(); }) {
  setMouseTracking(true);
  buttons_->setAttribute(Qt::WA_TransparentForMouseEvents);
  buttons_->hide();
  buttons_->setOpacity(0);
}

WindowThumbnailCard::~WindowThumbnailCard() { imageTask_.cancel(); }

void WindowThumbnailCard::place(QPoint topLeft, QSize imageSize) {
  // Room for the hover scale's growth on each side and the outline's outer half.
  margin_ = static_cast<int>(std::ceil(std::max(imageSize.width(), imageSize.height()) * (kHoverScale - 1) / 2)) + 2;
  const QSize frameSize(imageSize.width(), imageSize.height() + static_cast<int>(kCardTitleLine));
  setGeometry(QRect(topLeft - QPoint(margin_, margin_), frameSize + QSize(2 * margin_, 2 * margin_)));
  if (imageSize != imageSize_) {
    imageSize_ = imageSize;
    startImageTask();
  }
  layoutButtons();
  update();
}

void WindowThumbnailCard::settingsChanged() {
  buttons_->setStyle(settings_.controlButtonStyle());
  layoutButtons();
  update();
  updateGlow();
}

QRectF WindowThumbnailCard::frame() const {
  return {static_cast<double>(margin_), static_cast<double>(margin_), static_cast<double>(imageSize_.width()),
          imageSize_.height() + kCardTitleLine};
}

QRectF WindowThumbnailCard::imageArea() const { return {frame().topLeft(), QSizeF(imageSize_)}; }

QRect WindowThumbnailCard::frameInParent() const { return frame().translated(pos()).toRect(); }

QRect WindowThumbnailCard::imageRectInParent() const { return imageArea().translated(pos()).toRect(); }

// --- Pointer ---

bool WindowThumbnailCard::event(QEvent* event) {
  if (const auto hovered = hoverInRegion(*event, frame())) setHovered(*hovered);
  return QWidget::event(event);
}

void WindowThumbnailCard::setHovered(bool hovered) {
  if (hovered == isHovered_) return;
  isHovered_ = hovered;
  if (hovered) {
    raise();  // the lifted card draws over its neighbours
    buttons_->show();
  }
  buttons_->setAttribute(Qt::WA_TransparentForMouseEvents, !hovered);
  hoverAnimation_.start(
      hoverProgress_, hovered ? 1 : 0, TimingCurve::easeInOut(kHoverDuration),
      [this](double progress) {
        hoverProgress_ = progress;
        buttons_->setOpacity(progress);
        update();
        updateGlow();
      },
      [this] {
        if (!isHovered_) buttons_->hide();
      });
  scaleAnimation_.start(scale_, hovered ? kHoverScale : 1.0, hoverSpring(), [this](double scale) {
    scale_ = scale;
    layoutButtons();
    update();
    updateGlow();
  });
  if (callbacks_.onCardHover) callbacks_.onCardHover(hovered, window_);
}

// The buttons sit inset from the image area's top-left corner and move with its scale.
void WindowThumbnailCard::layoutButtons() {
  const QRectF area = imageArea();
  const QPointF corner = area.topLeft() + QPointF(kButtonsInset, kButtonsInset);
  buttons_->place(area.center() + (corner - area.center()) * scale_, scale_);
}

void WindowThumbnailCard::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton && frame().contains(event->position());
  event->setAccepted(pressed_);
}

// A click anywhere on the card, released over it, selects the window.
void WindowThumbnailCard::mouseReleaseEvent(QMouseEvent* event) {
  const bool clicked = std::exchange(pressed_, false) && frame().contains(event->position());
  event->setAccepted(clicked);
  if (clicked && callbacks_.onSelect) callbacks_.onSelect(window_);
}

// --- Image ---

void WindowThumbnailCard::startImageTask() {
  imageTask_.cancel();
  if (!thumbnails_.load) return;
  const double ratio = devicePixelRatioF();
  const QSize pixels = (QSizeF(imageSize_) * ratio).toSize();
  imageTask_ =
      runtime::spawn(runtime::current().main(), loadThumbnail(this, thumbnails_, scaled_, window_, pixels, ratio));
}

// The image takes the area's size whatever its own proportions, sharp at the display's density.
// It is scaled on the pool: a capture is megabytes, and scaling it is most of what a card costs;
// a scale of the same image at the same size made for an earlier card is taken as it is.
// The filter sees a missing image too (it may have the window's last sharp one); no image at all
// takes away the one shown for the old size, so the placeholder or the spinner shows again.
runtime::Task<void> WindowThumbnailCard::loadThumbnail(QPointer<WindowThumbnailCard> card, ThumbnailSource source,
                                                       std::shared_ptr<ScaledThumbnails> scaled, WindowInfo window,
                                                       QSize pixels, double ratio) {
  platform::Image image = co_await source.load(window);
  if (runtime::isCancelled() || !card) co_return;
  if (source.filter) image = source.filter(std::move(image), window.id);
  QImage thumbnail = scaled->find(window.id, image, pixels, ratio);
  if (thumbnail.isNull()) {
    auto scale = [image, pixels, ratio] {
      QImage result = scaledImage(image, pixels);
      result.setDevicePixelRatio(ratio);
      return result;
    };
    std::optional<QImage> made = co_await runtime::runOn(runtime::current().pool(), scale);
    if (!made || runtime::isCancelled() || !card) co_return;
    scaled->keep(window.id, image, *made);
    thumbnail = std::move(*made);
  }
  card->setThumbnail(std::move(thumbnail));
}

void WindowThumbnailCard::setThumbnail(QImage scaled) {
  thumbnail_ = std::move(scaled);
  thumbnail_.setDevicePixelRatio(devicePixelRatioF());  // its own already, unless the density changed meanwhile
  updateSpinner();
  update();
}

void WindowThumbnailCard::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updateSpinner();
}

void WindowThumbnailCard::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  updateSpinner();
}

// The spinner turns only while it is what the card shows, on screen.
void WindowThumbnailCard::updateSpinner() {
  spinner_.setRunning(isVisible() && thumbnail_.isNull() && !window_.isMinimized && !window_.isOnAnotherSpace);
}

// --- Painting ---

void WindowThumbnailCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  const PanelColors colors = PanelColors::forTheme(settings_.panelTheme());
  const QRectF area = imageArea();
  const QPainterPath shape = roundedArea(area);

  painter.save();
  painter.translate(area.center());
  painter.scale(scale_, scale_);
  painter.translate(-area.center());
  painter.fillPath(shape, colors.primaryAt(0.08));
  painter.save();
  painter.setClipPath(shape, Qt::IntersectClip);
  paintContent(painter, area, colors);
  painter.restore();
  // Resting: the active card in the accent colour, the others faintly; hovered: the accent, wider.
  const QColor restColor = window_.isActive ? colors.accentAt(0.85) : colors.primaryAt(0.18);
  const double restWidth = window_.isActive ? 1.5 : 1.0;
  painter.strokePath(shape, QPen(mix(restColor, colors.accent, hoverProgress_),
                                 restWidth + (2.0 - restWidth) * hoverProgress_));
  painter.restore();

  const QFont font = panelFont(kTitlePointSize, QFont::Normal);
  const QRectF title(area.left(), area.bottom() + kTitleGap, area.width(), kCardTitleLine - kTitleGap);
  painter.setFont(font);
  painter.setPen(colors.primary);
  painter.drawText(title, Qt::AlignCenter, elidedTitle(font, title.width()));
}

const QString& WindowThumbnailCard::elidedTitle(const QFont& font, double width) const {
  if (width != elidedWidth_ || font != elidedFont_) {
    elidedTitle_ = QFontMetricsF(font).elidedText(QString::fromStdString(window_.title), Qt::ElideRight, width);
    elidedFont_ = font;
    elidedWidth_ = width;
  }
  return elidedTitle_;
}

// The first that applies: the image (dimmed and marked when minimized), a placeholder for a
// minimized window or one on another Space, the spinner.
void WindowThumbnailCard::paintContent(QPainter& painter, const QRectF& area, const PanelColors& colors) const {
  if (!thumbnail_.isNull()) {
    painter.setOpacity(window_.isMinimized ? kMinimizedImageOpacity : 1.0);
    painter.drawImage(area, thumbnail_);
    painter.setOpacity(1.0);
    if (window_.isMinimized) {
      const QSizeF badge = MinimizedBadge::size() + QSizeF(kBadgeInset, kBadgeInset);
      MinimizedBadge::paint(painter, area.bottomRight() - QPointF(badge.width(), badge.height()));
    }
  } else if (window_.isMinimized) {
    minimizedPlaceholder_.paint(painter, area, colors);
  } else if (window_.isOnAnotherSpace) {
    anotherSpacePlaceholder_.paint(painter, area, colors);
  } else {
    spinner_.paint(painter, area.center(), colors.primaryAt(0.7));
  }
}

void WindowThumbnailCard::paintGlow(QPainter& painter) const {
  const double strength = window_.isActive ? 1 - hoverProgress_ : 0;
  if (strength <= 0) return;
  const PanelColors colors = PanelColors::forTheme(settings_.panelTheme());
  const QPainterPath shape = roundedArea(scaledAround(imageArea().translated(pos()), scale_));
  paintShadow(painter, shape, ShadowStyle{colors.accentAt(0.18 * strength), 10, {}});
  paintShadow(painter, shape, ShadowStyle{colors.accentAt(0.35 * strength), 4, {}});
}

void WindowThumbnailCard::updateGlow() {
  if (window_.isActive && parentWidget() != nullptr) {
    parentWidget()->update(geometry().adjusted(-kGlowReach, -kGlowReach, kGlowReach, kGlowReach));
  }
}

}  // namespace lumora::app
