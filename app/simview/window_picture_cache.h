#pragma once

#include <map>
#include <string>
#include <vector>

#include <QImage>

#include "platform/sim/sim_desktop.h"

namespace lumora::app {

// Windows as a person sees them: the simulated desktop's picture of each window at its size,
// whatever faults its captures suffer. A picture is drawn again only when the window's size or
// title changed, so that a live view repaints cheaply.
class WindowPictureCache {
 public:
  const QImage& picture(const platform::sim::WindowState& window);
  // Forgets every window but these.
  void keepOnly(const std::vector<platform::WindowNumber>& windows);

 private:
  struct Entry {
    platform::Size size;
    std::string title;
    QImage picture;
  };
  std::map<platform::WindowNumber, Entry> entries_;
};

}  // namespace lumora::app
