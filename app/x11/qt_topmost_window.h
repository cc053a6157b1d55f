#pragma once

#include <QWidget>
#include <memory>

#include "platform/topmost_window.h"

namespace lumora::app {

// A window above every other on the real desktop (the engine's overlay): borderless, never managed by
// the window manager, drawn from its content at its size. A movable one follows a drag of its
// background; one that ignores the mouse lets the pointer through.
class QtTopmostWindow final : public platform::TopmostWindow {
 public:
  explicit QtTopmostWindow(const platform::Rect& contentRectBottomLeft);
  ~QtTopmostWindow() override;

  platform::WindowNumber windowNumber() const override;
  platform::Rect frame() const override;
  void configure(const platform::TopmostWindowConfiguration& configuration) override;
  void setContentView(std::shared_ptr<platform::WindowContent> content, const platform::Rect& frame) override;
  void orderFrontRegardless() override;
  void orderOut() override;

 private:
  class Surface;
  std::unique_ptr<Surface> surface_;
};

}  // namespace lumora::app
