#pragma once

#include <algorithm>
#include <cstdio>
#include <string>

namespace lumora::platform {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle with a non-negative size, in whichever global coordinates its owner states.
struct Rect {
  Point origin;
  Size size;

  double minX() const { return origin.x; }
  double minY() const { return origin.y; }
  double maxX() const { return origin.x + size.width; }
  double maxY() const { return origin.y + size.height; }
  double midX() const { return origin.x + size.width / 2; }
  double midY() const { return origin.y + size.height / 2; }
  bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

  // Minimum edges inside, maximum edges outside.
  bool contains(Point p) const {
    return !isEmpty() && p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
  }
  bool intersects(const Rect& o) const {
    return !isEmpty() && !o.isEmpty() && minX() < o.maxX() && o.minX() < maxX() &&
           minY() < o.maxY() && o.minY() < maxY();
  }

  friend bool operator==(const Rect&, const Rect&) = default;
};

// Whether origin and size differ by less than `tolerance` points each.
bool isNear(const Rect& a, const Rect& b, double tolerance);

// "(x, y, width, height)" with the shortest decimal form of each number, as diagnostics show frames.
std::string describe(const Rect& r);
// The shortest decimal text of a double ("100", "12.5").
std::string formatNumber(double v);

}  // namespace lumora::platform

namespace lumora::platform {

// Between top-left and bottom-left global coordinates, `primaryHeight` being the height of the
// primary screen: the one place that flips y.
inline Point flipped(Point p, double primaryHeight) { return {p.x, primaryHeight - p.y}; }
inline Rect flipped(const Rect& r, double primaryHeight) {
  return {{r.minX(), primaryHeight - r.minY() - r.size.height}, r.size};
}

}  // namespace lumora::platform
