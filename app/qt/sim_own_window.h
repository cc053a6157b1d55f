#pragma once

#include <functional>
#include <map>
#include <memory>
#include <QImage>
#include <QKeyEvent>

#include "app/qt/own_window.h"
#include "platform/sim/sim_own_application.h"

namespace lumora::platform::sim {
class SimDesktop;
}

namespace lumora::app {

// The application's own windows on the simulated desktop. Each window's content is a QWidget that
// never shows on a real screen: the desktop keeps the window in its world (frame, level, order,
// alpha), input the desktop routes to it is replayed to the widget under the pointer (with the
// enter and leave events the toolkit would send as the pointer moves between widgets and off the
// window), and the desktop view paints it from `pictures()`.
class SimOwnWindowFactory final : public OwnWindowFactory {
 public:
  explicit SimOwnWindowFactory(platform::sim::SimDesktop& desktop);
  ~SimOwnWindowFactory() override;

  std::unique_ptr<OwnWindow> makeWindow(std::unique_ptr<QWidget> content, const OwnWindowStyle& style) override;

  struct Picture {
    platform::Rect frame;  // top-left global coordinates
    QImage image;
    double alpha = 1.0;  // the window's opacity, to be applied when drawing it
    bool hasShadow = true;
  };
  // Every visible window, front to back.
  std::vector<Picture> pictures() const;
  // The visible window with this title, front-most first; null when none.
  OwnWindow* windowTitled(const QString& title) const;
  // The front-most visible window; null when none.
  OwnWindow* frontWindow() const;
  // A key typed on the desktop goes to the key window, to the widget there that has the focus
  // (the last one clicked that takes it); nowhere when no window is key. True when it went.
  bool deliverKey(const QKeyEvent& event) const;

 private:
  class Window;
  // The front-most visible window that matches; null when none.
  OwnWindow* frontMost(const std::function<bool(const Window&)>& matches) const;
  friend class Window;
  platform::sim::SimDesktop& desktop_;
  std::map<platform::sim::SimOwnApplication::WindowId, Window*> windows_;
};

}  // namespace lumora::app
