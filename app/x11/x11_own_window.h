#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "app/qt/own_window.h"

class QWindow;

namespace lumora::app {

// The application's own windows on the real desktop, each a top-level Qt window at its global
// frame. Titled windows (settings, About, onboarding) are ordinary windows the window manager
// decorates; their frame counts a title bar of kTitleBarHeight above the content, as everywhere in
// the application. Panels (the preview panel, the large preview, menus) are borderless windows the
// window manager never manages: they never take the focus, stay above other windows and are
// skipped by taskbars, pagers and docks; a panel that ignores the mouse lets clicks through.
class X11OwnWindowFactory final : public OwnWindowFactory {
 public:
  X11OwnWindowFactory();
  ~X11OwnWindowFactory() override;

  std::unique_ptr<OwnWindow> makeWindow(std::unique_ptr<QWidget> content, const OwnWindowStyle& style) override;
  // Whether an X top-level window (a managed window's frame, or a panel) is one of ours.
  bool isOwnTopLevel(std::uint32_t windowId) const;
  // Whether a toolkit window is one of ours.
  bool owns(const QWindow* window) const;

 private:
  class Window;
  friend class Window;
  // Raising one window keeps the windows of higher levels above it: the preview panel (pop-up
  // level) above the large preview (floating), both above the settings window.
  void keepLevelsInOrder(const Window& raised);
  std::set<Window*> windows_;
};

}  // namespace lumora::app
