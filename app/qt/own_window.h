#pragma once

#include <functional>
#include <memory>
#include <QString>

#include "platform/geometry.h"

class QWidget;

namespace lumora::app {

// The levels the application puts its windows at: ordinary windows, floating tool windows, and
// pop-up panels above everything but the system's own.
enum class WindowLevel { normal, floating, popUpMenu };

// How one of the application's own windows looks: titled windows have a title bar with a close
// button; panels (untitled) have neither, never become the key window and are clear: only what
// their content paints shows.
struct OwnWindowStyle {
  QString title;
  bool titled = true;
  bool closable = true;
};

// One of the application's own windows (onboarding, settings, panels): a content widget that the
// desktop backend places at a global frame. A real desktop shows it as a top-level window; the
// simulated desktop keeps it in its world, where input over it reaches the content.
class OwnWindow {
 public:
  virtual ~OwnWindow() = default;
  virtual QWidget* content() const = 0;
  // The title bar's text (titled windows).
  virtual void setTitle(const QString& title) = 0;
  // The frame of the whole window, title bar included, in top-left global coordinates.
  virtual platform::Rect frame() const = 0;
  virtual void setFrame(const platform::Rect& topLeft) = 0;
  // Sizes the window for its content and centres it on the main screen's visible frame.
  virtual void center() = 0;
  virtual void setLevel(WindowLevel level) = 0;
  virtual WindowLevel level() const = 0;
  virtual void makeKeyAndOrderFront() = 0;
  virtual void orderFrontRegardless() = 0;
  virtual void orderOut() = 0;
  virtual bool isVisible() const = 0;
  virtual bool isKey() const = 0;
  // The whole window's opacity, 0 (transparent, yet still in place) to 1; values beyond are clamped.
  virtual void setAlphaValue(double alpha) = 0;
  virtual double alphaValue() const = 0;
  // Whether the window casts the system's drop shadow; on by default.
  virtual void setHasShadow(bool hasShadow) = 0;
  virtual bool hasShadow() const = 0;
  // A window that ignores mouse events lets the pointer through: input at its place goes to
  // whatever lies beneath it. Off by default.
  virtual void setIgnoresMouseEvents(bool ignores) = 0;
  virtual bool ignoresMouseEvents() const = 0;
  // Closes the window as its close button does: `onWillClose` runs first, then it goes from screen.
  virtual void close() = 0;

  std::function<void()> onWillClose;
};

// Makes the application's own windows for the desktop the application runs on.
class OwnWindowFactory {
 public:
  virtual ~OwnWindowFactory() = default;
  // The window takes ownership of `content`.
  virtual std::unique_ptr<OwnWindow> makeWindow(std::unique_ptr<QWidget> content, const OwnWindowStyle& style) = 0;
};

// Height of the title bar that titled windows add above their content.
inline constexpr double kTitleBarHeight = 28;

}  // namespace lumora::app
