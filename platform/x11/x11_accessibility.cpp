/*
 * Answers an accessibility API from the X11 session's desktop model. Elements are keys of pid,
 * kind and id, wrapped by makeElement. Each call except setMessagingTimeout and
 * createWithRemoteToken first checks trusted, meaning connected with a window manager present. It
 * then reads through an ElementReader that withReader builds under the model store's lock. Writes
 * and actions copy what they need out of that read into a Target, then act through the session
 * after the lock is released. Title-bar buttons are computed from the window frame, and dock items
 * come from the dock view.
 */
#include "platform/x11/x11_accessibility.h"

#include <algorithm>
#include <cmath>

#include "platform/private_window_server/private_window_server.h"
#include "platform/x11/x11_element.h"
#include "platform/x11/x11_session.h"

namespace lumora::platform::x11 {
namespace {

AXResult<Value> ok(Value v) { return {AXError::success, std::move(v)}; }
AXResult<Value> fail(AXError e) { return {e, {}}; }
// Built once and copied out by the readers whenever an attribute is unknown or has no value.
const AXResult<Value> kUnsupported = fail(AXError::attributeUnsupported);
const AXResult<Value> kNoValue = fail(AXError::noValue);

// The order close, minimize, zoom is the order of a window's children and of the button hit test.
constexpr ElementKind kButtons[] = {ElementKind::closeButton, ElementKind::minimizeButton, ElementKind::zoomButton};

bool isButton(ElementKind kind) {
  return kind == ElementKind::closeButton || kind == ElementKind::minimizeButton || kind == ElementKind::zoomButton;
}

// A button element exists only while the window's allowed actions include it; every non-button
// kind gives false.
bool allows(const ClientWindow& w, ElementKind button) {
  switch (button) {
    case ElementKind::closeButton: return w.actions.close;
    case ElementKind::minimizeButton: return w.actions.minimize;
    case ElementKind::zoomButton: return w.actions.maximize;
    default: return false;
  }
}

// Any kind other than close or minimize maps to the zoom subrole; callers pass only button kinds.
const char* buttonSubrole(ElementKind kind) {
  switch (kind) {
    case ElementKind::closeButton: return "AXCloseButton";
    case ElementKind::minimizeButton: return "AXMinimizeButton";
    default: return "AXZoomButton";
  }
}

// Where a window's title-bar buttons would be: squares of the title bar's height at its right end
// (close rightmost), as most window managers draw them.
PixelRect buttonRect(const ClientWindow& w, ElementKind button) {
  // Example: a frame at x 100 and width 800 with extents.top 24 puts close at 876, zoom at 852 and
  // minimize at 828, each 24 pixels square. A window with no top extent still gets 1-pixel
  // squares.
  const PixelRect frame = w.frameRect();
  const std::int32_t side = std::max(w.extents.top, 1);
  const std::int32_t index = button == ElementKind::closeButton ? 0 : button == ElementKind::minimizeButton ? 2 : 1;
  return {frame.x + frame.width - (index + 1) * side, frame.y, side, side};
}

// Everything a read needs, taken under the model's lock.
class ElementReader {
 public:
  ElementReader(const DesktopModel& model, const ModelStore::DockView& dock)
      : m_(model), dock_(dock), space_(model.coordinates()) {}

  // Only window and button keys name a window. The id must fit in 32 bits, and the window must
  // still belong to key.pid, so a key with another pid is rejected.
  const ClientWindow* windowOf(const ElementKey& key) const {
    if (key.kind != ElementKind::window && !isButton(key.kind)) return nullptr;
    const auto id = static_cast<WindowId>(key.id);
    // Short-circuit order means pidOfWindow is never asked about an id that was truncated by the
    // cast.
    if (key.id > 0xFFFFFFFFu || m_.applications.pidOfWindow(id) != key.pid) return nullptr;
    return m_.window(id);
  }

  // Dock items are matched by dockItemId of the button's application and ordinal, and only within
  // the dock application named by key.pid.
  const DockButton* dockButton(const ElementKey& key) const {
    const auto& dock = dock_();
    if (!dock || dock->application != key.pid) return nullptr;
    for (const DockButton& b : dock->buttons) {
      if (dockItemId(b.application, b.ordinal) == key.id) return &b;
    }
    return nullptr;
  }

  bool exists(const ElementKey& key) const {
    switch (key.kind) {
      case ElementKind::systemWide: return true;
      case ElementKind::application: return m_.applications.find(key.pid) != nullptr;
      case ElementKind::window: return windowOf(key) != nullptr;
      case ElementKind::closeButton:
      case ElementKind::minimizeButton:
      case ElementKind::zoomButton: {
        const ClientWindow* w = windowOf(key);
        return w != nullptr && allows(*w, key.kind);
      }
      case ElementKind::dockList: return dock_() && dock_()->application == key.pid;
      case ElementKind::dockItem: return dockButton(key) != nullptr;
    }
    return false;
  }

  // exists runs first, so every lookup dereferenced below is known to be non-null.
  AXResult<Value> read(const ElementKey& key, const std::string& attribute) const {
    if (!exists(key)) return fail(AXError::invalidUIElement);
    switch (key.kind) {
      case ElementKind::systemWide: return readSystemWide(attribute);
      case ElementKind::application: return readApplication(*m_.applications.find(key.pid), attribute);
      case ElementKind::window: return readWindow(*windowOf(key), key.pid, attribute);
      case ElementKind::closeButton:
      case ElementKind::minimizeButton:
      case ElementKind::zoomButton: return readButton(*windowOf(key), key, attribute);
      case ElementKind::dockList: return readDockList(key.pid, attribute);
      case ElementKind::dockItem: return readDockItem(key.pid, *dockButton(key), attribute);
    }
    return kUnsupported;
  }

  // The dock is searched before windows: its buttons first, then its panels. Windows follow front
  // to back, and the first on-screen window whose frame holds the point wins. Its allowed buttons
  // are tried before the window itself, and every rectangle is converted to points before the
  // test.
  std::optional<ElementKey> hitTest(const ElementKey& root, Point point) const {
    const bool everywhere = root.kind == ElementKind::systemWide;
    const auto within = [&](Pid pid) { return everywhere || root.pid == pid; };
    const auto inside = [&](const PixelRect& r) { return space_.toPoints(r).contains(point); };
    const auto& dock = dock_();
    // A systemWide root searches every application; an application root limits hits to its own
    // pid.
    if (dock && within(dock->application)) {
      for (const DockButton& b : dock->buttons) {
        if (inside(b.rect)) return ElementKey{dock->application, ElementKind::dockItem, dockItemId(b.application, b.ordinal)};
      }
      if (std::any_of(dock->panels.begin(), dock->panels.end(), inside)) {
        return ElementKey{dock->application, ElementKind::dockList, 0};
      }
    }
    for (const ClientWindow* w : m_.frontToBack()) {
      const Pid pid = m_.applications.pidOfWindow(w->id);
      if (!within(pid) || !m_.isOnScreen(*w) || !inside(w->frameRect())) continue;
      for (ElementKind kind : kButtons) {
        if (allows(*w, kind) && inside(buttonRect(*w, kind))) return ElementKey{pid, kind, w->id};
      }
      return windowKey(pid, w->id);
    }
    return std::nullopt;
  }

 private:
  // The windows come out in front-to-back order.
  Array windowsOf(const Application& app) const {
    Array result;
    for (const ClientWindow* w : m_.frontToBack()) {
      if (m_.applications.pidOfWindow(w->id) == app.pid) result.emplace_back(makeElement(windowKey(app.pid, w->id)));
    }
    return result;
  }

  AXResult<Value> readSystemWide(const std::string& attribute) const {
    if (attribute == ax::kRole) return ok("AXSystemWide");
    if (attribute == "AXFocusedApplication") {
      const auto active = m_.activeApplication();
      return active ? ok(makeElement(applicationKey(*active))) : kNoValue;
    }
    return kUnsupported;
  }

  AXResult<Value> readApplication(const Application& app, const std::string& attribute) const {
    if (attribute == ax::kRole) return ok(ax::kRoleApplication);
    if (attribute == ax::kTitle) return app.name.empty() ? kNoValue : ok(app.name);
    if (attribute == ax::kHidden) return ok(app.hidden);
    if (attribute == "AXFrontmost") return ok(m_.activeApplication() == app.pid);
    if (attribute == ax::kWindows) return ok(windowsOf(app));
    if (attribute == ax::kChildren) {
      // The dock's application lists only its dock list as a child, not its windows.
      if (dock_() && dock_()->application == app.pid) return ok(Array{makeElement({app.pid, ElementKind::dockList, 0})});
      return ok(windowsOf(app));
    }
    if (attribute == ax::kFocusedWindow || attribute == ax::kMainWindow) {
      const WindowId main = m_.mainWindow(app);
      // mainWindow returns 0 when the application has no main window, which reads as no value.
      return main == 0 ? kNoValue : ok(makeElement(windowKey(app.pid, main)));
    }
    return kUnsupported;
  }

  AXResult<Value> readWindow(const ClientWindow& w, Pid pid, const std::string& attribute) const {
    const Application& app = *m_.applications.find(pid);
    const bool isMain = m_.mainWindow(app) == w.id;
    const Rect frame = space_.toPoints(w.frameRect());
    if (attribute == ax::kRole) return ok(ax::kRoleWindow);
    if (attribute == ax::kSubrole) {
      // Windows that taskbars do not show get no subrole.
      if (!w.isShownByTaskbars()) return kNoValue;
      return ok(w.type == WindowType::dialog ? ax::kSubroleDialog : ax::kSubroleStandardWindow);
    }
    if (attribute == ax::kTitle) return ok(w.title);
    if (attribute == ax::kPosition) return ok(frame.origin);
    if (attribute == ax::kSize) return ok(frame.size);
    if (attribute == ax::kMinimized) return ok(w.isMinimized());
    if (attribute == ax::kFullScreen) return ok(w.states.fullscreen);
    if (attribute == ax::kMain) return ok(isMain);
    // Focused means being the main window of the active application.
    if (attribute == "AXFocused") return ok(isMain && m_.activeApplication() == pid);
    if (attribute == ax::kParent) return ok(makeElement(applicationKey(pid)));
    const auto button = [&](ElementKind kind) {
      return allows(w, kind) ? ok(makeElement({pid, kind, w.id})) : kNoValue;
    };
    if (attribute == ax::kCloseButton) return button(ElementKind::closeButton);
    if (attribute == ax::kMinimizeButton) return button(ElementKind::minimizeButton);
    if (attribute == ax::kZoomButton) return button(ElementKind::zoomButton);
    if (attribute == ax::kChildren) {
      Array children;
      for (ElementKind kind : kButtons) {
        if (allows(w, kind)) children.emplace_back(makeElement({pid, kind, w.id}));
      }
      return ok(std::move(children));
    }
    return kUnsupported;
  }

  AXResult<Value> readButton(const ClientWindow& w, const ElementKey& key, const std::string& attribute) const {
    if (attribute == ax::kRole) return ok(ax::kRoleButton);
    if (attribute == ax::kSubrole) return ok(buttonSubrole(key.kind));
    // The rectangle is computed only for the attributes below, after the role and subrole, which
    // need none.
    const Rect frame = space_.toPoints(buttonRect(w, key.kind));
    if (attribute == ax::kPosition) return ok(frame.origin);
    if (attribute == ax::kSize) return ok(frame.size);
    if (attribute == ax::kParent) return ok(makeElement(windowKey(key.pid, w.id)));
    return kUnsupported;
  }

  AXResult<Value> readDockList(Pid dock, const std::string& attribute) const {
    if (attribute == ax::kRole) return ok(ax::kRoleList);
    if (attribute == ax::kChildren) {
      Array items;
      for (const DockButton& b : dock_()->buttons) {
        items.emplace_back(makeElement({dock, ElementKind::dockItem, dockItemId(b.application, b.ordinal)}));
      }
      return ok(std::move(items));
    }
    // exists has confirmed the dock for this pid, so dock_() is non-null here.
    const Rect frame = space_.toPoints(dock_()->frame);
    if (attribute == ax::kPosition) return ok(frame.origin);
    if (attribute == ax::kSize) return ok(frame.size);
    if (attribute == ax::kParent) return ok(makeElement(applicationKey(dock)));
    return kUnsupported;
  }

  AXResult<Value> readDockItem(Pid dock, const DockButton& button, const std::string& attribute) const {
    const Application* app = m_.applications.find(button.application);
    if (attribute == ax::kRole) return ok(ax::kRoleDockItem);
    if (attribute == ax::kSubrole) return ok(ax::kSubroleApplicationDockItem);
    if (attribute == ax::kTitle) return app != nullptr && !app->name.empty() ? ok(app->name) : kNoValue;
    if (attribute == ax::kUrl) return app != nullptr ? ok(Url{app->url}) : kNoValue;
    const Rect frame = space_.toPoints(button.rect);
    if (attribute == ax::kPosition) return ok(frame.origin);
    if (attribute == ax::kSize) return ok(frame.size);
    if (attribute == ax::kParent) return ok(makeElement({dock, ElementKind::dockList, 0}));
    // A dock item always reports no status label, never an unsupported attribute.
    if (attribute == ax::kStatusLabel) return kNoValue;  // no dock publishes badges
    return kUnsupported;
  }

  const DesktopModel& m_;
  const ModelStore::DockView& dock_;
  CoordinateSpace space_;
};

// Runs f with a fresh reader and the model inside readWithDock and returns f's result after the
// lock is released. That is why callers copy windows and flags into their results instead of
// keeping pointers.
template <class F>
auto withReader(X11Session& session, F&& f) {
  return session.store().readWithDock(
      [&](const DesktopModel& m, const ModelStore::DockView& dock) { return f(ElementReader(m, dock), m); });
}

// Both a live connection and a window manager are required; without either, every guarded call
// returns apiDisabled.
bool trusted(X11Session& session) {
  return session.isConnected() && session.store().read([](const DesktopModel& m) { return m.windowManagerPresent; });
}

}  // namespace

Element X11Accessibility::createApplication(Pid pid) { return makeElement(applicationKey(pid)); }

Element X11Accessibility::createSystemWide() { return makeElement(ElementKey{}); }

// Checks run in order: trust, then a valid key, then existence inside read.
AXResult<Value> X11Accessibility::copyAttributeValue(const Element& element, const std::string& attribute) {
  if (!trusted(*session_)) return fail(AXError::apiDisabled);
  const ElementKey* key = keyOf(element);
  if (key == nullptr) return fail(AXError::illegalArgument);
  return withReader(*session_, [&](const ElementReader& reader, const DesktopModel&) { return reader.read(*key, attribute); });
}

AXError X11Accessibility::setAttributeValue(const Element& element, const std::string& attribute, const Value& value) {
  if (!trusted(*session_)) return AXError::apiDisabled;
  const ElementKey* key = keyOf(element);
  if (key == nullptr) return AXError::illegalArgument;
  // A copy of the window and the coordinate space, taken under the lock and used afterwards for
  // the session's requests.
  struct Target {
    AXError error = AXError::success;
    std::optional<ClientWindow> window;
    CoordinateSpace space;
  };
  const Target target = withReader(*session_, [&](const ElementReader& reader, const DesktopModel& m) -> Target {
    if (!reader.exists(*key)) return {AXError::invalidUIElement, std::nullopt, {}};
    const ClientWindow* w = reader.windowOf(*key);
    // window stays empty for non-window keys, which return before it is dereferenced.
    return {AXError::success, w != nullptr ? std::optional(*w) : std::nullopt, m.coordinates()};
  });
  if (target.error != AXError::success) return target.error;
  X11Session& s = *session_;
  // Empty when the value is not a boolean; each boolean attribute then returns illegalArgument.
  const auto flag = value.boolean();

  if (key->kind == ElementKind::application) {
    if (attribute == ax::kHidden) {
      if (!flag) return AXError::illegalArgument;
      *flag ? s.hideApplication(key->pid) : s.unhideApplication(key->pid);
      return AXError::success;
    }
    if (attribute == "AXFrontmost") {
      if (!flag) return AXError::illegalArgument;
      // Setting frontmost to false is accepted and does nothing.
      if (*flag) s.activateApplication(key->pid, false);
      return AXError::success;
    }
    if (attribute == ax::kFocusedWindow || attribute == ax::kMainWindow) {
      const Element* chosen = value.element();
      const ElementKey* window = chosen != nullptr ? keyOf(*chosen) : nullptr;
      // The value must be a window element owned by the same application.
      if (window == nullptr || window->kind != ElementKind::window || window->pid != key->pid) return AXError::illegalArgument;
      s.activateWindow(static_cast<WindowId>(window->id));
      return AXError::success;
    }
    return AXError::attributeUnsupported;
  }
  // Buttons, dock items and the system-wide element have no settable attributes.
  if (key->kind != ElementKind::window) return AXError::attributeUnsupported;

  // exists and the window kind together ensure target.window holds a copy.
  const ClientWindow& w = *target.window;
  const AXValue* geometry = value.axValue();
  if (attribute == ax::kMinimized) {
    if (!flag) return AXError::illegalArgument;
    *flag ? s.actions().minimize(w.id) : s.activateWindow(w.id);
  } else if (attribute == ax::kFullScreen) {
    if (!flag) return AXError::illegalArgument;
    s.actions().setFullscreen(w.id, *flag);
  } else if (attribute == ax::kMain || attribute == "AXFocused") {
    if (!flag) return AXError::illegalArgument;
    // Setting main or focused to false is accepted and does nothing.
    if (*flag) s.activateWindow(w.id);
  } else if (attribute == ax::kPosition) {
    const auto point = geometry ? geometry->point() : std::nullopt;
    if (!point || !std::isfinite(point->x) || !std::isfinite(point->y)) return AXError::illegalArgument;
    // x and y are converted separately, and the size is left unchanged.
    s.actions().moveResize(w.id, std::pair{target.space.toPixelsX(point->x), target.space.toPixelsY(point->y)},
                           std::nullopt);
  } else if (attribute == ax::kSize) {
    const auto size = geometry ? geometry->size() : std::nullopt;
    if (!size || !std::isfinite(size->width) || !std::isfinite(size->height)) return AXError::illegalArgument;
    // The size asked for is the frame's; the window manager is told the client's.
    s.actions().moveResize(w.id, std::nullopt,
                           std::pair{target.space.toPixels(size->width) - w.extents.left - w.extents.right,
                                     target.space.toPixels(size->height) - w.extents.top - w.extents.bottom});
  } else {
    return AXError::attributeUnsupported;
  }
  return AXError::success;
}

AXError X11Accessibility::performAction(const Element& element, const std::string& action) {
  if (!trusted(*session_)) return AXError::apiDisabled;
  const ElementKey* key = keyOf(element);
  if (key == nullptr) return AXError::illegalArgument;
  struct Target {
    bool exists = false;
    bool maximized = false;
    Pid application = 0;
  };
  // Gathers, under the lock, whether the key exists, whether its window is maximized both ways,
  // and a dock item's application.
  const Target target = withReader(*session_, [&](const ElementReader& reader, const DesktopModel&) -> Target {
    if (!reader.exists(*key)) return {};
    const ClientWindow* w = reader.windowOf(*key);
    const DockButton* b = key->kind == ElementKind::dockItem ? reader.dockButton(*key) : nullptr;
    // A window counts as maximized only when both its vertical and horizontal states are set, so
    // zoom on a half-maximized window maximizes it.
    return {true, w != nullptr && w->states.maximizedVert && w->states.maximizedHorz, b != nullptr ? b->application : 0};
  });
  if (!target.exists) return AXError::invalidUIElement;
  X11Session& s = *session_;
  // For button kinds the key's id is the window's id; this value is used only for window and
  // button kinds.
  const auto window = static_cast<WindowId>(key->id);
  const bool press = action == ax::kActionPress;
  switch (key->kind) {
    case ElementKind::window:
      if (action != ax::kActionRaise) break;
      s.activateWindow(window);
      return AXError::success;
    case ElementKind::closeButton:
      if (!press) break;
      s.actions().close(window);
      return AXError::success;
    case ElementKind::minimizeButton:
      if (!press) break;
      s.actions().minimize(window);
      return AXError::success;
    case ElementKind::zoomButton:
      if (!press) break;
      s.actions().setMaximized(window, !target.maximized);
      return AXError::success;
    case ElementKind::dockItem:
      if (!press) break;
      s.activateApplication(target.application, false);
      return AXError::success;
    default: break;
  }
  // An action that does not match the element's kind ends up here.
  return AXError::actionUnsupported;
}

AXResult<Pid> X11Accessibility::getPid(const Element& element) {
  if (!trusted(*session_)) return {AXError::apiDisabled, 0};
  const ElementKey* key = keyOf(element);
  // The system-wide element has no process, so it is rejected before any model read.
  if (key == nullptr || key->kind == ElementKind::systemWide) return {AXError::illegalArgument, 0};
  const bool exists = withReader(*session_, [&](const ElementReader& r, const DesktopModel&) { return r.exists(*key); });
  if (!exists) return {AXError::invalidUIElement, 0};
  return {AXError::success, key->pid};
}

AXError X11Accessibility::setMessagingTimeout(const Element& element, float seconds) {
  const ElementKey* key = keyOf(element);
  // The negated comparison rejects NaN as well as negative values.
  if (key == nullptr || !(seconds >= 0)) return AXError::illegalArgument;
  // Only the default for all elements matters here: calls that ask the server are not per element.
  if (key->kind == ElementKind::systemWide) session_->setMessagingTimeout(seconds == 0 ? 2.0f : seconds);
  return AXError::success;
}

AXResult<Element> X11Accessibility::copyElementAtPosition(const Element& application, float x, float y) {
  if (!trusted(*session_)) return {AXError::apiDisabled, {}};
  const ElementKey* root = keyOf(application);
  // Only the system-wide element or an application can be the root of a hit test.
  if (root == nullptr || (root->kind != ElementKind::systemWide && root->kind != ElementKind::application)) {
    return {AXError::illegalArgument, {}};
  }
  return withReader(*session_, [&](const ElementReader& reader, const DesktopModel&) -> AXResult<Element> {
    if (!reader.exists(*root)) return {AXError::invalidUIElement, {}};
    const auto hit = reader.hitTest(*root, {x, y});
    if (!hit) return {AXError::noValue, {}};
    return {AXError::success, makeElement(*hit)};
  });
}

AXResult<std::shared_ptr<AXObserver>> X11Accessibility::createObserver(Pid pid, ObserverCallback callback) {
  if (!trusted(*session_)) return {AXError::apiDisabled, nullptr};
  // Observers are created only for applications currently in the model.
  const bool known = session_->store().read([&](const DesktopModel& m) { return m.applications.find(pid) != nullptr; });
  if (!known) return {AXError::illegalArgument, nullptr};
  return {AXError::success, session_->observers().create(pid, std::move(callback))};
}

bool X11Accessibility::isProcessTrusted() { return trusted(*session_); }

// The option argument is ignored; the answer is the same trust check.
bool X11Accessibility::isProcessTrustedWithOptions(bool) { return trusted(*session_); }

std::optional<AXResult<WindowNumber>> X11Accessibility::getWindow(const Element& element) {
  if (!trusted(*session_)) return AXResult<WindowNumber>{AXError::apiDisabled, 0};
  const ElementKey* key = keyOf(element);
  if (key == nullptr) return AXResult<WindowNumber>{AXError::illegalArgument, 0};
  // Non-window kinds answer failure rather than invalidUIElement. A button reports its window's
  // number.
  if (key->kind != ElementKind::window && !isButton(key->kind)) return AXResult<WindowNumber>{AXError::failure, 0};
  const bool exists = withReader(*session_, [&](const ElementReader& r, const DesktopModel&) { return r.exists(*key); });
  if (!exists) return AXResult<WindowNumber>{AXError::invalidUIElement, 0};
  return AXResult<WindowNumber>{AXError::success, static_cast<WindowNumber>(key->id)};
}

std::optional<Element> X11Accessibility::createWithRemoteToken(const std::array<std::uint8_t, 20>& token) {
  const auto parsed = parseRemoteToken(token);
  // The element id must fit a 32-bit window id, and the window must currently belong to the
  // token's pid.
  if (!parsed || parsed->elementID > 0xFFFFFFFFu) return std::nullopt;
  const ElementKey key = windowKey(parsed->pid, static_cast<WindowId>(parsed->elementID));
  const bool names = session_->store().read(
      [&](const DesktopModel& m) { return m.applications.pidOfWindow(static_cast<WindowId>(key.id)) == key.pid; });
  if (!names) return std::nullopt;
  return makeElement(key);
}

}  // namespace lumora::platform::x11
