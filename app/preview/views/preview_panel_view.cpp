/*
 * Shows one application's windows as a grid of cards under a header with the application's icon
 * and name. The constructor builds one WindowThumbnailCard child per window and places them with
 * cardGrid(), starting kGridTop below the top. A subscription to setting changes lays the cards
 * out again, passes the change on to each card and repaints. paintEvent draws the themed
 * background and the header, then each card's glow; the cards paint themselves afterwards. The
 * per-index accessors all go through card(), which checks the index.
 */
#include "app/preview/views/preview_panel_view.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "app/preview/card_geometry.h"
#include "app/preview/views/card_marks.h"
#include "app/preview/views/panel_style.h"
#include "app/preview/views/window_thumbnail_card.h"
#include "app/qt/image_conversion.h"
#include "app/settings/app_settings.h"

namespace lumora::app {
namespace {

// Radius of the background fill; the outline's path uses this radius less half the outline width,
// so its curve runs parallel inside the fill's.
constexpr double kCornerRadius = 12;
constexpr int kHeaderIconSide = 20;
constexpr double kHeaderSpacing = 6;
constexpr int kHeaderPointSize = 13;
constexpr double kHeaderHeight = 20;
constexpr double kStackSpacing = 8;
// The grid starts below the top padding, the header and the stack's spacing: 40 points.
constexpr double kGridTop = kPanelPadding + kHeaderHeight + kStackSpacing;
static_assert(kGridTop == kPanelChrome);

QPainterPath roundedRect(const QRectF& rect, double radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

}  // namespace

PreviewPanelView::PreviewPanelView(platform::RunningApplicationPtr app, std::vector<WindowInfo> windows,
                                   PanelCallbacks callbacks, AppSettings& settings, ThumbnailSource thumbnails,
                                   std::shared_ptr<ScaledThumbnails> scaled)
    : settings_(settings) {
  // Without an application the icon stays null and the name empty.
  QImage icon;
  if (app) {
    icon = toQImage(app->icon());
    name_ = QString::fromStdString(app->localizedName().value_or(""));
  }
  // The same icon is prepared at two sides: one for the header, one shared by every card's
  // placeholder.
  headerIcon_ = preparedIcon(icon, kHeaderIconSide);
  const QImage placeholderIcon = preparedIcon(icon, kPlaceholderIconSide);
  for (WindowInfo& window : windows) {
    // Each card is created with this view as its Qt parent, which deletes it; cards_ only points
    // at them, in window order.
    cards_.push_back(new WindowThumbnailCard(std::move(window), placeholderIcon, callbacks, settings, thumbnails, scaled, this));
  }
  // The cards are placed before the subscription exists, so this first layout runs here and not
  // from a change.
  layoutCards();
  // The subscription is held in settingsChanges_ for as long as the view lives.
  settingsChanges_ = settings_.changes().subscribe([this](const std::string&) { settingsChanged(); });
}

PreviewPanelView::~PreviewPanelView() = default;

const WindowThumbnailCard& PreviewPanelView::card(int index) const {
  if (index < 0 || index >= cardCount()) {
    throw std::out_of_range("the panel has no card " + std::to_string(index) + " (it has " +
                            std::to_string(cardCount()) + ")");
  }
  return *cards_[static_cast<std::size_t>(index)];
}

int PreviewPanelView::cardCount() const { return static_cast<int>(cards_.size()); }
QRect PreviewPanelView::cardRect(int index) const { return card(index).frameInParent(); }
QRect PreviewPanelView::cardImageRect(int index) const { return card(index).imageRectInParent(); }
bool PreviewPanelView::cardShowsImage(int index) const { return card(index).showsImage(); }
bool PreviewPanelView::cardIsHovered(int index) const { return card(index).isHovered(); }
const WindowInfo& PreviewPanelView::cardWindow(int index) const { return card(index).window(); }

// Scans in display order and returns the first card whose frame holds the point; the gaps between
// cards and the header give null.
const WindowInfo* PreviewPanelView::cardWindowAt(QPoint point) const {
  for (const WindowThumbnailCard* card : cards_) {
    if (card->frameInParent().contains(point)) return &card->window();
  }
  return nullptr;
}

void PreviewPanelView::settingsChanged() {
  // Layout comes first, so each card already has its new size when it handles the change; update()
  // then repaints for a new theme.
  layoutCards();
  for (WindowThumbnailCard* card : cards_) card->settingsChanged();
  update();
}

void PreviewPanelView::layoutCards() {
  std::vector<platform::Rect> frames;
  for (const WindowThumbnailCard* card : cards_) frames.push_back(card->window().frame);
  // cardGrid gets the frames in card order, so grid.cards[i] belongs to cards_[i].
  const CardGrid grid = cardGrid(frames, settings_.thumbnailWidth(), settings_.thumbnailHeight());
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    const CardGrid::Card& card = grid.cards[i];
    // Origins are floored and moved down by kGridTop; sizes are truncated to whole points.
    const QPoint origin(static_cast<int>(std::floor(card.origin.x)), static_cast<int>(std::floor(kGridTop + card.origin.y)));
    cards_[i]->place(origin, QSize(static_cast<int>(card.size.width), static_cast<int>(card.size.height)));
  }
}

void PreviewPanelView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  // Theme and colours are read on every paint, so a change of the desktop's appearance shows at
  // the next repaint.
  const AppSettings::PanelTheme theme = settings_.panelTheme();
  const PanelColors colors = PanelColors::forTheme(theme);
  const PanelBackground background = PanelBackground::forTheme(theme, colors);

  const QRectF bounds = rect();
  painter.fillPath(roundedRect(bounds, kCornerRadius), background.fill);
  // The stroke is centred on a path inset by half its width, so it lies wholly inside the fill:
  // the classic theme's width of 3 gives an inset of 1.5 and a radius of 10.5.
  const double inset = background.outlineWidth / 2;
  painter.strokePath(roundedRect(bounds.adjusted(inset, inset, -inset, -inset), kCornerRadius - inset),
                     QPen(background.outline, background.outlineWidth));

  double textLeft = kPanelPadding;
  if (!headerIcon_.isNull()) {
    painter.drawImage(QRectF(kPanelPadding, kPanelPadding, kHeaderIconSide, kHeaderIconSide), headerIcon_);
    textLeft += kHeaderIconSide + kHeaderSpacing;
  }
  const QFont font = panelFont(kHeaderPointSize, QFont::DemiBold);
  // The name's width is clamped at zero for a very narrow view, and the name is elided with an
  // ellipsis at the right.
  const QRectF nameRect(textLeft, kPanelPadding, std::max(0.0, width() - kPanelPadding - textLeft), kHeaderHeight);
  painter.setFont(font);
  painter.setPen(colors.primary);
  painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(font).elidedText(name_, Qt::ElideRight, nameRect.width()));

  // The glows are drawn with the panel's painter, so they can reach beyond the card widgets' own
  // bounds, and they come before the child cards paint over them.
  for (const WindowThumbnailCard* card : cards_) card->paintGlow(painter);
}

}  // namespace lumora::app
