#include "platform/x11/desktop_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/xinput.h>

namespace lumora::platform::x11 {
namespace {

// A property's bytes, kept past the reply they came in.
struct OwnedProperty {
  xcb_atom_t type = XCB_ATOM_NONE;
  std::uint8_t format = 0;
  std::string bytes;
  PropertyBytes view() const { return {format, bytes}; }
};

std::optional<OwnedProperty> ownedProperty(void* reply) {
  auto* r = static_cast<xcb_get_property_reply_t*>(reply);
  if (r == nullptr || r->type == XCB_ATOM_NONE) return std::nullopt;
  const auto* data = static_cast<const char*>(xcb_get_property_value(r));
  const int length = xcb_get_property_value_length(r);
  return OwnedProperty{r->type, r->format, std::string(data, static_cast<std::size_t>(std::max(length, 0)))};
}

bool isBadWindow(const xcb_generic_error_t* error) {
  return error != nullptr && (error->error_code == XCB_WINDOW || error->error_code == XCB_DRAWABLE ||
                              error->error_code == XCB_MATCH);
}

std::optional<std::uint32_t> firstCardinal(const std::optional<OwnedProperty>& p) {
  if (!p) return std::nullopt;
  const auto items = decodeCardinals(p->view(), 1);
  if (items.empty()) return std::nullopt;
  return items.front();
}

WindowType typeOf(const Atoms& a, const std::vector<std::uint32_t>& types, bool transient) {
  for (std::uint32_t t : types) {
    if (t == a._NET_WM_WINDOW_TYPE_NORMAL) return WindowType::normal;
    if (t == a._NET_WM_WINDOW_TYPE_DIALOG) return WindowType::dialog;
    if (t == a._NET_WM_WINDOW_TYPE_UTILITY) return WindowType::utility;
    if (t == a._NET_WM_WINDOW_TYPE_TOOLBAR) return WindowType::toolbar;
    if (t == a._NET_WM_WINDOW_TYPE_MENU) return WindowType::menu;
    if (t == a._NET_WM_WINDOW_TYPE_SPLASH) return WindowType::splash;
    if (t == a._NET_WM_WINDOW_TYPE_DOCK) return WindowType::dock;
    if (t == a._NET_WM_WINDOW_TYPE_DESKTOP) return WindowType::desktop;
    if (t == a._NET_WM_WINDOW_TYPE_NOTIFICATION) return WindowType::notification;
  }
  if (!types.empty()) return WindowType::other;
  return transient ? WindowType::dialog : WindowType::normal;
}

WindowStates statesOf(const Atoms& a, const std::vector<std::uint32_t>& atoms) {
  WindowStates s;
  for (std::uint32_t t : atoms) {
    if (t == a._NET_WM_STATE_HIDDEN) s.hidden = true;
    if (t == a._NET_WM_STATE_MAXIMIZED_VERT) s.maximizedVert = true;
    if (t == a._NET_WM_STATE_MAXIMIZED_HORZ) s.maximizedHorz = true;
    if (t == a._NET_WM_STATE_FULLSCREEN) s.fullscreen = true;
    if (t == a._NET_WM_STATE_ABOVE) s.above = true;
    if (t == a._NET_WM_STATE_BELOW) s.below = true;
    if (t == a._NET_WM_STATE_SKIP_TASKBAR) s.skipTaskbar = true;
    if (t == a._NET_WM_STATE_SKIP_PAGER) s.skipPager = true;
    if (t == a._NET_WM_STATE_STICKY) s.sticky = true;
  }
  return s;
}

AllowedActions actionsOf(const Atoms& a, const std::optional<OwnedProperty>& p) {
  if (!p) return {};
  const auto atoms = decodeCardinals(p->view(), kMaxAtomListBytes / 4);
  const auto has = [&](xcb_atom_t atom) { return std::find(atoms.begin(), atoms.end(), atom) != atoms.end(); };
  return {has(a._NET_WM_ACTION_CLOSE), has(a._NET_WM_ACTION_MINIMIZE),
          has(a._NET_WM_ACTION_MAXIMIZE_HORZ) || has(a._NET_WM_ACTION_MAXIMIZE_VERT), has(a._NET_WM_ACTION_FULLSCREEN)};
}

std::string titleOf(const Atoms& a, const std::optional<OwnedProperty>& netName, const std::optional<OwnedProperty>& name) {
  if (netName && netName->format == 8 && !netName->bytes.empty()) return sanitizedUtf8(netName->bytes);
  if (!name || name->format != 8) return {};
  // ICCCM's WM_NAME is Latin-1 (STRING); some clients put UTF-8 there, and compound text is read
  // for the ASCII it mostly is.
  if (name->type == a.UTF8_STRING) return sanitizedUtf8(name->bytes);
  return latin1ToUtf8(name->bytes);
}

std::int32_t clampCoordinate(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -kMaxCoordinate, kMaxCoordinate));
}

}  // namespace

DesktopReader::DesktopReader(XConnection& connection, ModelStore& store, Callbacks callbacks,
                             std::chrono::milliseconds timeout)
    : x_(connection), store_(store), callbacks_(std::move(callbacks)) {
  if (::pipe2(wakePipe_, O_NONBLOCK | O_CLOEXEC) != 0) throw XConnectionError("cannot make the reader's wake-up pipe");
  xcb_connection_t* c = x_.raw();
  const std::uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(c, x_.root(), XCB_CW_EVENT_MASK, &rootEvents);
  if (x_.extensions().randr) xcb_randr_select_input(c, x_.root(), XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE);
  if (x_.extensions().xinput) {
    // Raw events come whatever grabs another client holds. (Button presses on the root are the
    // window manager's to select.)
    struct {
      xcb_input_event_mask_t head;
      std::uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                    XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE};
    xcb_input_xi_select_events(c, x_.root(), 1, &selection.head);
  }
  store_.edit([&](DesktopModel& m) {
    m.root = {0, 0, x_.screen().width_in_pixels, x_.screen().height_in_pixels};
    m.desktopEntries = DesktopEntryIndex::scan(DesktopEntryIndex::dataFolders());
    return 0;
  });
  fetchRoot(kRootAll);
  queryPointer();

  // The session as it is now, before anyone asks.
  const auto deadline = XConnection::Clock::now() + timeout;
  const auto settled = [&] {
    return rootInFlight_ == 0 && std::none_of(tracked_.begin(), tracked_.end(), [](const auto& t) { return t.second.pending; });
  };
  while (!settled() && !x_.hasError() && XConnection::Clock::now() < deadline) {
    xcb_flush(c);
    pollfd fd{x_.fileDescriptor(), POLLIN, 0};
    ::poll(&fd, 1, 10);
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      handleEvent(event);
      std::free(event);
    }
    processAnswers();
  }
  x_.setWakeReader([this] { wake(); });
  x_.setReaderRunning(true);
  thread_ = std::thread([this] { run(); });
}

DesktopReader::~DesktopReader() {
  stop();
  ::close(wakePipe_[0]);
  ::close(wakePipe_[1]);
}

void DesktopReader::stop() {
  stopping_ = true;
  wake();
  if (thread_.joinable()) thread_.join();
  x_.setReaderRunning(false);
  x_.setWakeReader({});
}

void DesktopReader::wake() {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(wakePipe_[1], &byte, 1);
}

void DesktopReader::post(std::function<void()> work) {
  {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(work));
  }
  wake();
}

void DesktopReader::run() {
  xcb_connection_t* c = x_.raw();
  while (!stopping_) {
    xcb_flush(c);
    pollfd fds[2] = {{x_.fileDescriptor(), POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    ::poll(fds, 2, 1000);
    char drain[64];
    while (::read(wakePipe_[0], drain, sizeof drain) > 0) {
    }
    std::vector<std::function<void()>> work;
    {
      std::lock_guard lock(postedMutex_);
      work.swap(posted_);
    }
    for (auto& w : work) w();
    // Events first, then the answers they may have queued, until the socket has nothing more.
    bool progress = true;
    while (progress) {
      progress = false;
      while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        handleEvent(event);
        std::free(event);
        progress = true;
      }
      const std::size_t before = requests_.size();
      processAnswers();
      progress = progress || requests_.size() != before;
    }
    x_.notifyDataRead();
    if (x_.hasError()) {
      if (callbacks_.connectionLost) callbacks_.connectionLost();
      return;
    }
  }
}

void DesktopReader::send(unsigned int sequence, Handler handle) { requests_.push_back({sequence, std::move(handle)}); }

void DesktopReader::processAnswers() {
  while (!requests_.empty()) {
    bool ready = false;
    XReply<xcb_generic_error_t> error;
    void* reply = x_.pollReply(requests_.front().sequence, ready, &error);
    if (!ready) return;
    Handler handle = std::move(requests_.front().handle);
    requests_.pop_front();
    handle(reply, error.get());
    std::free(reply);
  }
}

void DesktopReader::apply(std::vector<ModelChange> changes) {
  if (!changes.empty() && callbacks_.changes) callbacks_.changes(std::move(changes));
}

// --- Events ---

void DesktopReader::handleEvent(xcb_generic_event_t* event) {
  const Atoms& a = x_.atoms();
  const std::uint8_t type = event->response_type & 0x7F;
  switch (type) {
    case 0: return;  // an error of a request nobody waits for (a window gone meanwhile)
    case XCB_PROPERTY_NOTIFY: {
      const auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
      if (e->window == x_.root()) {
        if (e->atom == a._NET_CLIENT_LIST) fetchRoot(kClientList);
        else if (e->atom == a._NET_CLIENT_LIST_STACKING) fetchRoot(kStacking);
        else if (e->atom == a._NET_ACTIVE_WINDOW) fetchRoot(kActive);
        else if (e->atom == a._NET_CURRENT_DESKTOP) fetchRoot(kCurrentDesktop);
        else if (e->atom == a._NET_NUMBER_OF_DESKTOPS) fetchRoot(kDesktopCount);
        else if (e->atom == a._NET_WORKAREA) fetchRoot(kWorkArea);
        else if (e->atom == a._NET_SUPPORTING_WM_CHECK) fetchRoot(kWindowManager);
        else if (e->atom == a.RESOURCE_MANAGER) fetchRoot(kResources);
        return;
      }
      if (!tracked_.contains(e->window)) return;
      std::uint32_t aspect = 0;
      if (e->atom == a._NET_WM_NAME || e->atom == XCB_ATOM_WM_NAME) aspect = kTitle;
      else if (e->atom == XCB_ATOM_WM_CLASS) aspect = kClass;
      else if (e->atom == a._NET_WM_PID) aspect = kProcess;
      else if (e->atom == a._NET_WM_WINDOW_TYPE || e->atom == XCB_ATOM_WM_TRANSIENT_FOR) aspect = kType;
      else if (e->atom == a._NET_WM_STATE) aspect = kStates;
      else if (e->atom == a._NET_WM_ALLOWED_ACTIONS) aspect = kActions;
      else if (e->atom == a._NET_WM_DESKTOP) aspect = kDesktop;
      else if (e->atom == a._NET_WM_ICON_GEOMETRY) aspect = kIconGeometry;
      else if (e->atom == a._NET_FRAME_EXTENTS) aspect = kExtents;
      else if (e->atom == a._NET_WM_STRUT_PARTIAL || e->atom == a._NET_WM_STRUT) aspect = kStrut;
      else if (e->atom == a._NET_WM_WINDOW_OPACITY) aspect = kOpacity;
      if (aspect != 0) fetch(e->window, aspect);
      return;
    }
    case XCB_CONFIGURE_NOTIFY: {
      const auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
      if (tracked_.contains(e->window)) {
        fetch(e->window, kGeometry);
      } else if (const WindowId client = clientOfFrame(e->window)) {
        fetch(client, kGeometry);
      }
      return;
    }
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY: {
      const xcb_window_t window = type == XCB_MAP_NOTIFY ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window
                                                         : reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window;
      if (tracked_.contains(window)) {
        fetch(window, kAttributes);
      } else if (const WindowId client = clientOfFrame(window)) {
        fetch(client, kAttributes);
      }
      return;
    }
    case XCB_REPARENT_NOTIFY: {
      const auto* e = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
      if (tracked_.contains(e->window)) fetch(e->window, kFrame | kGeometry | kAttributes);
      return;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
      if (e->window == windowManagerCheck_) fetchRoot(kWindowManager);
      if (tracked_.contains(e->window)) untrack(e->window);
      return;
    }
    case XCB_GE_GENERIC:
      handleGenericEvent(event);
      return;
    default:
      if (x_.extensions().randr && type == x_.extensions().randrEventBase + XCB_RANDR_SCREEN_CHANGE_NOTIFY) {
        fetchRoot(kMonitors);
      }
      return;
  }
}

void DesktopReader::handleGenericEvent(xcb_generic_event_t* event) {
  const auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
  if (!x_.extensions().xinput || generic->extension != x_.extensions().xinputOpcode) return;
  using Input = PointerReport::Input;
  switch (generic->event_type) {
    case XCB_INPUT_RAW_MOTION: {
      const auto* e = reinterpret_cast<xcb_input_raw_motion_event_t*>(event);
      pointerInput(Input::motion, e->time);
      return;
    }
    case XCB_INPUT_MOTION:
    case XCB_INPUT_ENTER:
    case XCB_INPUT_LEAVE: {
      // The time field stands at the same place in all three.
      const auto* e = reinterpret_cast<xcb_input_motion_event_t*>(event);
      pointerInput(Input::motion, e->time);
      return;
    }
    case XCB_INPUT_RAW_BUTTON_PRESS:
    case XCB_INPUT_RAW_BUTTON_RELEASE: {
      const auto* e = reinterpret_cast<xcb_input_raw_button_press_event_t*>(event);
      const bool press = generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS;
      // Buttons 4 to 7 are the wheel's steps, which no global monitor of ours asks for.
      if (e->detail == 1) pointerInput(press ? Input::leftDown : Input::leftUp, e->time);
      else if (e->detail == 3) pointerInput(press ? Input::rightDown : Input::rightUp, e->time);
      else if (e->detail == 2 || e->detail > 7) pointerInput(press ? Input::otherDown : Input::otherUp, e->time);
      if (press && e->detail != 0 && (e->detail < 4 || e->detail > 7)) lastInputTime_ = e->time;
      return;
    }
    default:
      return;
  }
}

// --- Root window ---

void DesktopReader::fetchRoot(std::uint32_t aspects) {
  xcb_connection_t* c = x_.raw();
  const Atoms& a = x_.atoms();
  const xcb_window_t root = x_.root();
  for (std::uint32_t bit = 1; bit <= kMonitors; bit <<= 1) {
    if ((aspects & bit) == 0) continue;
    if (rootInFlight_ & bit) {
      rootStale_ |= bit;
      continue;
    }
    rootInFlight_ |= bit;
    const auto aspect = static_cast<RootAspect>(bit);
    const auto property = [&](xcb_atom_t atom, xcb_atom_t kind, std::size_t maxBytes,
                              std::function<void(const std::optional<OwnedProperty>&)> use) {
      const auto cookie = xcb_get_property(c, 0, root, atom, kind, 0, static_cast<std::uint32_t>(maxBytes / 4));
      send(cookie.sequence, [this, aspect, use = std::move(use)](void* reply, xcb_generic_error_t*) {
        use(ownedProperty(reply));
        rootAnswered(aspect);
      });
    };
    const auto cardinal = [&](xcb_atom_t atom, std::function<void(DesktopModel&, std::optional<std::uint32_t>)> set) {
      property(atom, XCB_ATOM_CARDINAL, 4, [this, set = std::move(set)](const std::optional<OwnedProperty>& p) {
        store_.edit([&](DesktopModel& m) {
          set(m, firstCardinal(p));
          return 0;
        });
      });
    };
    switch (aspect) {
      case kClientList:
        property(a._NET_CLIENT_LIST, XCB_ATOM_WINDOW, kMaxWindowListBytes, [this](const std::optional<OwnedProperty>& p) {
          clientListAnswered(p ? decodeCardinals(p->view(), kMaxWindowListBytes / 4) : std::vector<std::uint32_t>{});
        });
        break;
      case kStacking:
        property(a._NET_CLIENT_LIST_STACKING, XCB_ATOM_WINDOW, kMaxWindowListBytes,
                 [this](const std::optional<OwnedProperty>& p) {
                   auto order = p ? decodeCardinals(p->view(), kMaxWindowListBytes / 4) : std::vector<std::uint32_t>{};
                   store_.edit([&](DesktopModel& m) {
                     m.stacking = std::move(order);
                     return 0;
                   });
                 });
        break;
      case kActive:
        property(a._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, 4, [this](const std::optional<OwnedProperty>& p) {
          const WindowId active = firstCardinal(p).value_or(0);
          apply(store_.edit([&](DesktopModel& m) { return m.setActiveWindow(active); }));
        });
        break;
      case kCurrentDesktop:
        property(a._NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL, 4, [this](const std::optional<OwnedProperty>& p) {
          const std::uint32_t desktop = firstCardinal(p).value_or(0);
          apply(store_.edit([&](DesktopModel& m) { return m.setCurrentDesktop(desktop); }));
        });
        break;
      case kDesktopCount:
        cardinal(a._NET_NUMBER_OF_DESKTOPS, [](DesktopModel& m, std::optional<std::uint32_t> n) {
          m.numberOfDesktops = std::clamp<std::uint32_t>(n.value_or(1), 1, 1024);
        });
        break;
      case kWorkArea:
        property(a._NET_WORKAREA, XCB_ATOM_CARDINAL, 1024 * 16, [this](const std::optional<OwnedProperty>& p) {
          auto areas = p ? decodeWorkAreas(p->view(), 1024) : std::vector<PixelRect>{};
          store_.edit([&](DesktopModel& m) {
            m.workAreas = std::move(areas);
            return 0;
          });
        });
        break;
      case kWindowManager: {
        const auto cookie = xcb_get_property(c, 0, root, a._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW, 0, 1);
        send(cookie.sequence, [this](void* reply, xcb_generic_error_t*) { windowManagerAnswered(firstCardinal(ownedProperty(reply)).value_or(0)); });
        break;
      }
      case kResources:
        property(a.RESOURCE_MANAGER, XCB_ATOM_STRING, kMaxResourceBytes, [this](const std::optional<OwnedProperty>& p) {
          const auto dpi = p ? resourceValue(p->bytes, "Xft.dpi") : std::nullopt;
          double scale = 1.0;
          if (dpi) {
            char* end = nullptr;
            const double value = std::strtod(dpi->c_str(), &end);
            if (end != dpi->c_str() && std::isfinite(value) && value >= 48 && value <= 960) scale = value / 96.0;
          }
          store_.edit([&](DesktopModel& m) {
            if (!m.scaleFixed) m.scale = scale;
            return 0;
          });
        });
        break;
      case kMonitors: {
        const auto geometry = xcb_get_geometry(c, root);
        send(geometry.sequence, [this](void* reply, xcb_generic_error_t*) {
          const auto* r = static_cast<xcb_get_geometry_reply_t*>(reply);
          if (r != nullptr) {
            store_.edit([&](DesktopModel& m) {
              m.root = {0, 0, r->width, r->height};
              return 0;
            });
          }
          if (!x_.extensions().randr) rootAnswered(kMonitors);
        });
        if (!x_.extensions().randr) break;
        const auto monitors = xcb_randr_get_monitors(c, root, 1);
        send(monitors.sequence, [this](void* reply, xcb_generic_error_t*) {
          std::vector<Monitor> found;
          if (auto* r = static_cast<xcb_randr_get_monitors_reply_t*>(reply)) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(r); it.rem > 0 && found.size() < 64;
                 xcb_randr_monitor_info_next(&it)) {
              const xcb_randr_monitor_info_t& info = *it.data;
              if (info.width == 0 || info.height == 0) continue;
              found.push_back({info.name, {info.x, info.y, info.width, info.height}, info.primary != 0});
            }
          }
          store_.edit([&](DesktopModel& m) {
            m.monitors = std::move(found);
            return 0;
          });
          rootAnswered(kMonitors);
        });
        break;
      }
      default:
        break;
    }
  }
}

void DesktopReader::rootAnswered(RootAspect aspect) {
  rootInFlight_ &= ~aspect;
  if (rootStale_ & aspect) {
    rootStale_ &= ~aspect;
    fetchRoot(aspect);
  }
}

void DesktopReader::windowManagerAnswered(WindowId check) {
  windowManagerCheck_ = check;
  const auto report = [this](bool present, std::string name) {
    store_.edit([&](DesktopModel& m) {
      m.windowManagerPresent = present;
      m.windowManagerName = std::move(name);
      return 0;
    });
    rootAnswered(kWindowManager);
  };
  if (check == 0) {
    report(false, {});
    return;
  }
  // The check window names itself and the window manager; its destruction tells that the window
  // manager is gone.
  xcb_connection_t* c = x_.raw();
  const Atoms& a = x_.atoms();
  const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, check, XCB_CW_EVENT_MASK, &events);
  auto self = std::make_shared<WindowId>(0);
  const auto selfCookie = xcb_get_property(c, 0, check, a._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW, 0, 1);
  send(selfCookie.sequence, [self](void* reply, xcb_generic_error_t*) { *self = firstCardinal(ownedProperty(reply)).value_or(0); });
  const auto nameCookie =
      xcb_get_property(c, 0, check, a._NET_WM_NAME, a.UTF8_STRING, 0, static_cast<std::uint32_t>(kMaxTitleBytes / 4));
  send(nameCookie.sequence, [self, check, report](void* reply, xcb_generic_error_t*) {
    const auto name = ownedProperty(reply);
    report(*self == check, name ? sanitizedUtf8(name->bytes, 256) : std::string());
  });
}

void DesktopReader::clientListAnswered(const std::vector<std::uint32_t>& listed) {
  const std::set<WindowId> now(listed.begin(), listed.end());
  std::vector<WindowId> gone;
  for (const auto& [id, t] : tracked_) {
    if (!now.contains(id)) gone.push_back(id);
  }
  for (WindowId id : gone) untrack(id);
  for (WindowId id : listed) track(id);
}

// --- Client windows ---

void DesktopReader::track(WindowId id) {
  if (id == 0 || tracked_.contains(id)) return;
  Tracked& t = tracked_[id];
  t.record.id = id;
  t.record.frame = id;
  t.outstanding = kAll;
  const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(x_.raw(), id, XCB_CW_EVENT_MASK, &events);
  fetch(id, kAll);
}

void DesktopReader::untrack(WindowId id) {
  const auto it = tracked_.find(id);
  if (it == tracked_.end()) return;
  const bool pending = it->second.pending;
  std::erase_if(frames_, [&](const auto& entry) { return entry.second == id; });
  tracked_.erase(it);
  if (!pending) apply(store_.edit([&](DesktopModel& m) { return m.removeWindow(id); }));
}

WindowId DesktopReader::clientOfFrame(WindowId frame) const {
  const auto it = frames_.find(frame);
  return it == frames_.end() ? 0 : it->second;
}

void DesktopReader::fetch(WindowId id, std::uint32_t aspects) {
  auto it = tracked_.find(id);
  if (it == tracked_.end()) return;
  for (std::uint32_t bit = 1; bit <= kFrame; bit <<= 1) {
    if ((aspects & bit) == 0) continue;
    if (it->second.inFlight & bit) {
      it->second.stale |= bit;
      continue;
    }
    it->second.inFlight |= bit;
    sendAspect(id, static_cast<Aspect>(bit));
  }
}

void DesktopReader::aspectAnswered(WindowId id, Aspect aspect, const std::function<void(ClientWindow&)>& update) {
  const auto it = tracked_.find(id);
  if (it == tracked_.end()) return;  // gone meanwhile
  Tracked& t = it->second;
  t.inFlight &= ~aspect;
  if (t.pending) {
    update(t.record);
    t.outstanding &= ~aspect;
    if (t.outstanding == 0) {
      t.pending = false;
      if (t.record.frame != id) frames_[t.record.frame] = id;
      if (t.record.type == WindowType::dock) followPointerOver(id);
      apply(store_.edit([&](DesktopModel& m) { return m.addWindow(t.record); }));
    }
  } else {
    auto current = store_.read([&](const DesktopModel& m) -> std::optional<ClientWindow> {
      const ClientWindow* w = m.window(id);
      return w != nullptr ? std::optional(*w) : std::nullopt;
    });
    if (current) {
      const WindowId oldFrame = current->frame;
      update(*current);
      if (current->frame != oldFrame) {
        frames_.erase(oldFrame);
        if (current->frame != id) frames_[current->frame] = id;
      }
      apply(store_.edit([&](DesktopModel& m) { return m.updateWindow(*current); }));
    }
  }
  if (t.stale & aspect) {
    t.stale &= ~aspect;
    fetch(id, aspect);
  }
}

void DesktopReader::aspectFailed(WindowId id, Aspect aspect) {
  const auto it = tracked_.find(id);
  if (it == tracked_.end()) return;
  // A window that vanished before it was complete never joins the model; a known one leaves with
  // its DestroyNotify or the next client list.
  if (it->second.pending) {
    tracked_.erase(it);
    return;
  }
  it->second.inFlight &= ~aspect;
}

void DesktopReader::sendAspect(WindowId id, Aspect aspect) {
  xcb_connection_t* c = x_.raw();
  const Atoms& a = x_.atoms();
  using Props = std::vector<std::optional<OwnedProperty>>;
  // Asks for the properties together; `use` runs once all are answered.
  const auto properties = [&](std::vector<std::pair<xcb_atom_t, std::size_t>> wanted,
                              std::function<void(ClientWindow&, const Props&)> use) {
    auto got = std::make_shared<Props>(wanted.size());
    auto left = std::make_shared<std::size_t>(wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      const auto cookie = xcb_get_property(c, 0, id, wanted[i].first, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                           static_cast<std::uint32_t>(wanted[i].second / 4));
      send(cookie.sequence, [this, id, aspect, i, got, left, use](void* reply, xcb_generic_error_t* error) {
        if (isBadWindow(error)) {
          aspectFailed(id, aspect);
          return;
        }
        (*got)[i] = ownedProperty(reply);
        if (--*left == 0) aspectAnswered(id, aspect, [&](ClientWindow& w) { use(w, *got); });
      });
    }
  };
  switch (aspect) {
    case kTitle:
      properties({{a._NET_WM_NAME, kMaxTitleBytes}, {XCB_ATOM_WM_NAME, kMaxTitleBytes}},
                 [&a](ClientWindow& w, const Props& p) { w.title = titleOf(a, p[0], p[1]); });
      return;
    case kClass:
      properties({{XCB_ATOM_WM_CLASS, kMaxClassBytes}}, [](ClientWindow& w, const Props& p) {
        w.wmClass = p[0] ? decodeWmClass(p[0]->view()).value_or(WmClass{}) : WmClass{};
      });
      return;
    case kProcess: {
      // The server knows which process a local client is; a window's own _NET_WM_PID may name any.
      auto serverPid = std::make_shared<Pid>(0);
      if (x_.extensions().res) {
        xcb_res_client_id_spec_t spec{id, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        const auto cookie = xcb_res_query_client_ids(c, 1, &spec);
        send(cookie.sequence, [serverPid](void* reply, xcb_generic_error_t*) {
          auto* r = static_cast<xcb_res_query_client_ids_reply_t*>(reply);
          if (r == nullptr) return;
          for (auto it = xcb_res_query_client_ids_ids_iterator(r); it.rem > 0; xcb_res_client_id_value_next(&it)) {
            if (it.data->spec.mask != XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID || it.data->length < 4) continue;
            const std::uint32_t pid = *xcb_res_client_id_value_value(it.data);
            if (pid > 0 && pid < static_cast<std::uint32_t>(kFirstSyntheticPid)) *serverPid = static_cast<Pid>(pid);
          }
        });
      }
      properties({{a._NET_WM_PID, 4}}, [serverPid](ClientWindow& w, const Props& p) {
        const std::uint32_t claimed = firstCardinal(p[0]).value_or(0);
        const bool plausible = claimed > 0 && claimed < static_cast<std::uint32_t>(kFirstSyntheticPid);
        w.pid = *serverPid != 0 ? *serverPid : plausible ? static_cast<Pid>(claimed) : 0;
      });
      return;
    }
    case kType:
      properties({{a._NET_WM_WINDOW_TYPE, kMaxAtomListBytes}, {XCB_ATOM_WM_TRANSIENT_FOR, 4}},
                 [&a](ClientWindow& w, const Props& p) {
                   w.transient = firstCardinal(p[1]).value_or(0) != 0;
                   const auto types = p[0] ? decodeCardinals(p[0]->view(), kMaxAtomListBytes / 4) : std::vector<std::uint32_t>{};
                   w.type = typeOf(a, types, w.transient);
                 });
      return;
    case kStates:
      properties({{a._NET_WM_STATE, kMaxAtomListBytes}}, [&a](ClientWindow& w, const Props& p) {
        w.states = statesOf(a, p[0] ? decodeCardinals(p[0]->view(), kMaxAtomListBytes / 4) : std::vector<std::uint32_t>{});
      });
      return;
    case kActions:
      properties({{a._NET_WM_ALLOWED_ACTIONS, kMaxAtomListBytes}},
                 [&a](ClientWindow& w, const Props& p) { w.actions = actionsOf(a, p[0]); });
      return;
    case kDesktop:
      properties({{a._NET_WM_DESKTOP, 4}}, [](ClientWindow& w, const Props& p) { w.desktop = firstCardinal(p[0]).value_or(0); });
      return;
    case kIconGeometry:
      properties({{a._NET_WM_ICON_GEOMETRY, 16}}, [](ClientWindow& w, const Props& p) {
        w.iconGeometry = p[0] ? decodeIconGeometry(p[0]->view()) : std::nullopt;
      });
      return;
    case kExtents:
      properties({{a._NET_FRAME_EXTENTS, 16}}, [](ClientWindow& w, const Props& p) {
        w.extents = p[0] ? decodeFrameExtents(p[0]->view()).value_or(FrameExtents{}) : FrameExtents{};
      });
      return;
    case kStrut: {
      const std::int32_t width = x_.screen().width_in_pixels;
      const std::int32_t height = x_.screen().height_in_pixels;
      properties({{a._NET_WM_STRUT_PARTIAL, 48}, {a._NET_WM_STRUT, 16}}, [width, height](ClientWindow& w, const Props& p) {
        w.strut = std::nullopt;
        for (const auto& one : p) {
          if (!w.strut && one) w.strut = decodeStrut(one->view(), width, height);
        }
      });
      return;
    }
    case kOpacity:
      properties({{a._NET_WM_WINDOW_OPACITY, 4}},
                 [](ClientWindow& w, const Props& p) { w.opacity = firstCardinal(p[0]).value_or(0xFFFFFFFF); });
      return;
    case kGeometry: {
      auto size = std::make_shared<std::optional<std::pair<std::int32_t, std::int32_t>>>();
      const auto geometry = xcb_get_geometry(c, id);
      send(geometry.sequence, [size](void* reply, xcb_generic_error_t* error) {
        if (isBadWindow(error)) return;  // the translation's answer reports it
        if (auto* r = static_cast<xcb_get_geometry_reply_t*>(reply)) *size = std::pair{r->width, r->height};
      });
      const auto origin = xcb_translate_coordinates(c, id, x_.root(), 0, 0);
      send(origin.sequence, [this, id, size](void* reply, xcb_generic_error_t* error) {
        auto* r = static_cast<xcb_translate_coordinates_reply_t*>(reply);
        if (isBadWindow(error) || r == nullptr || !*size) {
          aspectFailed(id, kGeometry);
          return;
        }
        const PixelRect client{clampCoordinate(r->dst_x), clampCoordinate(r->dst_y), (*size)->first, (*size)->second};
        aspectAnswered(id, kGeometry, [&](ClientWindow& w) { w.client = client; });
      });
      return;
    }
    case kAttributes: {
      const auto cookie = xcb_get_window_attributes(c, id);
      send(cookie.sequence, [this, id](void* reply, xcb_generic_error_t* error) {
        auto* r = static_cast<xcb_get_window_attributes_reply_t*>(reply);
        if (isBadWindow(error) || r == nullptr) {
          aspectFailed(id, kAttributes);
          return;
        }
        const bool viewable = r->map_state == XCB_MAP_STATE_VIEWABLE;
        aspectAnswered(id, kAttributes, [&](ClientWindow& w) { w.viewable = viewable; });
      });
      return;
    }
    case kFrame:
      fetchFrameOf(id, id);
      return;
    default:
      return;
  }
}

void DesktopReader::fetchFrameOf(WindowId id, WindowId from) {
  const auto cookie = xcb_query_tree(x_.raw(), from);
  send(cookie.sequence, [this, id, from](void* reply, xcb_generic_error_t* error) {
    auto* r = static_cast<xcb_query_tree_reply_t*>(reply);
    if (isBadWindow(error) || r == nullptr) {
      aspectFailed(id, kFrame);
      return;
    }
    if (r->parent == r->root || r->parent == XCB_WINDOW_NONE) {
      aspectAnswered(id, kFrame, [from](ClientWindow& w) { w.frame = from; });
    } else if (tracked_.contains(id)) {
      fetchFrameOf(id, r->parent);
    }
  });
}

// --- Pointer ---

void DesktopReader::followPointerOver(WindowId dock) {
  // Input synthesized with XTest (tests, remote-control tools) moves the pointer without raw motion,
  // so the pointer's own motion over a dock, and its leaving it, are followed as well: the Dock's
  // hover works whoever moves the pointer. A dock takes motion for itself, so it is selected on the
  // dock's window, where every client that asks gets it.
  if (!x_.extensions().xinput) return;
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t mask;
  } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
              XCB_INPUT_XI_EVENT_MASK_MOTION | XCB_INPUT_XI_EVENT_MASK_ENTER | XCB_INPUT_XI_EVENT_MASK_LEAVE};
  xcb_input_xi_select_events(x_.raw(), dock, 1, &selection.head);
}

void DesktopReader::pointerInput(PointerReport::Input input, std::uint32_t time) {
  // Motion reported while a position is being asked for is folded into that report.
  if (input != PointerReport::Input::motion || pointerInputs_.empty() ||
      pointerInputs_.back() != PointerReport::Input::motion) {
    pointerInputs_.push_back(input);
  }
  lastMotionTime_ = time;
  if (!pointerQueryInFlight_) queryPointer();
}

void DesktopReader::queryPointer() {
  pointerQueryInFlight_ = true;
  const auto cookie = xcb_query_pointer(x_.raw(), x_.root());
  send(cookie.sequence, [this](void* reply, xcb_generic_error_t*) {
    pointerQueryInFlight_ = false;
    auto* r = static_cast<xcb_query_pointer_reply_t*>(reply);
    PointerReport report;
    report.inputs.swap(pointerInputs_);
    if (r != nullptr) {
      report.rootX = r->root_x;
      report.rootY = r->root_y;
      report.modifierMask = r->mask;
      report.topLevelUnderPointer = r->child;
    }
    report.time = lastMotionTime_;
    if (callbacks_.pointer) callbacks_.pointer(report);
    if (!pointerInputs_.empty()) queryPointer();
  });
}

}  // namespace lumora::platform::x11
