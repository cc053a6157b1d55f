#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace lumora::app {

// A window's image drawn over the window's own frame while the pointer rests on its card: the
// image fills the view (aspect ratio kept, the overflow cropped) in a rounded rectangle, dimmed
// when the window is minimized, over the rectangle's drop shadow and under an accent outline that
// glows. The composition is kept until the content, the size or the accent changes, since a
// window-sized shadow and glow are costly to blur and the desktop paints the view far more often
// than it changes. The accent is the system's in the desktop's appearance: the view stands outside
// the panel's theme.
class LargePreviewView final : public QWidget {
 public:
  // The image's opacity for a minimized window.
  static constexpr double kMinimizedOpacity = 0.85;

  LargePreviewView(QImage image, bool isMinimized, double cornerRadius, QWidget* parent = nullptr);

  void setContent(QImage image, bool isMinimized);
  const QImage& image() const { return image_; }
  bool isMinimized() const { return isMinimized_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The whole view at `pixelRatio` device pixels per point.
  QImage compose(double pixelRatio, const QColor& accent) const;

  QImage image_;
  bool isMinimized_ = false;
  double cornerRadius_ = 0;
  QImage composed_;
  QColor composedAccent_;
};

}  // namespace lumora::app
