#include "app/preview/thumbnails/thumbnail_generator.h"

#include <limits>
#include <optional>
#include <utility>

#include "app/dock/stage_manager_hover_detector.h"
#include "app/preview/thumbnails/sharpness.h"
#include "app/settings/app_settings.h"
#include "engine/capture/screenshot_service.h"
#include "engine/facade/vitrail.h"
#include "engine/model/errors.h"
#include "engine/model/window_event.h"
#include "platform/platform.h"
#include "runtime/run_on.h"
#include "runtime/runtime.h"
#include "runtime/sleep.h"

namespace lumora::app {
namespace {

// The window server's null rectangle: with a single window, that window's own bounds.
constexpr platform::Rect kNullRect{
    {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()}, {0, 0}};
// Image options of the public window-image call: leave out the window's frame, at nominal resolution.
constexpr std::uint32_t kImageBoundsIgnoreFraming = 1U << 0;
constexpr std::uint32_t kImageNominalResolution = 1U << 4;


bool isBlurry(const platform::ImageData& image) {
  const std::optional<GraySample> gray = graySample(image);
  // A score that is not a number fails the comparison and counts as blurry too.
  return gray && !(sharpnessScore(*gray) >= kSharpScoreThreshold);
}

}  // namespace

std::shared_ptr<ThumbnailGenerator> ThumbnailGenerator::create(vitrail::Vitrail& engine, AppSettings& settings) {
  std::shared_ptr<ThumbnailGenerator> generator(new ThumbnailGenerator(settings));
  generator->connect(engine);
  return generator;
}

ThumbnailGenerator::ThumbnailGenerator(AppSettings& settings) : settings_(settings) {}

void ThumbnailGenerator::connect(vitrail::Vitrail& engine) {
  engine.setPreviewCacheDuration(cacheDuration);
  // The engine publishes from whichever context made the change; the generator's state lives on
  // the main thread.
  eventsCancellable_ = engine.events().subscribe(
      [weakSelf = weak_from_this()](const vitrail::WindowEvent& event) {
        if (auto self = weakSelf.lock()) self->handleWindowEvent(event);
      },
      &runtime::current().main());
}

// --- Loading ---

runtime::Task<platform::Image> ThumbnailGenerator::loadThumbnail(WindowInfo window) {
  // The task begins when awaited, perhaps after the generator went: it holds the generator weakly.
  return load(weak_from_this(), std::move(window));
}

runtime::Task<platform::Image> ThumbnailGenerator::load(std::weak_ptr<ThumbnailGenerator> weakSelf,
                                                        WindowInfo window) {
  // The record is the snapshot taken when the window list was built.
  if (window.capturedWindow && window.capturedWindow->preview()) co_return window.capturedWindow->preview();
  runtime::TaskHandle<platform::Image> running;
  if (auto self = weakSelf.lock()) running = self->sharedCapture(window.id);
  if (!running) co_return nullptr;
  co_return co_await running.value();
}

runtime::TaskHandle<platform::Image> ThumbnailGenerator::sharedCapture(std::uint32_t windowID) {
  auto running = inFlight_.find(windowID);
  if (running == inFlight_.end()) {
    auto task = runtime::spawn(runtime::current().main(), capture(weak_from_this(), windowID));
    running = inFlight_.emplace(windowID, std::move(task)).first;
  }
  return running->second;
}

runtime::Task<platform::Image> ThumbnailGenerator::capture(std::weak_ptr<ThumbnailGenerator> weakSelf,
                                                           std::uint32_t windowID) {
  // Capturing talks to the window server and may take a while: off the main thread.
  platform::Image image = co_await runtime::runOnEvenIfCancelled(runtime::current().pool(),
                                                                 [windowID] { return captureWindowImage(windowID); });
  if (auto self = weakSelf.lock()) self->inFlight_.erase(windowID);
  co_return image;
}

platform::Image ThumbnailGenerator::captureWindowImage(std::uint32_t windowID) {
  try {
    return vitrail::ScreenshotService{}.captureWindow(windowID);
  } catch (const vitrail::ScreenshotErrorException&) {
    return platform::current().windowServer().createWindowImage(
        kNullRect, platform::cglist::kOptionIncludingWindow, windowID,
        kImageBoundsIgnoreFraming | kImageNominalResolution);
  }
}

// --- Filtering blurry captures ---

platform::Image ThumbnailGenerator::filterDistorted(platform::Image image, std::uint32_t windowID) {
  if (!settings_.filterDistortedPreviews() || !StageManagerHoverDetector::isStageManagerEnabled()) return image;
  if (!image) return recentGoodImage(windowID);
  if (isBlurry(*image)) {
    platform::Image good = recentGoodImage(windowID);
    return good ? good : image;
  }
  lastGoodImages_[windowID] = LastGoodImage{image, runtime::current().clock().wallNow()};
  return image;
}

platform::Image ThumbnailGenerator::recentGoodImage(std::uint32_t windowID) {
  const auto entry = lastGoodImages_.find(windowID);
  if (entry == lastGoodImages_.end()) return nullptr;
  if (runtime::current().clock().wallNow() - entry->second.timestamp < lastGoodTTL) return entry->second.image;
  lastGoodImages_.erase(entry);
  return nullptr;
}

// --- Engine events ---

void ThumbnailGenerator::handleWindowEvent(const vitrail::WindowEvent& event) {
  if (const auto* gone = event.as<vitrail::WindowEvent::WindowDisappeared>()) {
    cancelInvalidation(gone->windowID);
    lastGoodImages_.erase(gone->windowID);
  } else if (const auto* changed = event.as<vitrail::WindowEvent::WindowChanged>()) {
    scheduleInvalidation(changed->window.id());
  }
}

void ThumbnailGenerator::scheduleInvalidation(std::uint32_t windowID) {
  cancelInvalidation(windowID);
  invalidationTasks_[windowID] =
      runtime::spawn(runtime::current().main(), invalidateAfterDelay(weak_from_this(), windowID));
}

void ThumbnailGenerator::cancelInvalidation(std::uint32_t windowID) {
  const auto pending = invalidationTasks_.find(windowID);
  if (pending == invalidationTasks_.end()) return;
  pending->second.cancel();
  invalidationTasks_.erase(pending);
}

runtime::Task<void> ThumbnailGenerator::invalidateAfterDelay(std::weak_ptr<ThumbnailGenerator> weakSelf,
                                                             std::uint32_t windowID) {
  // Cancelled when the window changed again or went: the newer request decides.
  const bool slept = co_await runtime::sleepFor(invalidationDelay);
  if (!slept) co_return;
  if (auto self = weakSelf.lock()) {
    self->lastGoodImages_.erase(windowID);
    self->invalidationTasks_.erase(windowID);
  }
}

}  // namespace lumora::app
