#include "app/preview/views/large_preview_view.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QPainter>

#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_own_application.h"

namespace lumora::app {
namespace {

const QColor kSides(40, 40, 220);
const QColor kMiddle(40, 200, 40);
const QColor kLightAccent(0, 122, 255);
const QColor kDarkAccent(10, 132, 255);

// 400 × 100: blue quarters left and right of a green middle half.
QImage stripedImage() {
  QImage image(400, 100, QImage::Format_ARGB32_Premultiplied);
  image.fill(kSides);
  QPainter(&image).fillRect(100, 0, 200, 100, kMiddle);
  return image;
}

QImage rendered(LargePreviewView& view) {
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

class LargePreviewViewTest : public ::testing::Test {
 protected:
  LargePreviewViewTest() { view.resize(200, 100); }

  platform::sim::SimDesktop desktop;
  platform::ScopedPlatform platformScope{desktop};
  LargePreviewView view{stripedImage(), false, 10};
};

// A 4:1 image in a 2:1 view keeps its proportions: its middle half fills the view, its sides are
// cropped away.
TEST_F(LargePreviewViewTest, TheImageFillsTheViewCroppedToItsAspectRatio) {
  const QImage picture = rendered(view);
  for (const QPoint at : {QPoint(20, 50), QPoint(100, 50), QPoint(180, 50)}) {
    EXPECT_EQ(picture.pixelColor(at), kMiddle) << at.x();
  }
}

// Each channel of `colour` lies between the accent's and the accent at 0.8 over `under` (the glows
// under the outline add some accent of their own).
void expectOutline(const QColor& colour, const QColor& accent, const QColor& under) {
  const auto between = [](int value, int a, double b) {
    EXPECT_GE(value, std::min<double>(a, b) - 2);
    EXPECT_LE(value, std::max<double>(a, b) + 2);
  };
  between(colour.red(), accent.red(), 0.8 * accent.red() + 0.2 * under.red());
  between(colour.green(), accent.green(), 0.8 * accent.green() + 0.2 * under.green());
  between(colour.blue(), accent.blue(), 0.8 * accent.blue() + 0.2 * under.blue());
  EXPECT_EQ(colour.alpha(), 255);
}

// The outline lies inside the edge, in the accent at 0.8 over the image; the corners beyond the
// rounding show only the glow (nothing of the image).
TEST_F(LargePreviewViewTest, AnAccentOutlineRunsInsideTheRoundedEdge) {
  const QImage picture = rendered(view);
  expectOutline(picture.pixelColor(0, 50), kLightAccent, kMiddle);
  expectOutline(picture.pixelColor(2, 50), kLightAccent, kMiddle);
  EXPECT_LT(picture.pixelColor(3, 50).blue(), 150) << "3 points wide: beyond it the image shows under the glow";
  const QColor corner = picture.pixelColor(0, 0);
  EXPECT_LT(corner.alpha(), 128);
  EXPECT_GT(corner.blue(), corner.green()) << "the corner holds the accent's glow, not the image";

  desktop.ownApplicationSim().setEffectiveAppearance(platform::Appearance::dark);
  view.update();
  expectOutline(rendered(view).pixelColor(1, 50), kDarkAccent, kMiddle);
}

// A minimized window's image is drawn at 0.85 over the shape's shadow: dimmer, and no longer opaque.
TEST_F(LargePreviewViewTest, AMinimizedWindowsImageIsDimmed) {
  view.setContent(stripedImage(), true);
  const QColor centre = rendered(view).pixelColor(100, 50);
  EXPECT_LT(centre.alpha(), 250);
  EXPECT_GT(centre.alpha(), 0.85 * 255);
  EXPECT_LT(centre.green(), kMiddle.green());
  EXPECT_TRUE(view.isMinimized());
}

}  // namespace
}  // namespace lumora::app
