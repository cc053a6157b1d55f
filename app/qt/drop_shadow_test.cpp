#include "app/qt/drop_shadow.h"

#include <gtest/gtest.h>

namespace lumora::app {
namespace {

// A 20 × 20 square at (40, 40) casting a black shadow of radius 8 moved 5 points down.
QImage shadowOfSquare() {
  QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  QPainterPath square;
  square.addRect(40, 40, 20, 20);
  paintShadow(painter, square, ShadowStyle{Qt::black, 8, {0, 5}});
  return image;
}

int alphaAt(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

TEST(DropShadowTest, TheShadowIsTheShapeBlurredAroundItsMovedPlace) {
  const QImage shadow = shadowOfSquare();
  EXPECT_GT(alphaAt(shadow, 50, 55), 225) << "dense under the middle of the shape";
  // Half strength on the moved edges (y 45 and 65), fading evenly on both sides.
  EXPECT_NEAR(alphaAt(shadow, 50, 45), 128, 20);
  EXPECT_NEAR(alphaAt(shadow, 50, 65), 128, 20);
  EXPECT_NEAR(alphaAt(shadow, 50, 41), alphaAt(shadow, 50, 68), 3);  // pixels 41 and 68 lie evenly about 55
  EXPECT_NEAR(alphaAt(shadow, 36, 55), alphaAt(shadow, 63, 55), 3);
  // Gone three deviations (12 points) beyond the edges.
  EXPECT_LT(alphaAt(shadow, 50, 31), 3);
  EXPECT_LT(alphaAt(shadow, 50, 79), 3);
  EXPECT_LT(alphaAt(shadow, 26, 55), 3);
}

}  // namespace
}  // namespace lumora::app
