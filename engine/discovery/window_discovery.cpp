/*
 * Finds an application's windows as records by running two halves in order: a screen-capture half,
 * tried only when capture is possible, then an accessibility half that skips every window the
 * first half returned. Each half first lists its candidates, then builds records concurrently, up
 * to kConcurrentBuilds at a time. Every build runs on the discovery queue, and the whole set is
 * cut off by kBuildTimeLimit. discoverNew first compares the window server's list with the
 * repository's cache and skips both halves when no number is new; otherwise it runs them with the
 * cached windows excluded.
 */
#include "engine/discovery/window_discovery.h"

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>

#include "engine/discovery/accessibility_builder.h"
#include "engine/discovery/discovery_queue.h"
#include "engine/discovery/record_history.h"
#include "engine/discovery/screen_capture_builder.h"
#include "engine/discovery/shareable_content_query.h"
#include "engine/logging/logger.h"
#include "engine/permissions/headless_mode.h"
#include "engine/permissions/screen_recording_answer.h"
#include "runtime/bounded_concurrent_map.h"
#include "runtime/with_timeout.h"

namespace vitrail {
namespace {

using lumora::platform::RunningApplicationPtr;
using lumora::platform::ShareableContent;
using lumora::platform::ShareableWindow;
using lumora::runtime::Task;
using FreshPreviews = std::unordered_set<WindowID>;
using Records = std::vector<CapturedWindow>;

// What a discovery says when each half is done.
struct HalfMessages {
  const char* screenCapture;
  const char* accessibility;
};
// Full and new-window discoveries log the completion of their halves under these separate texts.
constexpr HalfMessages kFullDiscovery{"SCK discovery complete", "AX discovery complete"};
constexpr HalfMessages kNewWindowDiscovery{"SCK new-window discovery complete", "AX new-window discovery complete"};

// The discovery's own headless flag is not asked: it only makes each capture fail.
bool capturePossible() { return !headlessMode() && ScreenRecordingAnswer::cached(); }

std::string foundDetails(Pid pid, std::size_t count) {
  return "pid=" + std::to_string(pid) + ", found=" + std::to_string(count);
}

// The coroutines below take everything by value: a child of a concurrent map, or a discovery
// whose caller dropped its WindowDiscovery, holds all it needs while it runs.

Task<std::optional<CapturedWindow>> screenCaptureRecord(WindowDiscovery self, RunningApplicationPtr application,
                                                        ShareableWindow window, FreshPreviews fresh) {
  if (!acceptsScreenCaptureWindow(window)) co_return std::nullopt;
  // The outer optional is empty when the task was cancelled before the build started; value_or
  // turns that, and a build that matched nothing, into no record.
  std::optional<std::optional<CapturedWindow>> built = co_await onAXQueue([&] {
    return buildFromScreenCapture(window, *application, BuildContext{*self.repository, self.screenshotService, fresh});
  });
  co_return built.value_or(std::nullopt);
}

// None when the capture service gave no windows in time; empty when it gave none of the
// application's, or building them took too long.
Task<std::optional<Records>> discoverViaScreenCapture(WindowDiscovery self, RunningApplicationPtr application,
                                                      std::set<WindowID> excluded) {
  // There are two layers: the outer optional is empty when the time limit ran out, and the inner
  // one when the service answered with an error or the task was cancelled. Both become none.
  std::optional<std::optional<ShareableContent>> content =
      co_await lumora::runtime::withTimeout(WindowDiscovery::kShareableContentTimeLimit, fetchShareableContent());
  if (!content || !*content) co_return std::nullopt;

  const Pid pid = application->processIdentifier();
  std::vector<ShareableWindow> windows;
  for (ShareableWindow& window : (*content)->windows) {
    // Ownerless windows, other processes' windows and excluded ones are dropped here, before any
    // accessibility call is made.
    if (window.owningApplication && window.owningApplication->processID == pid && !excluded.contains(window.windowID)) {
      windows.push_back(std::move(window));
    }
  }
  FreshPreviews fresh = self.repository->windowIDsWithFreshPreviews(pid);
  // Returning empty rather than none marks that the service did answer, so the caller still logs
  // this half's count.
  if (windows.empty()) co_return Records();

  auto buildOne = [self, application, fresh = std::move(fresh)](const ShareableWindow& window) {
    return screenCaptureRecord(self, application, window, fresh);
  };
  // On timeout every record is lost, not only the unfinished ones, because value_or yields an
  // empty list; builds that yield no record are left out of the list.
  std::optional<Records> records = co_await lumora::runtime::withTimeout(
      WindowDiscovery::kBuildTimeLimit,
      lumora::runtime::boundedConcurrentMap(std::move(windows), WindowDiscovery::kConcurrentBuilds, buildOne));
  co_return records.value_or(Records());
}

// The candidates of one pass and the application element their records share.
struct CandidateSearch {
  std::vector<AccessibilityCandidate> candidates;
  AXElement appElement;
};

Task<std::optional<CapturedWindow>> accessibilityRecord(WindowDiscovery self, RunningApplicationPtr application,
                                                        AXElement appElement, FreshPreviews fresh,
                                                        AccessibilityCandidate candidate) {
  // buildFromAccessibility always returns a record, so the only none here is a build cancelled
  // before it started.
  co_return co_await onAXQueue([&] {
    return buildFromAccessibility(candidate, *application, appElement,
                                  BuildContext{*self.repository, self.screenshotService, fresh});
  });
}

// The candidate search has no time limit of its own: each of its calls is cut by the messaging
// timeout.
Task<Records> discoverViaAccessibility(WindowDiscovery self, RunningApplicationPtr application,
                                       std::set<WindowID> excluded) {
  const Pid pid = application->processIdentifier();
  FreshPreviews fresh = self.repository->windowIDsWithFreshPreviews(pid);
  // The candidate search and the application element are made in one closure on the queue; the
  // element is made only when some candidate will use it.
  std::optional<CandidateSearch> search = co_await onAXQueue([&] {
    CandidateSearch found{findAccessibilityCandidates(self.enumerator, pid, excluded, *application), AXElement()};
    if (!found.candidates.empty()) found.appElement = AXElement::application(pid);
    return found;
  });
  // Cancellation and an application with no acceptable windows both give an empty list.
  if (!search || search->candidates.empty()) co_return Records();

  auto buildOne = [self, application, appElement = search->appElement,
                   fresh = std::move(fresh)](const AccessibilityCandidate& candidate) {
    return accessibilityRecord(self, application, appElement, fresh, candidate);
  };
  std::optional<Records> records = co_await lumora::runtime::withTimeout(
      WindowDiscovery::kBuildTimeLimit,
      lumora::runtime::boundedConcurrentMap(std::move(search->candidates), WindowDiscovery::kConcurrentBuilds,
                                            buildOne));
  co_return records.value_or(Records());
}

void append(Records& to, Records&& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// Both halves, neither of them returning a window in `excluded`, and the accessibility half none
// that the screen-capture half returned.
Task<Records> discoverBothHalves(WindowDiscovery self, RunningApplicationPtr application, std::set<WindowID> excluded,
                                 HalfMessages messages) {
  const Pid pid = application->processIdentifier();
  Records result;
  // Without capture, the screen-capture half is skipped and nothing is logged for it; the
  // accessibility half then covers every window.
  if (capturePossible()) {
    std::optional<Records> found = co_await discoverViaScreenCapture(self, application, excluded);
    if (found) {
      Logger::debug(messages.screenCapture, foundDetails(pid, found->size()));
      append(result, std::move(*found));
    }
  }
  // Adding the screen-capture records' numbers to `excluded` keeps the accessibility half from
  // building a second record of the same window.
  for (const CapturedWindow& record : result) excluded.insert(record.id());
  Records found = co_await discoverViaAccessibility(self, application, std::move(excluded));
  Logger::debug(messages.accessibility, foundDetails(pid, found.size()));
  append(result, std::move(found));
  co_return result;
}

Task<Records> discoverNewWindows(WindowDiscovery self, RunningApplicationPtr application) {
  const Pid pid = application->processIdentifier();
  std::set<WindowID> cached;
  for (const CapturedWindow& record : self.repository->readCache(pid)) cached.insert(record.id());
  const std::vector<CGWindowDescriptor> listed = self.enumerator.cgDescriptors(pid);
  // An empty window list proves nothing (the window server may not list the process yet).
  const bool nothingNew =
      !listed.empty() && std::all_of(listed.begin(), listed.end(),
                                     [&](const CGWindowDescriptor& d) { return cached.contains(d.windowID); });
  // For example, with cached {11, 12} and listed {11, 12}, both halves are skipped; with listed
  // {11, 13}, they run with 11 and 12 excluded, so only 13 can be built.
  if (nothingNew) {
    Logger::debug("discoverNew fast-path: no uncached CG IDs",
                  "pid=" + std::to_string(pid) + ", cached=" + std::to_string(cached.size()));
    co_return Records();
  }
  co_return co_await discoverBothHalves(std::move(self), std::move(application), std::move(cached),
                                        kNewWindowDiscovery);
}

void requireApplication(const RunningApplicationPtr& application) {
  if (!application) throw std::invalid_argument("window discovery needs a running application, got none");
}

}  // namespace

Task<Records> WindowDiscovery::discoverWindows(RunningApplicationPtr application) const {
  // This is checked outside the coroutine, so a null application throws to the caller directly
  // instead of from the awaited task.
  requireApplication(application);
  return discoverBothHalves(*this, std::move(application), std::set<WindowID>(), kFullDiscovery);
}

Task<Records> WindowDiscovery::discoverNew(RunningApplicationPtr application) const {
  requireApplication(application);
  return discoverNewWindows(*this, std::move(application));
}

}  // namespace vitrail
