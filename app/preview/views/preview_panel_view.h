#pragma once

#include <memory>
#include <vector>

#include <QImage>
#include <QString>
#include <QWidget>

#include "app/model/window_info.h"
#include "app/preview/views/panel_callbacks.h"
#include "app/preview/views/scaled_thumbnails.h"
#include "platform/workspace.h"
#include "runtime/subscription.h"

namespace lumora::app {

class AppSettings;
class WindowThumbnailCard;

// The preview panel's content: a header with the application's icon and name above a grid of one
// card per window (at most four columns, list order), on a rounded background drawn by the
// panel theme. It lays itself out from its top-left corner in the geometry of panelSize(), which
// its owner uses to size it. Setting changes (thumbnail size, button style, theme) apply at once.
// Main thread only.
class PreviewPanelView : public QWidget {
 public:
  PreviewPanelView(platform::RunningApplicationPtr app, std::vector<WindowInfo> windows, PanelCallbacks callbacks,
                   AppSettings& settings, ThumbnailSource thumbnails, std::shared_ptr<ScaledThumbnails> scaled);
  ~PreviewPanelView() override;

  // For snapshots, tests and scenario steps: per card in display order. An index out of range
  // throws std::out_of_range.
  int cardCount() const;
  QRect cardRect(int index) const;        // whole card (image area + title), view coordinates
  QRect cardImageRect(int index) const;   // the image area
  bool cardShowsImage(int index) const;   // a loaded thumbnail is drawn
  bool cardIsHovered(int index) const;
  const WindowInfo& cardWindow(int index) const;
  const WindowThumbnailCard& card(int index) const;

  // The window of the card whose frame holds `point` (view coordinates); null over none.
  const WindowInfo* cardWindowAt(QPoint point) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void layoutCards();
  void settingsChanged();

  AppSettings& settings_;
  QImage headerIcon_;
  QString name_;
  std::vector<WindowThumbnailCard*> cards_;  // children, display order
  runtime::Subscription settingsChanges_;
};

}  // namespace lumora::app
