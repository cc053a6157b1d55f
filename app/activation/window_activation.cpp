/*
 * Brings a clicked card's window forward. activateWindow hands a window with an engine record to
 * the engine's bring-to-front in a main-thread task. It turns to activateFallback when that throws
 * or when no record exists. The fallback picks one path from the card's flags: un-minimize by
 * title, an accessibility raise on the current Spaces, or the remote-token element plus the window
 * server's front-process call on another Space. Each path ends in the application's activation.
 * Every accessibility call fetches the current platform anew through access().
 */
#include "app/activation/window_activation.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/activation/ax_brute_force_service.h"
#include "app/dock/dock_monitor.h"
#include "engine/actions/window_actions.h"
#include "platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/spawn.h"
#include "runtime/task.h"

namespace lumora::app {
namespace {

namespace ax = platform::ax;
using platform::Element;

platform::Accessibility& access() { return platform::current().accessibility(); }

// The operation name goes into the message so the throw tells which entry point got no
// application.
platform::Pid pidOf(const platform::RunningApplicationPtr& app, const char* operation) {
  if (!app) throw std::invalid_argument(std::string(operation) + " needs an application, got none");
  return app->processIdentifier();
}

// The application's "AXWindows" elements; none when the list cannot be read.
std::vector<Element> accessibilityWindows(const Element& application) {
  std::vector<Element> elements;
  const auto windows = access().copyAttributeValue(application, ax::kWindows);
  // A failed read or a non-array value yields an empty list, and entries that are not elements are
  // dropped.
  const platform::Array* list = windows.ok() ? windows.value.array() : nullptr;
  if (list == nullptr) return elements;
  for (const platform::Value& entry : *list) {
    if (const Element* element = entry.element()) elements.push_back(*element);
  }
  return elements;
}

// "AXTitle" as text; empty when missing or not text.
std::string titleOf(const Element& element) {
  const auto title = access().copyAttributeValue(element, ax::kTitle);
  const std::string* text = title.ok() ? title.value.string() : nullptr;
  return text != nullptr ? *text : std::string();
}

bool hasWindowNumber(const Element& element, platform::WindowNumber id) {
  const auto number = access().getWindow(element);
  // A missing window call, a failed read and a different number all count as no match.
  return number && number->ok() && number->value == id;
}

// An element without a title of its own may stand for any window of that frame.
bool looksLike(const Element& element, const WindowInfo& window) {
  const auto frame = DockMonitor::frameOfElement(element);
  // The frame is checked first, so even an untitled element must sit within kFrameTolerance; for
  // example, 3.9 points off matches and 4 does not.
  if (!frame || !platform::isNear(*frame, window.frame, kFrameTolerance)) return false;
  const std::string title = titleOf(element);
  return title.empty() || title == window.title;
}

// Holds copies only: the panel and its cards may be gone by the time the engine answers.
runtime::Task<void> bringToFrontOrFallBack(WindowInfo window, platform::RunningApplicationPtr app,
                                           SkyLightLoader loader) {
  // activateWindow takes this path only when the record is present, so dereferencing it here is
  // the task's precondition.
  vitrail::CapturedWindow captured = *window.capturedWindow;
  try {
    co_await vitrail::actions::bringToFront(captured);
    co_return;
  } catch (const std::exception&) {
    // The engine could not finish; the fallback takes over.
  }
  // Reached only after bringToFront threw; it runs inside the task on the main thread.
  activateFallback(window, app, loader);
}

}  // namespace

void activateWindow(const WindowInfo& window, platform::RunningApplicationPtr app, const SkyLightLoader& loader) {
  // Checking app before either path makes a null application throw during the call rather than
  // inside the spawned task.
  pidOf(app, "activateWindow");
  if (!window.capturedWindow) {
    activateFallback(window, app, loader);
    return;
  }
  // The task is not awaited; window, app and loader are passed by value, so it keeps its own
  // copies after the caller returns.
  runtime::spawn(runtime::current().main(), bringToFrontOrFallBack(window, std::move(app), loader));
}

void activateFallback(const WindowInfo& window, const platform::RunningApplicationPtr& app,
                      const SkyLightLoader& loader) {
  const platform::Pid pid = pidOf(app, "activateFallback");
  // Minimized is checked first, so a minimized window on another Space is restored by title rather
  // than searched for by element id.
  if (window.isMinimized) {
    restoreMinimizedFallback(window, app);
  } else if (!window.isOnAnotherSpace) {
    raiseViaAccessibility(window, pid);
    app->activate(0);
    // activate may put the application's own main window forward; the delayed raise, with window
    // and pid captured by value, puts the chosen window back.
    runtime::current().main().postAfter(kRaiseAgainDelay, [window, pid] { raiseViaAccessibility(window, pid); });
  } else if (!focusOnOtherSpace(window, pid, loader)) {
    raiseViaAccessibility(window, pid);
    app->activate(0);
  }
}

void restoreMinimizedFallback(const WindowInfo& window, const platform::RunningApplicationPtr& app) {
  const platform::Pid pid = pidOf(app, "restoreMinimizedFallback");
  for (const Element& element : accessibilityWindows(access().createApplication(pid))) {
    const auto minimized = access().copyAttributeValue(element, ax::kMinimized);
    // Only elements that read as minimized true count; a failed read or a non-boolean value is
    // skipped.
    if (!minimized.ok() || !minimized.value.boolean().value_or(false)) continue;
    if (!titlesMatch(element, window.title)) continue;
    access().setAttributeValue(element, ax::kMinimized, false);
    runtime::current().main().postAfter(kAfterRestoreDelay, [app, element] {
      app->activate(0);
      access().setAttributeValue(element, ax::kMain, true);
      access().performAction(element, ax::kActionRaise);
    });
    // Only the first matching minimized window is restored.
    return;
  }
  // With no minimized window whose title matches, the application is activated alone.
  app->activate(0);
}

bool titlesMatch(const Element& element, const std::string& title) {
  const std::string own = titleOf(element);
  // Either side being empty counts as a match, so a card with an empty title restores the first
  // minimized window in list order.
  return own.empty() || title.empty() || own == title;
}

void raiseViaAccessibility(const WindowInfo& window, platform::Pid pid) {
  const Element application = access().createApplication(pid);
  const std::optional<Element> element = findAccessibilityWindow(accessibilityWindows(application), window);
  if (!element) return;
  access().setAttributeValue(*element, ax::kMain, true);
  access().performAction(*element, ax::kActionRaise);
  // The focused-window setting goes on the application element, after the element has been made
  // main and raised.
  access().setAttributeValue(application, ax::kFocusedWindow, *element);
}

std::optional<Element> findAccessibilityWindow(const std::vector<Element>& elements, const WindowInfo& window) {
  auto found = std::find_if(elements.begin(), elements.end(),
                            [&](const Element& element) { return hasWindowNumber(element, window.id); });
  // The frame-and-title search runs only when no element reports the number, which includes the
  // case where the window call is unavailable.
  if (found == elements.end()) {
    found = std::find_if(elements.begin(), elements.end(),
                         [&](const Element& element) { return looksLike(element, window); });
  }
  return found == elements.end() ? std::nullopt : std::optional(*found);
}

bool focusOnOtherSpace(const WindowInfo& window, platform::Pid pid, const SkyLightLoader& loader) {
  const std::optional<Element> element = AXBruteForceService::elementForWindow(window.id, pid, loader);
  if (!element) return false;
  access().setAttributeValue(*element, ax::kMain, true);
  access().performAction(*element, ax::kActionRaise);
  const auto psn = platform::current().privateWindowServer().getProcessForPID(pid);
  // The element has already been raised when this returns false, and activateFallback then raises
  // again through the window list and activates the application.
  if (!psn || !loader.slpsSetFrontProcess) return false;
  // Only a zero status counts as success.
  return loader.slpsSetFrontProcess(*psn, window.id, platform::kFrontProcessWithWindowOptions) == 0;
}

}  // namespace lumora::app
