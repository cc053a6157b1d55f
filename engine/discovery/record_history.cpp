/*
 * Gathers what a rebuilt window record carries over: its times from the repository's cached
 * record, and a preview that is either kept or freshly captured.
 */
#include "engine/discovery/record_history.h"

#include "engine/model/errors.h"
#include "runtime/runtime.h"

namespace vitrail {
namespace {

lumora::runtime::WallTime now() { return lumora::runtime::current().clock().wallNow(); }

}  // namespace

RecordHistory RecordHistory::of(WindowID windowID, const BuildContext& context) {
  const std::optional<CapturedWindow> existing = context.repository.readCacheForWindowID(windowID);
  // A single clock reading serves both times of a new window, so its creation and last interaction
  // times are equal.
  const lumora::runtime::WallTime builtAt = now();
  RecordHistory history{
      existing ? existing->creationTime() : builtAt, existing ? existing->lastInteractionTime() : builtAt,
      existing ? existing->cachedPreview() : nullptr, existing ? existing->previewTimestamp() : std::nullopt};
  if (context.fresh.contains(windowID)) return history;
  try {
    history.preview = context.screenshotService.captureWindow(windowID);
    // The timestamp is read after the capture returns, so it is never earlier than the image it
    // dates.
    history.previewTimestamp = now();
  } catch (const ScreenshotErrorException&) {
    // Silent: without permission, or for a window that just went, every discovery fails alike.
  }
  return history;
}

void RecordHistory::applyPreviewTo(CapturedWindow& record) const {
  if (preview && previewTimestamp) record.setPreview(preview, *previewTimestamp);
}

}  // namespace vitrail
