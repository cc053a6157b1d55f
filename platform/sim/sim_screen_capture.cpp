/*
 * Answers the shareable-content query by taking a snapshot of the world in one read and handing it
 * to the completion through the current runtime's pool. The fault, its delay, the permission check
 * and the window list all come from that same read, so they describe the same moment. The
 * completion never runs inside the call: it is posted now, posted after the delay, or stored in
 * the world under a "never" fault.
 */
#include "platform/sim/sim_screen_capture.h"

#include "platform/sim/world.h"
#include "runtime/runtime.h"

namespace lumora::platform::sim {

void SimScreenCapture::getShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly,
                                           Completion completion) {
  struct Answer {
    std::optional<ShareableContent> content;
    std::optional<std::string> error;
    ShareableContentFault fault = ShareableContentFault::none;
    runtime::Duration delay{};
  };
  Answer answer = world_->read([&](const WorldState& s) {
    // The fault and delay are copied out so the scheduling below can decide without a second read.
    Answer a{std::nullopt, std::nullopt, s.shareableContentFault, s.shareableContentDelay};
    // Permission is checked before the fault, so a missing permission wins even when a failure
    // fault is set.
    if (!s.screenRecordingGranted) {
      a.error = kPermissionError;
      return a;
    }
    if (s.shareableContentFault == ShareableContentFault::fail) {
      a.error = kFailureError;
      return a;
    }
    ShareableContent content;
    // Walking zOrder keeps the windows front to back; negative layers count as desktop windows for
    // the exclusion flag.
    for (WindowNumber n : s.zOrder) {
      const WindowRecord& w = s.windows.at(n);
      const bool onScreen = s.isOnScreen(w);
      if ((onScreenWindowsOnly && !onScreen) || (excludingDesktopWindows && w.spec.layer < 0)) continue;
      const ProcessRecord& owner = s.processes.at(w.owner);
      content.windows.push_back(ShareableWindow{
          n, w.spec.frame, w.spec.title,
          ShareableApplication{owner.pid, owner.app.bundleID, owner.app.name}, w.spec.layer, onScreen});
    }
    a.content = std::move(content);
    return a;
  });

  // A "never" fault moves the completion into world state, so neither the content nor the error is
  // ever delivered.
  if (answer.fault == ShareableContentFault::never) {
    // Kept, not dropped: whoever waits on it must never be resumed, nor see it destroyed.
    world_->edit([&](Transaction& tx) { tx.state().neverCompleted.push_back(std::move(completion)); });
    return;
  }
  // The task owns the completion, the content and the error, so it can run after this call has
  // returned.
  auto deliver = [completion = std::move(completion), content = std::move(answer.content),
                  error = std::move(answer.error)] { completion(content, error); };
  auto& pool = runtime::current().pool();
  if (answer.fault == ShareableContentFault::delay) {
    pool.postAfter(answer.delay, std::move(deliver));
  } else {
    pool.post(std::move(deliver));
  }
}

}  // namespace lumora::platform::sim
