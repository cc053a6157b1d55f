/*
 * Answers the workspace and own-application questions for an X session from the session's desktop
 * model, read through the store's read callback. Process ids are taken from the model first and
 * turned into application objects through the session afterwards. What the process itself draws or
 * activates goes to the toolkit callbacks given at construction; a missing callback gives null, a
 * light appearance or nothing.
 */
#include "platform/x11/x11_workspace.h"

#include <unistd.h>

#include "platform/x11/x11_session.h"

namespace lumora::platform::x11 {

std::vector<RunningApplicationPtr> X11Workspace::runningApplications() {
  // The pids are copied out of the model so session_->application() runs after the read callback
  // returns.
  const auto pids = session_->store().read([](const DesktopModel& m) { return m.applications.inLaunchOrder(); });
  std::vector<RunningApplicationPtr> result;
  result.reserve(pids.size());
  for (Pid pid : pids) result.push_back(session_->application(pid));
  return result;
}

RunningApplicationPtr X11Workspace::frontmostApplication() {
  const auto active = session_->store().read([](const DesktopModel& m) { return m.activeApplication(); });
  return active ? session_->application(*active) : nullptr;
}

RunningApplicationPtr X11Workspace::runningApplication(Pid pid) {
  // Only a pid the registry holds yields an application; an unknown pid gives null without asking
  // the session.
  const bool known = session_->store().read([&](const DesktopModel& m) { return m.applications.find(pid) != nullptr; });
  return known ? session_->application(pid) : nullptr;
}

std::optional<std::string> X11Workspace::bundleIdentifierAtURL(const std::string& url) {
  return session_->store().read([&](const DesktopModel& m) -> std::optional<std::string> {
    // The first application whose url matches wins; with several matches the order of all()
    // decides.
    for (const auto& [pid, app] : m.applications.all()) {
      if (app.url == url) return app.bundleID;
    }
    return std::nullopt;
  });
}

// An empty URL or an absent opener fails without calling anything; otherwise the opener's own
// answer is returned.
bool X11Workspace::openURL(const std::string& url) { return !url.empty() && openURL_ && openURL_(url); }

NotificationCenter& X11Workspace::notificationCenter() { return session_->workspaceCenter(); }

Pid X11OwnApplication::processIdentifier() { return static_cast<Pid>(::getpid()); }

void X11OwnApplication::setActivationPolicy(ActivationPolicy policy) { session_->setOwnActivationPolicy(policy); }

ActivationPolicy X11OwnApplication::activationPolicy() { return session_->ownActivationPolicy(); }

bool X11OwnApplication::isActive() {
  // The active window is one of this process's own.
  return session_->store().read([](const DesktopModel& m) {
    const ClientWindow* w = m.window(m.activeWindow);
    return w != nullptr && w->pid == static_cast<Pid>(::getpid());
  });
}

void X11OwnApplication::activateIgnoringOtherApps() {
  if (toolkit_.activate) toolkit_.activate();
}

std::shared_ptr<StatusItem> X11OwnApplication::addStatusItem() {
  return toolkit_.makeStatusItem ? toolkit_.makeStatusItem() : nullptr;
}

void X11OwnApplication::removeStatusItem(const std::shared_ptr<StatusItem>& item) {
  if (toolkit_.removeStatusItem) toolkit_.removeStatusItem(item);
}

Appearance X11OwnApplication::effectiveAppearance() {
  return toolkit_.appearance ? toolkit_.appearance() : Appearance::light;
}

// Style mask, backing and defer are ignored; only the content rect reaches the toolkit.
std::unique_ptr<TopmostWindow> X11OwnApplication::makeTopmostWindow(const Rect& contentRect, std::uint64_t, BackingStore,
                                                                     bool) {
  return toolkit_.makeTopmostWindow ? toolkit_.makeTopmostWindow(contentRect) : nullptr;
}

}  // namespace lumora::platform::x11
