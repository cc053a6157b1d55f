#include "app/x11/x11_own_window.h"

#include <xcb/xcb.h>

#include <QBitmap>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/x11/qt_desktop_geometry.h"
#include "platform/platform.h"

namespace lumora::app {
namespace {

Qt::WindowFlags flagsFor(const OwnWindowStyle& style, WindowLevel level, bool ignoresMouse) {
  Qt::WindowFlags flags;
  if (style.titled) {
    flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint;
    if (style.closable) flags |= Qt::WindowCloseButtonHint;
  } else {
    // Left alone by the window manager: never focused, never in a taskbar, pager or dock.
    flags = Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus;
  }
  if (level != WindowLevel::normal) flags |= Qt::WindowStaysOnTopHint;
  if (ignoresMouse) flags |= Qt::WindowTransparentForInput;
  return flags;
}

// Whether a compositing manager runs on the default screen (it owns the selection _NET_WM_CM_S0).
// Without one the clear parts of a window show black.
bool compositorRuns() {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return false;
  xcb_connection_t* connection = x11->connection();
  static const xcb_atom_t selection = [connection] {
    const char* name = "_NET_WM_CM_S0";
    const auto length = static_cast<std::uint16_t>(std::strlen(name));
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, length, name), nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply != nullptr) atom = reply->atom;
    std::free(reply);
    return atom;
  }();
  if (selection == XCB_ATOM_NONE) return false;
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
  const bool runs = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
  std::free(owner);
  return runs;
}

// The part of `content` it paints at least half opaque, for a window on a desktop without a
// compositing manager: the rest is cut away so that what lies below shows instead of black.
QRegion paintedShape(QWidget& content) {
  QImage painted(content.size(), QImage::Format_ARGB32_Premultiplied);
  painted.fill(Qt::transparent);
  content.render(&painted, {}, {}, QWidget::DrawChildren);
  return QRegion(QBitmap::fromImage(painted.createAlphaMask(Qt::ThresholdAlphaDither)));
}

}  // namespace

class X11OwnWindowFactory::Window final : public OwnWindow, public QObject {
 public:
  Window(X11OwnWindowFactory& factory, std::unique_ptr<QWidget> content, OwnWindowStyle style)
      : factory_(factory), content_(std::move(content)), style_(std::move(style)) {
    content_->setWindowTitle(style_.title);
    content_->setAttribute(Qt::WA_ShowWithoutActivating, !style_.titled);
    // Panels are clear: only what their content paints shows.
    if (!style_.titled) content_->setAttribute(Qt::WA_TranslucentBackground);
    applyFlags();
    content_->installEventFilter(this);
    factory_.windows_.insert(this);
  }
  ~Window() override {
    factory_.windows_.erase(this);
    content_->removeEventFilter(this);
  }

  QWidget* content() const override { return content_.get(); }
  void setTitle(const QString& title) override {
    style_.title = title;
    content_->setWindowTitle(title);
  }

  platform::Rect frame() const override {
    const QRect inside = content_->geometry();
    platform::Rect r = fromQt(QRectF(inside));
    if (style_.titled) {
      r.origin.y -= kTitleBarHeight;
      r.size.height += kTitleBarHeight;
    }
    return r;
  }

  void setFrame(const platform::Rect& topLeft) override {
    platform::Rect inside = topLeft;
    if (style_.titled) {
      inside.origin.y += kTitleBarHeight;
      inside.size.height = std::max(0.0, inside.size.height - kTitleBarHeight);
    }
    content_->setGeometry(toQt(inside).toRect());
  }

  void center() override {
    content_->adjustSize();
    const auto screen = platform::current().screens().mainScreen();
    if (!screen) return;
    const double height = screen->frame.size.height;
    // The main screen's visible frame, from bottom-left to top-left coordinates.
    const platform::Rect visible = platform::flipped(screen->visibleFrame, height);
    const platform::Rect current = frame();
    setFrame({{visible.midX() - current.size.width / 2, visible.midY() - current.size.height / 2}, current.size});
  }

  void setLevel(WindowLevel level) override {
    if (level_ == level) return;
    level_ = level;
    applyFlags();
  }
  WindowLevel level() const override { return level_; }

  void makeKeyAndOrderFront() override {
    orderFrontRegardless();
    content_->activateWindow();
  }
  void orderFrontRegardless() override {
    orderedIn_ = true;
    if (alpha_ > 0) bringForward();
  }
  void orderOut() override {
    orderedIn_ = false;
    content_->hide();
  }
  bool isVisible() const override { return orderedIn_; }
  bool isKey() const override { return content_->isActiveWindow(); }

  // A window ordered in while fully transparent is mapped once it can be seen: without a
  // compositing manager X shows a window whatever its opacity, so mapping it at once would show
  // it where it stood until it is placed (a panel is ordered in at alpha 0, then placed, then
  // faded in).
  void setAlphaValue(double alpha) override {
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    content_->setWindowOpacity(alpha_);
    if (orderedIn_ && alpha_ > 0 && !content_->isVisible()) bringForward();
  }
  double alphaValue() const override { return alpha_; }
  // The window manager or compositor draws shadows, if any; panels paint their own.
  void setHasShadow(bool hasShadow) override { hasShadow_ = hasShadow; }
  bool hasShadow() const override { return hasShadow_; }

  void setIgnoresMouseEvents(bool ignores) override {
    if (ignoresMouse_ == ignores) return;
    ignoresMouse_ = ignores;
    applyFlags();
  }
  bool ignoresMouseEvents() const override { return ignoresMouse_; }

  void close() override {
    if (onWillClose) onWillClose();
    orderOut();
  }

  // Mapped on the server (a window ordered in is not yet while it is fully transparent).
  bool isMapped() const { return content_->isVisible(); }

  bool isTopLevel(std::uint32_t windowId) const {
    const QWindow* handle = content_->windowHandle();
    return handle != nullptr && isMapped() && static_cast<std::uint32_t>(handle->winId()) == windowId;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != content_.get()) return false;
    // The window manager's close button closes the window as its own close button does; the
    // window is kept for the next time.
    if (event->type() == QEvent::Close) {
      event->ignore();
      close();
      return true;
    }
    if (!style_.titled && (event->type() == QEvent::Show || event->type() == QEvent::Resize)) updateShape();
    return false;
  }

 private:
  // A panel's shape is what its content paints, cut out when no compositing manager blends its
  // clear parts (a rounded panel would otherwise stand in a black rectangle).
  void updateShape() {
    if (!content_->isVisible() || content_->size().isEmpty()) return;
    if (compositorRuns()) {
      content_->clearMask();
    } else {
      content_->setMask(paintedShape(*content_));
    }
  }

  void bringForward() {
    content_->show();
    content_->raise();
    factory_.keepLevelsInOrder(*this);
  }

  // Changing a shown window's flags makes Qt make the window anew; it is shown again in place.
  void applyFlags() {
    const bool shown = content_->isVisible();
    const QRect place = content_->geometry();
    content_->setWindowFlags(flagsFor(style_, level_, ignoresMouse_));
    if (shown) {
      content_->setGeometry(place);
      content_->show();
    }
  }

  X11OwnWindowFactory& factory_;
  std::unique_ptr<QWidget> content_;
  OwnWindowStyle style_;
  WindowLevel level_ = WindowLevel::normal;
  bool orderedIn_ = false;
  double alpha_ = 1.0;
  bool hasShadow_ = true;
  bool ignoresMouse_ = false;
};

X11OwnWindowFactory::X11OwnWindowFactory() = default;
X11OwnWindowFactory::~X11OwnWindowFactory() = default;

std::unique_ptr<OwnWindow> X11OwnWindowFactory::makeWindow(std::unique_ptr<QWidget> content, const OwnWindowStyle& style) {
  return std::make_unique<Window>(*this, std::move(content), style);
}

void X11OwnWindowFactory::keepLevelsInOrder(const Window& raised) {
  std::vector<Window*> above;
  for (Window* window : windows_) {
    if (window != &raised && window->isMapped() && window->level() > raised.level()) above.push_back(window);
  }
  std::stable_sort(above.begin(), above.end(), [](const Window* a, const Window* b) { return a->level() < b->level(); });
  for (Window* window : above) window->content()->raise();
}

bool X11OwnWindowFactory::isOwnTopLevel(std::uint32_t windowId) const {
  return std::any_of(windows_.begin(), windows_.end(), [&](const Window* w) { return w->isTopLevel(windowId); });
}

bool X11OwnWindowFactory::owns(const QWindow* window) const {
  if (window == nullptr) return false;
  return std::any_of(windows_.begin(), windows_.end(),
                     [&](const Window* w) { return w->content()->windowHandle() == window; });
}

}  // namespace lumora::app
