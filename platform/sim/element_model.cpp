/*
 * Answers simulated accessibility calls against the world state. An ElementKey is resolved to its
 * live process and to the window or Dock item it names, and read, write, perform and hitTest then
 * dispatch on the key's kind. Reads build values from the state and return other elements as new
 * keys. Writes and actions change the world only through the transaction's operations (hide,
 * focus, setFrame, raise, launch and the like). A key whose process has ended, whose window is
 * gone or whose button the window lacks resolves to nothing and is answered as an invalid element.
 */
#include "platform/sim/element_model.h"

#include <algorithm>

namespace lumora::platform::sim {
namespace {

AXResult<Value> ok(Value v) { return {AXError::success, std::move(v)}; }
AXResult<Value> fail(AXError e) { return {e, {}}; }
// Shared answers that tell apart an attribute the element kind does not have from one it has but
// that is currently unset.
const AXResult<Value> kUnsupported = fail(AXError::attributeUnsupported);
const AXResult<Value> kNoValue = fail(AXError::noValue);

// Unset optional text reads as noValue, never as an empty string.
AXResult<Value> optionalText(const std::optional<std::string>& text) { return text ? ok(*text) : kNoValue; }

// Any kind other than close or minimize gets the zoom subrole. readButton passes only the three
// button kinds.
const char* buttonSubrole(ElementKind kind) {
  switch (kind) {
    case ElementKind::closeButton: return "AXCloseButton";
    case ElementKind::minimizeButton: return "AXMinimizeButton";
    default: return "AXZoomButton";
  }
}

// The three title-bar buttons in left-to-right order; window children and hit testing both follow
// this order.
constexpr ElementKind kButtons[] = {ElementKind::closeButton, ElementKind::minimizeButton, ElementKind::zoomButton};

}  // namespace

// Buttons are 14-point squares placed 7 points past the window's minY. The first sits 8 points in
// from minX and each later one 20 points further. Example: a window at (100, 50) puts the minimize
// button (index 1) at (128, 57), 14 by 14.
Rect ElementModel::buttonFrame(const Rect& window, ElementKind button) {
  constexpr double kButtonSize = 14;
  constexpr double kFirstX = 8;
  constexpr double kStep = 20;
  constexpr double kTop = 7;
  const double index = button == ElementKind::closeButton ? 0 : button == ElementKind::minimizeButton ? 1 : 2;
  return {{window.minX() + kFirstX + index * kStep, window.minY() + kTop}, {kButtonSize, kButtonSize}};
}

// --- Resolution ---

const WindowRecord* ElementModel::windowOf(const ElementKey& key) const {
  // A window key's id is looked up as the window's element number under its pid, not as its window
  // number.
  return s_.windowByElementNumber(key.pid, key.id);
}

// Linear search of the current Dock items by id; nullptr when no item has that id.
const DockItem* ElementModel::dockItem(const ElementKey& key) const {
  for (const DockItem& item : s_.dockItems()) {
    if (item.id == key.id) return &item;
  }
  return nullptr;
}

// A stage button exists only on the live window-manager process, only while Stage Manager is
// enabled, and only for an index within the current stage groups. This check keeps the
// stageGroups[key.id] accesses in readStageButton and perform in range.
bool ElementModel::isStageButton(const ElementKey& key) const {
  const ProcessRecord* p = s_.liveProcess(key.pid);
  return p != nullptr && p->app.bundleID == kBundleWindowManager && s_.stageManagerEnabled &&
         key.id < s_.stageGroups.size();
}

bool ElementModel::hasButton(const WindowRecord& w, ElementKind kind) const {
  switch (kind) {
    case ElementKind::closeButton: return w.spec.hasCloseButton;
    case ElementKind::minimizeButton: return w.spec.hasMinimizeButton;
    case ElementKind::zoomButton: return w.spec.hasZoomButton;
    default: return false;
  }
}

// An empty Target names nothing. Every kind needs a live process; the Dock kinds also need that
// process to be the Dock, and the button kinds need the window to have that button. The
// system-wide kind always resolves empty here, and names() accepts it on its own.
ElementModel::Target ElementModel::resolve(const ElementKey& key) const {
  const ProcessRecord* p = s_.liveProcess(key.pid);
  if (p == nullptr) return {};
  switch (key.kind) {
    case ElementKind::application: return {p};
    case ElementKind::window: {
      const WindowRecord* w = windowOf(key);
      return w != nullptr ? Target{p, w} : Target{};
    }
    case ElementKind::closeButton:
    case ElementKind::minimizeButton:
    case ElementKind::zoomButton: {
      const WindowRecord* w = windowOf(key);
      return w != nullptr && hasButton(*w, key.kind) ? Target{p, w} : Target{};
    }
    case ElementKind::dockList: return p->app.bundleID == kBundleDock ? Target{p} : Target{};
    case ElementKind::dockItem: {
      const DockItem* item = p->app.bundleID == kBundleDock ? dockItem(key) : nullptr;
      return item != nullptr ? Target{p, nullptr, item} : Target{};
    }
    case ElementKind::stageButton: return isStageButton(key) ? Target{p} : Target{};
    case ElementKind::systemWide: break;
  }
  return {};
}

// System-wide elements name something without a process. For every other kind, resolve sets the
// process only when the whole target was found.
bool ElementModel::names(const ElementKey& key, const Target& target) {
  return key.kind == ElementKind::systemWide || target.process != nullptr;
}

bool ElementModel::exists(const ElementKey& key) { return names(key, resolve(key)); }

// Only windows marked listedInWindows are returned, in zOrder order.
Array ElementModel::listedWindows(const ProcessRecord& p) const {
  Array result;
  for (WindowNumber n : s_.zOrder) {
    const WindowRecord& w = s_.windows.at(n);
    if (w.owner == p.pid && w.spec.listedInWindows) result.emplace_back(makeElement(Transaction::windowKey(w)));
  }
  return result;
}

// --- Reads ---

AXResult<Value> ElementModel::read(const ElementKey& key, const std::string& attribute) {
  // The system-wide element is answered before resolution because it belongs to no process.
  if (key.kind == ElementKind::systemWide) return readSystemWide(attribute);
  const Target target = resolve(key);
  // A stale key answers invalidUIElement for every attribute, known or not.
  if (target.process == nullptr) return fail(AXError::invalidUIElement);
  switch (key.kind) {
    case ElementKind::application: return readApplication(*target.process, attribute);
    case ElementKind::window: return readWindow(*target.process, *target.window, attribute);
    case ElementKind::closeButton:
    case ElementKind::minimizeButton:
    case ElementKind::zoomButton: return readButton(*target.window, key.kind, attribute);
    case ElementKind::dockList: return readDockList(key.pid, attribute);
    case ElementKind::dockItem: return readDockItem(key.pid, *target.dockItem, attribute);
    case ElementKind::stageButton: return readStageButton(key.pid, key.id, attribute);
    case ElementKind::systemWide: break;
  }
  return kUnsupported;
}

AXResult<Value> ElementModel::readSystemWide(const std::string& attribute) {
  if (attribute == ax::kRole) return ok("AXSystemWide");
  if (attribute == "AXFocusedApplication") {
    auto active = s_.activePid();
    // With no active process, the focused application reads as noValue.
    return active ? ok(makeElement(Transaction::applicationKey(*active))) : kNoValue;
  }
  return kUnsupported;
}

AXResult<Value> ElementModel::readApplication(const ProcessRecord& p, const std::string& attribute) {
  const std::string& bundle = p.app.bundleID;
  if (attribute == ax::kRole) return ok(ax::kRoleApplication);
  // An empty name reads as unset, not as an empty title.
  if (attribute == ax::kTitle) return p.app.name.empty() ? kNoValue : ok(p.app.name);
  if (attribute == ax::kHidden) return ok(p.hidden);
  if (attribute == ax::kWindows) return ok(listedWindows(p));
  if (attribute == ax::kChildren) {
    // The Dock's only child is its list element with id 0, so its windows do not appear among its
    // children.
    if (bundle == kBundleDock) return ok(Array{makeElement({p.pid, ElementKind::dockList, 0})});
    Array children = listedWindows(p);
    // Stage buttons follow the windows. Each is numbered by its index in stageGroups, which is the
    // id isStageButton checks.
    if (bundle == kBundleWindowManager && s_.stageManagerEnabled) {
      for (std::size_t i = 0; i < s_.stageGroups.size(); ++i) {
        children.emplace_back(makeElement({p.pid, ElementKind::stageButton, i}));
      }
    }
    return ok(std::move(children));
  }
  if (attribute == ax::kFocusedWindow || attribute == ax::kMainWindow) {
    // A mainWindow of 0 means none. The focused window and the main window both read from this one
    // field.
    if (p.mainWindow == 0) return kNoValue;
    return ok(makeElement(Transaction::windowKey(s_.windows.at(p.mainWindow))));
  }
  return kUnsupported;
}

AXResult<Value> ElementModel::readWindow(const ProcessRecord& owner, const WindowRecord& w,
                                         const std::string& attribute) {
  const bool isMain = owner.mainWindow == w.number;
  if (attribute == ax::kRole) return ok(ax::kRoleWindow);
  if (attribute == ax::kSubrole) return optionalText(w.spec.subrole);
  if (attribute == ax::kTitle) return ok(w.spec.title);
  if (attribute == ax::kPosition) return ok(w.spec.frame.origin);
  if (attribute == ax::kSize) return ok(w.spec.frame.size);
  if (attribute == ax::kMinimized) return ok(w.spec.minimized);
  if (attribute == ax::kFullScreen) return ok(w.spec.fullScreen);
  if (attribute == ax::kMain) return ok(isMain);
  // A window reads as focused only when it is its owner's main window and the owner is active.
  if (attribute == "AXFocused") return ok(isMain && owner.active);
  if (attribute == ax::kParent) return ok(makeElement(Transaction::applicationKey(w.owner)));
  const ElementKey self = Transaction::windowKey(w);
  // A button element reuses the window's pid and id with the button's kind, so resolve finds it
  // through the same window lookup.
  auto button = [&](ElementKind kind) {
    return hasButton(w, kind) ? ok(makeElement({self.pid, kind, self.id})) : kNoValue;
  };
  if (attribute == ax::kCloseButton) return button(ElementKind::closeButton);
  if (attribute == ax::kMinimizeButton) return button(ElementKind::minimizeButton);
  if (attribute == ax::kZoomButton) return button(ElementKind::zoomButton);
  if (attribute == ax::kChildren) {
    Array children;
    for (ElementKind kind : kButtons) {
      if (hasButton(w, kind)) children.emplace_back(makeElement({self.pid, kind, self.id}));
    }
    return ok(std::move(children));
  }
  return kUnsupported;
}

AXResult<Value> ElementModel::readButton(const WindowRecord& w, ElementKind kind, const std::string& attribute) {
  if (attribute == ax::kRole) return ok(ax::kRoleButton);
  if (attribute == ax::kSubrole) return ok(buttonSubrole(kind));
  const Rect frame = buttonFrame(w.spec.frame, kind);
  if (attribute == ax::kPosition) return ok(frame.origin);
  if (attribute == ax::kSize) return ok(frame.size);
  if (attribute == ax::kParent) return ok(makeElement(Transaction::windowKey(w)));
  return kUnsupported;
}

AXResult<Value> ElementModel::readDockList(Pid dock, const std::string& attribute) {
  if (attribute == ax::kRole) return ok(ax::kRoleList);
  if (attribute == ax::kChildren) {
    Array items;
    for (const auto& item : s_.dockItems()) items.emplace_back(makeElement({dock, ElementKind::dockItem, item.id}));
    return ok(std::move(items));
  }
  const Rect frame = s_.dockFrame();
  if (attribute == ax::kPosition) return ok(frame.origin);
  if (attribute == ax::kSize) return ok(frame.size);
  if (attribute == ax::kParent) return ok(makeElement(Transaction::applicationKey(dock)));
  return kUnsupported;
}

AXResult<Value> ElementModel::readDockItem(Pid dock, const DockItem& item, const std::string& attribute) {
  if (attribute == ax::kRole) return ok(ax::kRoleDockItem);
  if (attribute == ax::kSubrole) return ok(item.subrole);
  if (attribute == ax::kTitle) return optionalText(item.title);
  if (attribute == ax::kUrl) return item.url ? ok(Url{*item.url}) : kNoValue;
  if (attribute == ax::kPosition) return ok(item.frame.origin);
  if (attribute == ax::kSize) return ok(item.frame.size);
  if (attribute == ax::kParent) return ok(makeElement({dock, ElementKind::dockList, 0}));
  if (attribute == ax::kStatusLabel) {
    // The badge is looked up by the item's bundle id. An item without a bundle id never reads a
    // badge.
    if (!item.bundleID) return kNoValue;
    auto badge = s_.badges.find(*item.bundleID);
    return badge == s_.badges.end() ? kNoValue : ok(badge->second);
  }
  return kUnsupported;
}

AXResult<Value> ElementModel::readStageButton(Pid manager, std::size_t index, const std::string& attribute) {
  if (attribute == ax::kRole) return ok(ax::kRoleButton);
  if (attribute == ax::kWindowsIDs) {
    Array ids;
    // resolve has already checked index against stageGroups before this line is reached.
    for (WindowNumber n : s_.stageGroups[index].windows) ids.emplace_back(n);
    return ok(std::move(ids));
  }
  const Rect frame = stageButtonFrame(index);
  if (attribute == ax::kPosition) return ok(frame.origin);
  if (attribute == ax::kSize) return ok(frame.size);
  if (attribute == ax::kParent) return ok(makeElement(Transaction::applicationKey(manager)));
  return kUnsupported;
}

// --- Writes ---

AXError ElementModel::write(const ElementKey& key, const std::string& attribute, const Value& value) {
  const Target target = resolve(key);
  if (!names(key, target)) return AXError::invalidUIElement;
  switch (key.kind) {
    // names() has already shown that the process is live, so this dereference holds.
    case ElementKind::application: return writeApplication(*s_.liveProcess(key.pid), attribute, value);
    case ElementKind::window: return writeWindow(*target.window, attribute, value);
    default: break;
  }
  // Every other attribute of every kind is read-only.
  return AXError::attributeUnsupported;
}

AXError ElementModel::writeApplication(ProcessRecord& p, const std::string& attribute, const Value& value) {
  if (attribute == ax::kHidden) {
    auto hidden = value.boolean();
    if (!hidden) return AXError::illegalArgument;
    if (*hidden) {
      tx_.hide(p.pid);
    } else {
      tx_.unhide(p.pid);
    }
    return AXError::success;
  }
  // Setting the focused or main window accepts only a window element of this same process whose
  // window still exists. Either attribute simply focuses that window.
  if (attribute == ax::kFocusedWindow || attribute == ax::kMainWindow) {
    const Element* element = value.element();
    const ElementKey* target = element ? keyOf(*element) : nullptr;
    if (target == nullptr || target->kind != ElementKind::window || target->pid != p.pid) {
      return AXError::illegalArgument;
    }
    const WindowRecord* w = windowOf(*target);
    if (w == nullptr) return AXError::illegalArgument;
    tx_.focus(w->number);
    return AXError::success;
  }
  return AXError::attributeUnsupported;
}

AXError ElementModel::writeWindow(const WindowRecord& w, const std::string& attribute, const Value& value) {
  const WindowNumber n = w.number;
  // The value is read up front both as a flag and as geometry. Each attribute uses the form it
  // needs and answers illegalArgument when that form is absent.
  auto flag = value.boolean();
  const AXValue* geometry = value.axValue();
  if (attribute == ax::kMinimized) {
    if (!flag) return AXError::illegalArgument;
    tx_.setMinimized(n, *flag);
  } else if (attribute == ax::kFullScreen) {
    if (!flag) return AXError::illegalArgument;
    tx_.setFullScreen(n, *flag);
  } else if (attribute == ax::kMain || attribute == "AXFocused") {
    if (!flag) return AXError::illegalArgument;
    // Writing false to main or focused succeeds but changes nothing.
    if (*flag) tx_.focus(n);
  } else if (attribute == ax::kPosition) {
    auto point = geometry ? geometry->point() : std::nullopt;
    if (!point) return AXError::illegalArgument;
    // Setting the position keeps the current size, and setting the size keeps the current origin,
    // so each write changes only its own half of the frame.
    tx_.setFrame(n, Rect{*point, w.spec.frame.size});
  } else if (attribute == ax::kSize) {
    auto size = geometry ? geometry->size() : std::nullopt;
    if (!size) return AXError::illegalArgument;
    tx_.setFrame(n, Rect{w.spec.frame.origin, *size});
  } else {
    return AXError::attributeUnsupported;
  }
  return AXError::success;
}

// --- Actions ---

AXError ElementModel::perform(const ElementKey& key, const std::string& action) {
  const Target target = resolve(key);
  if (!names(key, target)) return AXError::invalidUIElement;
  // w is dereferenced only for the window and button kinds, for which resolve has set it.
  const WindowRecord* w = target.window;
  const bool press = action == ax::kActionPress;
  switch (key.kind) {
    case ElementKind::window:
      if (action != ax::kActionRaise) break;
      tx_.raise(w->number);
      return AXError::success;
    case ElementKind::closeButton:
      if (!press) break;
      tx_.closeWindow(w->number);
      return AXError::success;
    case ElementKind::minimizeButton:
      if (!press) break;
      tx_.setMinimized(w->number, true);
      return AXError::success;
    case ElementKind::zoomButton:
      if (!press) break;
      // The zoom button toggles full screen from the window's current state.
      tx_.setFullScreen(w->number, !w->spec.fullScreen);
      return AXError::success;
    case ElementKind::dockItem:
      if (!press) break;
      return pressDockItem(*target.dockItem);
    case ElementKind::stageButton: {
      if (!press) break;
      // The strip activates the group's application and brings the group's windows forward.
      const std::vector<WindowNumber> group = s_.stageGroups[key.id].windows;
      const WindowRecord* first = group.empty() ? nullptr : s_.findWindow(group.front());
      if (first != nullptr) tx_.activate(first->owner);
      // Raising from the back of the group toward the front leaves the group's first window on
      // top. Windows that have since closed are skipped.
      for (auto it = group.rbegin(); it != group.rend(); ++it) {
        if (s_.findWindow(*it) != nullptr) tx_.raise(*it);
      }
      return AXError::success;
    }
    default: break;
  }
  return AXError::actionUnsupported;
}

// An item with a bundle id activates that application, launching it from the installed table first
// when no process has it. Otherwise an item with a URL records the URL as opened, and an item with
// neither is unsupported.
AXError ElementModel::pressDockItem(DockItem item) {
  if (item.bundleID) {
    auto pid = s_.pidForBundle(*item.bundleID);
    if (!pid) pid = tx_.launch(s_.installed.at(*item.bundleID));
    tx_.activate(*pid);
    return AXError::success;
  }
  if (!item.url) return AXError::actionUnsupported;
  s_.openedURLs.push_back(*item.url);
  return AXError::success;
}

// --- Hit testing ---

std::optional<ElementKey> ElementModel::hitTest(const ElementKey& root, Point point) {
  // A system-wide root searches every process; any other root limits hits to elements of its own
  // pid.
  const bool everywhere = root.kind == ElementKind::systemWide;
  auto within = [&](Pid pid) { return everywhere || root.pid == pid; };

  // Hits are tried in a fixed priority: stage buttons, then Dock items, then the Dock list, then
  // windows. An earlier kind wins even where a window lies under the point.
  if (auto manager = s_.pidForBundle(kBundleWindowManager); manager && within(*manager) && s_.stageManagerEnabled) {
    for (std::size_t i = 0; i < s_.stageGroups.size(); ++i) {
      if (stageButtonFrame(i).contains(point)) return ElementKey{*manager, ElementKind::stageButton, i};
    }
  }
  if (auto dock = s_.pidForBundle(kBundleDock); dock && within(*dock)) {
    for (const auto& item : s_.dockItems()) {
      if (item.frame.contains(point)) return ElementKey{*dock, ElementKind::dockItem, item.id};
    }
    // A point inside the Dock's frame but on no item hits the list itself.
    if (s_.dockFrame().contains(point)) return ElementKey{*dock, ElementKind::dockList, 0};
  }
  // Windows are tried in zOrder order, and only those on screen. The first window whose frame
  // contains the point is hit, and a button of that window under the point takes precedence over
  // the window itself.
  for (WindowNumber n : s_.zOrder) {
    const WindowRecord& w = s_.windows.at(n);
    if (!within(w.owner) || !s_.isOnScreen(w) || !w.spec.frame.contains(point)) continue;
    const ElementKey window = Transaction::windowKey(w);
    for (ElementKind kind : kButtons) {
      if (hasButton(w, kind) && buttonFrame(w.spec.frame, kind).contains(point)) {
        return ElementKey{window.pid, kind, window.id};
      }
    }
    return window;
  }
  // No element of the allowed processes covers the point.
  return std::nullopt;
}

}  // namespace lumora::platform::sim
