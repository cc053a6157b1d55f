/*
 * Answers window-server queries, their private counterparts and shareable-content requests from
 * the session's desktop model. Almost every answer is built inside one store read; activation and
 * capture go back through X11Session. Each window-manager desktop becomes a Space with id desktop
 * + 1, and one managed display holds all of them. The Composite extension gates titles in the
 * window list, window images and shareable content; without it those give no title, no image or an
 * error. The Space-editing calls give no value.
 */
#include "platform/x11/x11_window_server.h"

#include <algorithm>

#include "platform/window_list.h"
#include "platform/x11/window_levels.h"
#include "platform/x11/x11_session.h"
#include "runtime/runtime.h"

namespace lumora::platform::x11 {
namespace {

// Returned as the main connection; the ConnectionID arguments of the calls below are ignored.
constexpr ConnectionID kConnection = 1;
// These are the statuses the private calls return, where 0 means success.
constexpr std::int32_t kCGErrorFailure = 1000;
constexpr std::int32_t kCGErrorIllegalArgument = 1001;
constexpr std::int32_t kProcessNotFound = -600;
// This is the only window property key that copyWindowProperty answers.
constexpr const char* kWindowTitleProperty = "kCGSWindowTitle";

// Desktop 0 becomes Space 1 and desktop 3 becomes Space 4, so no Space has id 0.
SpaceID spaceOfDesktop(std::uint32_t desktop) { return static_cast<SpaceID>(desktop) + 1; }

// The Spaces a window is on: its desktop's, or every desktop's for a window on all of them.
std::vector<SpaceID> spacesOf(const DesktopModel& m, const ClientWindow& w) {
  // With 4 desktops, a sticky window lies on Spaces {1, 2, 3, 4}; with 0 desktops it lies on none.
  if (w.desktop == kAllDesktops || w.states.sticky) {
    std::vector<SpaceID> all;
    for (std::uint32_t d = 0; d < m.numberOfDesktops; ++d) all.push_back(spaceOfDesktop(d));
    return all;
  }
  return {spaceOfDesktop(w.desktop)};
}

bool hasComposite(X11Session& session) { return session.connection().extensions().composite; }

std::string ownerBundleID(const DesktopModel& m, const std::optional<DockLayout>& dock, Pid pid) {
  // The dock's application reports a fixed bundle id, and an unknown pid reports an empty string.
  if (dock && dock->application == pid) return "com.apple.dock";
  const Application* app = m.applications.find(pid);
  return app != nullptr ? app->bundleID : std::string();
}

std::optional<Pid> pidOf(const DesktopModel& m, const ProcessSerialNumber& psn) {
  // This accepts only what getProcessForPID builds: a high part of 0, with a low part that is a
  // known pid.
  const auto pid = static_cast<Pid>(psn.lowLongOfPSN);
  if (psn.highLongOfPSN != 0 || m.applications.find(pid) == nullptr) return std::nullopt;
  return pid;
}

}  // namespace

// --- Window server ---

std::optional<Array> X11WindowServer::copyWindowInfo(std::uint32_t options, WindowNumber relativeToWindow) {
  // Without Composite, every row is listed without a title.
  const bool titles = hasComposite(*session_);
  return session_->store().read([&](const DesktopModel& m) {
    const auto windows = m.frontToBack();
    std::vector<WindowListEntry> entries;
    entries.reserve(windows.size());
    // entries is parallel to windows, so the indices that selectWindowList returns select into
    // both.
    for (const ClientWindow* w : windows) entries.push_back({w->id, m.isOnScreen(*w), windowLayer(*w)});
    const CoordinateSpace space = m.coordinates();
    Array rows;
    for (std::size_t i : selectWindowList(entries, options, relativeToWindow)) {
      const ClientWindow& w = *windows[i];
      const Pid pid = m.applications.pidOfWindow(w.id);
      const Application* app = m.applications.find(pid);
      WindowListRow row{w.id,
                        pid,
                        app != nullptr ? app->name : std::string(),
                        entries[i].layer,
                        static_cast<double>(w.opacity) / 0xFFFFFFFFu,
                        space.toPoints(w.frameRect()),
                        titles ? std::optional(w.title) : std::nullopt,
                        entries[i].isOnScreen};
      rows.emplace_back(windowListRow(row));
    }
    return rows;
  });
}

std::int32_t X11WindowServer::windowLevelForKey(WindowLevelKey key) { return standardWindowLevel(key); }

std::optional<std::vector<DisplayID>> X11WindowServer::displaysWithRect(const Rect& rect, std::uint32_t maxDisplays) {
  return session_->store().read([&](const DesktopModel& m) {
    const CoordinateSpace space = m.coordinates();
    std::vector<DisplayID> ids;
    if (m.monitors.empty()) {
      // Without a monitor list, the root window counts as display 1, and it is reported only when
      // maxDisplays allows one.
      if (maxDisplays > 0 && space.toPoints(m.root).intersects(rect)) ids.push_back(1);
      return ids;
    }
    for (const Monitor& monitor : m.monitors) {
      // Matching displays are added in monitor-list order until maxDisplays is reached.
      if (ids.size() < maxDisplays && space.toPoints(monitor.rect).intersects(rect)) ids.push_back(monitor.id);
    }
    return ids;
  });
}

DisplayID X11WindowServer::mainDisplayID() {
  return session_->store().read([](const DesktopModel& m) -> DisplayID {
    for (const Monitor& monitor : m.monitors) {
      if (monitor.primary) return monitor.id;
    }
    // With no primary monitor, the first one is used; with no monitors, display 1 is used, as in
    // displaysWithRect.
    return m.monitors.empty() ? 1 : m.monitors.front().id;
  });
}

Image X11WindowServer::createWindowImage(const Rect&, std::uint32_t, WindowNumber window, std::uint32_t) {
  // The bounds and options are ignored, and window 0 (a screen rectangle) gives null.
  if (window == 0 || !hasComposite(*session_)) return nullptr;
  return session_->captureWindow(window);
}

bool X11WindowServer::preflightScreenCaptureAccess() { return hasComposite(*session_); }

bool X11WindowServer::createDisplayStream(DisplayID, std::size_t, std::size_t) { return true; }

// --- Private window server ---

ConnectionID X11PrivateWindowServer::mainConnectionID() { return kConnection; }

bool X11PrivateWindowServer::hasSkyLightSymbol(const std::string& symbol) {
  // Exactly these three names are reported as present; every other name is reported absent.
  return symbol == "_SLPSSetFrontProcessWithOptions" || symbol == "SLPSPostEventRecordTo" ||
         symbol == "_AXUIElementCreateWithRemoteToken";
}

std::optional<Array> X11PrivateWindowServer::copyManagedDisplaySpaces(ConnectionID) {
  // The desktops span every monitor: one managed display holds them all.
  return session_->store().read([](const DesktopModel& m) {
    Array spaces;
    // One Space entry is made per desktop, in desktop order.
    for (std::uint32_t d = 0; d < m.numberOfDesktops; ++d) spaces.emplace_back(Dictionary{{"id64", Value(spaceOfDesktop(d))}});
    return Array{Value(Dictionary{
        {"Display Identifier", Value("Main")},
        {"Current Space", Value(Dictionary{{"id64", Value(spaceOfDesktop(m.currentDesktop))}})},
        {"Spaces", Value(std::move(spaces))},
    })};
  });
}

std::optional<std::vector<WindowNumber>> X11PrivateWindowServer::copyWindowsWithOptionsAndTags(
    ConnectionID, std::uint32_t, const std::vector<SpaceID>& spaces, std::uint32_t, std::uint64_t, std::uint64_t) {
  return session_->store().read([&](const DesktopModel& m) {
    std::vector<WindowNumber> result;
    for (const ClientWindow* w : m.frontToBack()) {
      const auto own = spacesOf(m, *w);
      // A window is included when any of its Spaces is requested, so a sticky window matches every
      // desktop. The front-to-back order is kept, and the owner, options and tags are ignored.
      if (std::any_of(own.begin(), own.end(),
                      [&](SpaceID id) { return std::find(spaces.begin(), spaces.end(), id) != spaces.end(); })) {
        result.push_back(w->id);
      }
    }
    return result;
  });
}

std::optional<std::vector<SpaceID>> X11PrivateWindowServer::copySpacesForWindows(ConnectionID, std::uint32_t,
                                                                                const std::vector<WindowNumber>& windows) {
  return session_->store().read([&](const DesktopModel& m) {
    std::vector<SpaceID> result;
    for (WindowNumber n : windows) {
      const ClientWindow* w = m.window(n);
      // Unknown windows are skipped instead of failing the call.
      if (w == nullptr) continue;
      for (SpaceID id : spacesOf(m, *w)) {
        // Duplicates are dropped in first-seen order. A window on desktop 1 followed by a sticky
        // window with 3 desktops gives [2, 1, 3].
        if (std::find(result.begin(), result.end(), id) == result.end()) result.push_back(id);
      }
    }
    return result;
  });
}

std::optional<std::pair<std::int32_t, Value>> X11PrivateWindowServer::copyWindowProperty(ConnectionID, WindowNumber window,
                                                                                        const std::string& key) {
  return session_->store().read([&](const DesktopModel& m) -> std::pair<std::int32_t, Value> {
    const ClientWindow* w = m.window(window);
    if (w == nullptr) return {kCGErrorIllegalArgument, Value()};
    // Any other key fails, and the title is given whether or not Composite is present.
    if (key != kWindowTitleProperty) return {kCGErrorFailure, Value()};
    return {0, Value(w->title)};
  });
}

std::optional<std::pair<std::int32_t, std::int32_t>> X11PrivateWindowServer::getWindowLevel(ConnectionID,
                                                                                           WindowNumber window) {
  return session_->store().read([&](const DesktopModel& m) -> std::pair<std::int32_t, std::int32_t> {
    const ClientWindow* w = m.window(window);
    return w == nullptr ? std::pair{kCGErrorIllegalArgument, 0} : std::pair{0, windowLevel(*w)};
  });
}

std::optional<Array> X11PrivateWindowServer::hwCaptureWindowList(ConnectionID, const std::vector<WindowNumber>& windows,
                                                                 std::uint32_t count, std::uint32_t) {
  // Windows that cannot be captured are left out of the list; without Composite nothing is.
  Array images;
  if (!hasComposite(*session_)) return images;
  // At most count windows are taken from the front of the list, so a count of 0 gives an empty
  // list.
  const std::size_t n = std::min<std::size_t>(count, windows.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (Image image = session_->captureWindow(windows[i])) images.emplace_back(std::move(image));
  }
  return images;
}

std::optional<ProcessSerialNumber> X11PrivateWindowServer::getProcessForPID(Pid pid) {
  const bool known = session_->store().read([&](const DesktopModel& m) { return m.applications.find(pid) != nullptr; });
  if (!known) return std::nullopt;
  // The pid goes in the low part with a high part of 0, which pidOf reverses.
  return ProcessSerialNumber{0, static_cast<std::uint32_t>(pid)};
}

std::int32_t X11PrivateWindowServer::bringForward(const ProcessSerialNumber& psn, WindowNumber window) {
  const auto target = session_->store().read([&](const DesktopModel& m) -> std::optional<std::pair<Pid, bool>> {
    const auto pid = pidOf(m, psn);
    if (!pid) return std::nullopt;
    // A window of 0, or one owned by another process, leads to activating the application instead.
    return std::pair{*pid, window != 0 && m.applications.pidOfWindow(window) == *pid};
  });
  if (!target) return kProcessNotFound;
  if (target->second) {
    session_->activateWindow(window);
  } else {
    // Only the application's main window is brought forward, not all of its windows.
    session_->activateApplication(target->first, false);
  }
  return 0;
}

std::optional<std::int32_t> X11PrivateWindowServer::setFrontProcessWithOptions(const ProcessSerialNumber& psn,
                                                                              WindowNumber window, std::uint32_t) {
  // The options are ignored.
  return bringForward(psn, window);
}

std::optional<std::int32_t> X11PrivateWindowServer::postEventRecordTo(const ProcessSerialNumber& psn,
                                                                     const std::array<std::uint8_t, 248>& record) {
  const auto fields = parseEventRecord(record);
  // A record that cannot be parsed gives the illegal-argument status.
  if (!fields) return kCGErrorIllegalArgument;
  // The second record of a pair makes the window key; the first asks nothing of X.
  if (fields->sequence != 2) {
    // The first record only checks that the process is known.
    const bool known = session_->store().read([&](const DesktopModel& m) { return pidOf(m, psn).has_value(); });
    return known ? 0 : kProcessNotFound;
  }
  return bringForward(psn, fields->window);
}

std::optional<SpaceID> X11PrivateWindowServer::spaceCreate(ConnectionID, std::int32_t, std::uint64_t) {
  // There is no Space creation on X here, so no value is given.
  return std::nullopt;
}
std::optional<std::int32_t> X11PrivateWindowServer::spaceSetAbsoluteLevel(ConnectionID, SpaceID, std::int32_t) {
  return std::nullopt;
}
std::optional<std::int32_t> X11PrivateWindowServer::showSpaces(ConnectionID, const std::vector<SpaceID>&) {
  return std::nullopt;
}
std::optional<std::int32_t> X11PrivateWindowServer::spaceAddWindowsAndRemoveFromSpaces(
    ConnectionID, SpaceID, const std::vector<WindowNumber>&, std::uint32_t) {
  return std::nullopt;
}

// --- Shareable content ---

void X11ScreenCapture::getShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly, Completion completion) {
  std::optional<ShareableContent> content;
  std::optional<std::string> error;
  // Composite is checked before the connection, so a server without it reports that error even
  // after the connection is lost.
  if (!hasComposite(*session_)) {
    error = "The X server has no Composite extension, so windows cannot be captured.";
  } else if (!session_->isConnected()) {
    error = "The connection to the X server is lost.";
  } else {
    // The dock layout is read before the model read, then used inside it for owner bundle ids.
    const auto dock = session_->store().dock();
    content = session_->store().read([&](const DesktopModel& m) {
      ShareableContent found;
      const CoordinateSpace space = m.coordinates();
      for (const ClientWindow* w : m.frontToBack()) {
        const bool onScreen = m.isOnScreen(*w);
        const std::int32_t layer = windowLayer(*w);
        // Desktop windows are those with a negative layer.
        if ((onScreenWindowsOnly && !onScreen) || (excludingDesktopWindows && layer < 0)) continue;
        const Pid pid = m.applications.pidOfWindow(w->id);
        const Application* app = m.applications.find(pid);
        found.windows.push_back(ShareableWindow{
            w->id, space.toPoints(w->frameRect()), w->title,
            ShareableApplication{pid, ownerBundleID(m, dock, pid), app != nullptr ? app->name : std::string()}, layer,
            onScreen});
      }
      return found;
    });
  }
  // The completion always runs later on the runtime pool, even on error, and then content is empty
  // and error is set.
  runtime::current().pool().post([completion = std::move(completion), content = std::move(content),
                                  error = std::move(error)] { completion(content, error); });
}

}  // namespace lumora::platform::x11
