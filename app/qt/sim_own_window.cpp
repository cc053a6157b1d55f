/*
 * Backs the application's own windows on a simulated desktop with QWidgets that never reach a real
 * screen. Each Window registers with the simulated application, passing callbacks for routed input
 * and for the pointer leaving, and files itself under its id in the factory's map. Frame,
 * visibility, key state, alpha and shadow live in the simulated application and are read back by
 * id, while the widget is resized to the frame less the title bar. Routed input becomes Qt mouse
 * and wheel events sent to the child under the pointer, with enter, leave and click focus made up
 * along the way. The factory walks the application's window list, front first, to paint pictures,
 * find windows and deliver keys.
 */
#include "app/qt/sim_own_window.h"

#include <cmath>
#include <vector>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

#include "app/qt/image_conversion.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_topmost_window.h"

namespace lumora::app {
namespace {

using platform::EventType;
using platform::Rect;

// The close button of a titled window, in the window's own coordinates.
constexpr QRectF kCloseButton{8, 8, 12, 12};

// Paints a title bar `width` wide and kTitleBarHeight tall: a grey gradient, a divider on its last
// row, three round lights and the title centred in bold 13-pixel type.
QImage titleBarImage(const QString& title, int width, bool closable) {
  QImage image(width, static_cast<int>(kTitleBarHeight), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient bar(0, 0, 0, kTitleBarHeight);
  bar.setColorAt(0, QColor(236, 236, 236));
  bar.setColorAt(1, QColor(222, 222, 222));
  p.fillRect(image.rect(), bar);
  p.setPen(QColor(200, 200, 200));
  p.drawLine(0, image.height() - 1, width, image.height() - 1);
  // Only the first light, the one input() treats as the close button, gets colour, and only when
  // the window is closable.
  const QColor lights[] = {closable ? QColor(255, 95, 87) : QColor(205, 205, 205), QColor(205, 205, 205),
                           QColor(205, 205, 205)};
  for (int i = 0; i < 3; ++i) {
    p.setPen(Qt::NoPen);
    p.setBrush(lights[i]);
    // The lights sit at x 8, 28 and 48, each 12 wide.
    p.drawEllipse(kCloseButton.translated(20.0 * i, 0));
  }
  QFont font = p.font();
  font.setPixelSize(13);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(60, 60, 60));
  p.drawText(QRectF(0, 0, width, kTitleBarHeight), Qt::AlignCenter, title);
  return image;
}

// Follows Qt's macOS convention: the Command key maps to ControlModifier and the Control key to
// MetaModifier.
Qt::KeyboardModifiers qtModifiers(std::uint64_t flags) {
  Qt::KeyboardModifiers result;
  if (flags & platform::modifier::kShift) result |= Qt::ShiftModifier;
  if (flags & platform::modifier::kControl) result |= Qt::MetaModifier;
  if (flags & platform::modifier::kOption) result |= Qt::AltModifier;
  if (flags & platform::modifier::kCommand) result |= Qt::ControlModifier;
  return result;
}

}  // namespace

// One own window: a QWidget kept off screen plus an entry in the simulated application, tied
// together by id_.
class SimOwnWindowFactory::Window final : public OwnWindow {
 public:
  Window(SimOwnWindowFactory& factory, std::unique_ptr<QWidget> content, OwnWindowStyle style)
      : factory_(factory), content_(std::move(content)), style_(std::move(style)) {
    // The widget can be shown and painted without ever appearing on a real screen.
    content_->setAttribute(Qt::WA_DontShowOnScreen);
    // Both callbacks capture this; the destructor removes the window from the application so they
    // cannot outlive it.
    id_ = app().addWindow(
        style_.title.toStdString(), [this](const platform::Event& e, platform::Point p) { input(e, p); },
        [this] { hoverOver(nullptr, {}); });
    factory_.windows_[id_] = this;
    // Sizes the window to hold the content below its title bar: a 300 × 200 titled content gives a
    // frame 300 wide and 200 + kTitleBarHeight tall.
    setFrame({{0, 0}, {static_cast<double>(content_->width()), content_->height() + titleHeight()}});
  }
  ~Window() override {
    // Leaving the map first keeps pictures() and frontMost from reaching a window being destroyed.
    factory_.windows_.erase(id_);
    app().removeWindow(id_);
  }

  QWidget* content() const override { return content_.get(); }
  void setTitle(const QString& title) override {
    style_.title = title;
    app().setWindowTitle(id_, title.toStdString());
  }
  // Assumes the application still knows id_, which holds from the constructor until the
  // destructor.
  Rect frame() const override { return app().window(id_)->frame; }
  void setFrame(const Rect& topLeft) override {
    app().setWindowFrame(id_, topLeft);
    // The content keeps the frame's size less the title bar, truncated to whole pixels.
    content_->resize(static_cast<int>(topLeft.size.width), static_cast<int>(topLeft.size.height - titleHeight()));
  }
  void center() override {
    auto screen = platform::current().screens().mainScreen();
    const auto all = platform::current().screens().screens();
    if (!screen || all.empty()) return;
    // The visible frame is flipped against the first screen's height into the top-left coordinates
    // frames use; with no main screen or no screens the window stays put.
    const Rect visible = platform::flipped(screen->visibleFrame, all.front().frame.size.height);
    const Rect f = frame();
    // Rounds to whole points: a 300-wide window on a 1440-wide visible frame lands at x 720 − 150
    // = 570.
    setFrame({{std::round(visible.midX() - f.size.width / 2), std::round(visible.midY() - f.size.height / 2)}, f.size});
  }
  void setLevel(WindowLevel level) override {
    // Cached so level() can answer without asking the application.
    level_ = level;
    app().setWindowLevel(id_, worldLevel(level));
  }
  WindowLevel level() const override { return level_; }
  // A panel comes to the front without taking the keyboard.
  void makeKeyAndOrderFront() override {
    content_->show();
    // Only a titled window asks to become key; an untitled one just comes to the front.
    app().orderFront(id_, style_.titled);
  }
  void orderFrontRegardless() override {
    content_->show();
    app().orderFront(id_, false);
  }
  void orderOut() override {
    // The desktop learns first, then the widget hides.
    app().setWindowVisible(id_, false);
    content_->hide();
  }
  bool isVisible() const override { return app().window(id_)->visible; }
  bool isKey() const override { return app().window(id_)->key; }
  void setAlphaValue(double alpha) override { app().setWindowAlpha(id_, alpha); }
  double alphaValue() const override { return app().window(id_)->alpha; }
  void setHasShadow(bool hasShadow) override { app().setWindowHasShadow(id_, hasShadow); }
  bool hasShadow() const override { return app().window(id_)->hasShadow; }
  void setIgnoresMouseEvents(bool ignores) override { app().setWindowIgnoresMouseEvents(id_, ignores); }
  bool ignoresMouseEvents() const override { return app().window(id_)->ignoresMouseEvents; }
  void close() override {
    // The owner is told while the window is still visible; closing only orders it out and destroys
    // nothing.
    if (onWillClose) onWillClose();
    orderOut();
  }

  // The window as the desktop view should draw it, sized to its frame.
  QImage picture() const {
    const Rect f = frame();
    QImage image(static_cast<int>(f.size.width), static_cast<int>(f.size.height), QImage::Format_ARGB32_Premultiplied);
    if (!style_.titled) {
      image.fill(Qt::transparent);
      // Without DrawWindowBackground the content's own background is not painted, so an untitled
      // window keeps its transparent areas.
      content_->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
      return image;
    }
    image.fill(Qt::white);
    QPainter p(&image);
    p.drawImage(0, 0, titleBarImage(style_.title, image.width(), style_.closable));
    // The content is grabbed and set just below the title bar.
    p.drawPixmap(0, static_cast<int>(titleHeight()), content_->grab());
    return image;
  }
  const OwnWindowStyle& style() const { return style_; }

 private:
  platform::sim::SimOwnApplication& app() const { return factory_.desktop_.ownApplicationSim(); }
  // Zero for an untitled window, so its window and content coordinates coincide.
  double titleHeight() const { return style_.titled ? kTitleBarHeight : 0; }

  static int worldLevel(WindowLevel level) {
    switch (level) {
      case WindowLevel::normal: return platform::sim::kNormalWindowLevel;
      case WindowLevel::floating: return platform::sim::kFloatingWindowLevel;
      case WindowLevel::popUpMenu: return platform::sim::kPopUpMenuWindowLevel;
    }
    // Reached only for a value outside the enum.
    return platform::sim::kNormalWindowLevel;
  }

  // Moves the pointer onto `target` (null: off the window) as the toolkit's own dispatch would: the
  // widgets it left are told innermost first, then those it entered outermost first; a widget that
  // holds both the old and the new one hears nothing. `inContent` is in the content's coordinates.
  void hoverOver(QWidget* target, QPointF inContent) {
    // A move within the same widget sends nothing.
    if (hovered_ == target) return;
    // QPointer lists let a widget deleted by an event handler during dispatch be skipped instead
    // of used.
    const QPointer<QWidget> previous = hovered_;
    std::vector<QPointer<QWidget>> left;
    // Climbs from the old widget until reaching the new one or an ancestor of it, never above the
    // content. Moving from left to inner adds left, then stops at the content, which holds inner.
    for (QWidget* w = previous; w != nullptr && w != target && !w->isAncestorOf(target); w = w->parentWidget()) {
      left.emplace_back(w);
      if (w == content_.get()) break;
    }
    std::vector<QPointer<QWidget>> entered;
    // Climbs from the new widget until reaching the old one or an ancestor of it. Moving from left
    // to inner gives inner and right, stopping at the content, which holds left.
    for (QWidget* w = target; w != nullptr && w != previous && !(previous && w->isAncestorOf(previous));
         w = w->parentWidget()) {
      entered.emplace_back(w);
      if (w == content_.get()) break;
    }
    // Set before any event goes out, so a handler that comes back here sees the new state.
    hovered_ = target;
    for (const QPointer<QWidget>& w : left) {
      if (!w) continue;
      w->setAttribute(Qt::WA_UnderMouse, false);
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(w, &leave);
    }
    // Reversed so the outermost widget entered hears first.
    for (auto it = entered.rbegin(); it != entered.rend(); ++it) {
      if (!*it) continue;
      (*it)->setAttribute(Qt::WA_UnderMouse, true);
      // Content point (210, 60) becomes (60, 60) in a child placed at x 150; all three positions
      // of the enter event are this same widget-local point.
      const QPointF at = (*it)->mapFrom(content_.get(), inContent);
      QEnterEvent enter(at, at, at);
      QCoreApplication::sendEvent(*it, &enter);
    }
  }

  // Input the desktop routed to this window, replayed to the widget under the pointer.
  void input(const platform::Event& event, platform::Point inWindow) {
    // The title bar is off every widget. A left press there closes the window only inside
    // kCloseButton: at window point (14, 14) it closes, at (30, 14) it does not.
    if (inWindow.y < titleHeight()) {
      hoverOver(nullptr, {});
      if (event.type == EventType::leftMouseDown && style_.closable && kCloseButton.contains(inWindow.x, inWindow.y)) {
        close();
      }
      return;
    }
    // Window coordinates become whole content pixels by dropping the title bar height and
    // truncating.
    const QPoint local(static_cast<int>(inWindow.x), static_cast<int>(inWindow.y - titleHeight()));
    // childAt gives the deepest visible child there; the content itself takes the event when there
    // is none.
    QWidget* target = content_->childAt(local);
    if (target == nullptr) target = content_.get();
    hoverOver(target, QPointF(local));
    const QPointF at = target->mapFrom(content_.get(), QPointF(local));
    // The global position is the same widget-local point, not a screen position.
    const QPointF global(at);
    const auto modifiers = qtModifiers(event.modifierFlags);
    auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
      QMouseEvent mouse(type, at, global, button, held, modifiers);
      QCoreApplication::sendEvent(target, &mouse);
    };
    // Focus is given before the press is sent, so the pressed widget already holds it.
    if (event.type == EventType::leftMouseDown) giveFocusOnClick(target);
    switch (event.type) {
      case EventType::leftMouseDown: send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton); break;
      // On release no button remains held.
      case EventType::leftMouseUp: send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton); break;
      case EventType::rightMouseDown: send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton); break;
      case EventType::rightMouseUp: send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton); break;
      case EventType::mouseMoved: send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton); break;
      // A left drag arrives as a move with the left button held; other event types, right drags
      // among them, are dropped.
      case EventType::leftMouseDragged: send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton); break;
      case EventType::scrollWheel: sendScroll(target, at, event, modifiers); break;
      default: break;
    }
  }

  // As the toolkit does for a real click: the nearest widget under the pointer that takes the focus
  // by clicking gets it, so that the keys typed next go there.
  void giveFocusOnClick(QWidget* target) const {
    // Climbs from the target to the content and no further; when none there takes focus on click,
    // the focus stays where it was.
    for (QWidget* w = target; w != nullptr; w = w == content_.get() ? nullptr : w->parentWidget()) {
      // Any policy that includes ClickFocus qualifies, StrongFocus among them.
      if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
        w->setFocus(Qt::MouseFocusReason);
        return;
      }
    }
  }

  // A trackpad's precise deltas arrive as pixel deltas with their gesture phase; a wheel's as notches.
  static void sendScroll(QWidget* target, QPointF at, const platform::Event& event, Qt::KeyboardModifiers modifiers) {
    const QPointF delta(event.scrollingDeltaX, event.scrollingDeltaY);
    // A precise delta becomes a rounded pixel delta with no angle delta; otherwise the pixel delta
    // is zero and the angle delta is twelve times the delta, so −12 becomes −144.
    const QPoint pixels = event.hasPreciseScrollingDeltas ? delta.toPoint() : QPoint();
    const QPoint angle = event.hasPreciseScrollingDeltas ? QPoint() : (delta * 12).toPoint();
    Qt::ScrollPhase phase = Qt::NoScrollPhase;
    switch (event.phase) {
      case platform::ScrollPhase::began: phase = Qt::ScrollBegin; break;
      case platform::ScrollPhase::changed:
      case platform::ScrollPhase::stationary: phase = Qt::ScrollUpdate; break;
      case platform::ScrollPhase::ended:
      case platform::ScrollPhase::cancelled: phase = Qt::ScrollEnd; break;
      default: break;
    }
    // A momentum phase outranks the gesture phase.
    if (event.momentumPhase != platform::ScrollPhase::none) phase = Qt::ScrollMomentum;
    QWheelEvent wheel(at, at, pixels, angle, Qt::NoButton, modifiers, phase, false);
    QCoreApplication::sendEvent(target, &wheel);
  }

  // The factory must outlive the window, whose destructor erases it from the factory's map.
  SimOwnWindowFactory& factory_;
  std::unique_ptr<QWidget> content_;
  OwnWindowStyle style_;
  // Set in the constructor from addWindow.
  platform::sim::SimOwnApplication::WindowId id_ = 0;
  WindowLevel level_ = WindowLevel::normal;
  QPointer<QWidget> hovered_;  // the widget the pointer is over; null while it is off the window
};

SimOwnWindowFactory::SimOwnWindowFactory(platform::sim::SimDesktop& desktop) : desktop_(desktop) {}
SimOwnWindowFactory::~SimOwnWindowFactory() = default;

// The caller owns the window; the factory only keeps a pointer to it, filed by the window itself
// and erased by its destructor.
std::unique_ptr<OwnWindow> SimOwnWindowFactory::makeWindow(std::unique_ptr<QWidget> content, const OwnWindowStyle& style) {
  return std::make_unique<Window>(*this, std::move(content), style);
}

// Walks the application's windows front first and draws each one the factory made. A window the
// platform made for a client's content is drawn from that content at its content size. Any other
// window is skipped.
std::vector<SimOwnWindowFactory::Picture> SimOwnWindowFactory::pictures() const {
  std::vector<Picture> result;
  platform::sim::SimOwnApplication& application = desktop_.ownApplicationSim();
  for (const auto& state : application.windows()) {
    const auto found = windows_.find(state.id);
    if (found != windows_.end()) {
      result.push_back({state.frame, found->second->picture(), state.alpha, state.hasShadow});
    } else if (const auto topmost = application.topmostWindow(state.id); topmost && topmost->content) {
      // A window the platform made for a client's content: the content draws itself.
      result.push_back({state.frame, toQImage(topmost->content->render(topmost->contentFrame.size)), state.alpha,
                        state.hasShadow});
    }
  }
  return result;
}

// Returns the first match in the application's order, which lists the front-most window first.
OwnWindow* SimOwnWindowFactory::frontMost(const std::function<bool(const Window&)>& matches) const {
  for (const auto& state : desktop_.ownApplicationSim().windows()) {
    const auto found = windows_.find(state.id);
    if (found != windows_.end() && matches(*found->second)) return found->second;
  }
  return nullptr;
}

OwnWindow* SimOwnWindowFactory::windowTitled(const QString& title) const {
  return frontMost([&](const Window& window) { return window.style().title == title; });
}

// The key window is the first one found to be key, and the key goes to its focus widget or, with
// none, to its content.
bool SimOwnWindowFactory::deliverKey(const QKeyEvent& event) const {
  OwnWindow* key = frontMost([](const Window& window) { return window.isKey(); });
  if (key == nullptr) return false;
  QWidget* content = key->content();
  QWidget* target = content->focusWidget() != nullptr ? content->focusWidget() : content;
  // A mutable copy for sendEvent, carrying only type, key, modifiers, text, auto-repeat and count.
  QKeyEvent copy(event.type(), event.key(), event.modifiers(), event.text(), event.isAutoRepeat(),
                 static_cast<ushort>(event.count()));
  QCoreApplication::sendEvent(target, &copy);
  return true;
}

// Any window matches, so this is the first in the application's order.
OwnWindow* SimOwnWindowFactory::frontWindow() const {
  return frontMost([](const Window&) { return true; });
}

}  // namespace lumora::app
