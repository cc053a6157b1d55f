#pragma once

#include <memory>

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include "app/preview/views/card_marks.h"
#include "app/preview/views/panel_callbacks.h"
#include "app/preview/views/progress_spinner.h"
#include "app/preview/views/scaled_thumbnails.h"
#include "app/qt/animation.h"
#include "runtime/spawn.h"

namespace lumora::app {

class AppSettings;
class WindowControlButtons;

// One window in the panel: its image area (the thumbnail, or a placeholder or a spinner while
// there is none) above its title. Hovering it outlines it in the accent colour, lifts it to 1.03
// of its size and shows the window-control buttons; a click selects the window. The image loads
// in a task that lives as long as the card and starts again when the image area changes size; its
// scale is kept in `scaled`, shared by the panel's cards, for the next card of the same image.
//
// The card's frame (image area and title) sits inside the widget with a margin that holds what
// the hover scale and the outline paint beyond it; only the frame counts as the card under the
// pointer. The active card's glow reaches further still: the parent paints it (paintGlow).
class WindowThumbnailCard final : public QWidget {
 public:
  WindowThumbnailCard(WindowInfo window, const QImage& appIcon, PanelCallbacks callbacks, AppSettings& settings,
                      ThumbnailSource thumbnails, std::shared_ptr<ScaledThumbnails> scaled, QWidget* parent);
  ~WindowThumbnailCard() override;

  // Places the card's frame at `topLeft` (parent coordinates) with an image area of `imageSize`.
  void place(QPoint topLeft, QSize imageSize);
  // Follows a change of the settings it draws with (the control buttons' style, the theme).
  void settingsChanged();

  const WindowInfo& window() const { return window_; }
  // The card's frame and its image area, in parent coordinates.
  QRect frameInParent() const;
  QRect imageRectInParent() const;
  bool showsImage() const { return !thumbnail_.isNull(); }
  bool isHovered() const { return isHovered_; }
  const WindowControlButtons& controlButtons() const { return *buttons_; }

  // The glow of the active card, in parent coordinates: painted by the parent behind the cards.
  void paintGlow(QPainter& painter) const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The frame and the image area in the widget's coordinates, unscaled.
  QRectF frame() const;
  QRectF imageArea() const;
  void setHovered(bool hovered);
  void layoutButtons();
  void updateGlow();
  void updateSpinner();
  void startImageTask();
  void setThumbnail(QImage scaled);
  void paintContent(QPainter& painter, const QRectF& area, const PanelColors& colors) const;
  const QString& elidedTitle(const QFont& font, double width) const;
  static runtime::Task<void> loadThumbnail(QPointer<WindowThumbnailCard> card, ThumbnailSource source,
                                           std::shared_ptr<ScaledThumbnails> scaled, WindowInfo window, QSize pixels,
                                           double ratio);

  WindowInfo window_;
  PanelCallbacks callbacks_;
  AppSettings& settings_;
  ThumbnailSource thumbnails_;
  std::shared_ptr<ScaledThumbnails> scaled_;
  MinimizedPlaceholder minimizedPlaceholder_;
  AnotherSpacePlaceholder anotherSpacePlaceholder_;
  WindowControlButtons* buttons_;
  ProgressSpinner spinner_;

  QSize imageSize_;
  int margin_ = 0;
  QImage thumbnail_;
  runtime::TaskHandle<void> imageTask_;
  // The title as last elided, and for what font and width: eliding lays the text out on every call.
  mutable QString elidedTitle_;
  mutable QFont elidedFont_;
  mutable double elidedWidth_ = -1;

  bool isHovered_ = false;
  bool pressed_ = false;
  double hoverProgress_ = 0;  // 0 → 1 as the hover comes on, eased
  double scale_ = 1;
  Animation hoverAnimation_;
  Animation scaleAnimation_;
};

}  // namespace lumora::app
