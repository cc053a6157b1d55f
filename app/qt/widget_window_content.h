#pragma once

#include <memory>

#include "platform/topmost_window.h"

class QWidget;

namespace lumora::app {

// A widget as the content of a window the platform makes: its size hint is the size it fits in,
// and a backend that composes the window itself draws it at the window's size. Main thread only.
class WidgetWindowContent final : public platform::WindowContent {
 public:
  explicit WidgetWindowContent(std::unique_ptr<QWidget> widget);
  ~WidgetWindowContent() override;

  platform::Size fittingSize() override;
  platform::Image render(platform::Size size) override;

 private:
  std::unique_ptr<QWidget> widget_;
};

}  // namespace lumora::app
