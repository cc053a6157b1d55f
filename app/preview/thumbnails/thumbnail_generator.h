#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "app/model/window_info.h"
#include "platform/image.h"
#include "runtime/clock.h"
#include "runtime/spawn.h"
#include "runtime/subscription.h"
#include "runtime/task.h"

namespace vitrail {
class Vitrail;
class WindowEvent;
}  // namespace vitrail

namespace lumora::app {

class AppSettings;

// Supplies the image of a window for a preview card and for the large preview. It prefers the
// image the engine already holds, captures one otherwise — one capture per window at a time,
// shared by every caller that asks meanwhile — and, only while Stage Manager is on and the user
// asked for it, shows a window's last sharp image in place of a blurry capture.
//
// Main thread only. Made with create(): the engine-event handler and the capture and
// invalidation tasks hold it weakly and do nothing once it is gone.
class ThumbnailGenerator : public std::enable_shared_from_this<ThumbnailGenerator> {
 public:
  // Seconds an engine preview stays fresh: cards want newer images than the engine keeps by default.
  static constexpr double cacheDuration = 5.0;
  // Oldest last sharp image that may still stand in for a blurry capture.
  static constexpr runtime::Duration lastGoodTTL = runtime::seconds(30);
  // A changed window keeps its last sharp image until it has been still this long.
  static constexpr runtime::Duration invalidationDelay = runtime::seconds(1);

  // Hands `cacheDuration` to the engine and follows its window events; reads the filter switch
  // from `settings` on every call.
  static std::shared_ptr<ThumbnailGenerator> create(vitrail::Vitrail& engine, AppSettings& settings);
  ThumbnailGenerator(const ThumbnailGenerator&) = delete;
  ThumbnailGenerator& operator=(const ThumbnailGenerator&) = delete;

  // The window's image: the one its engine record carries, else a capture (null when none could
  // be made). The generator keeps none of these; the engine caches its own.
  runtime::Task<platform::Image> loadThumbnail(WindowInfo window);
  // With the "filterDistortedPreviews" setting on and Stage Manager enabled: a blurry (or absent)
  // image gives way to the window's last sharp one if that is younger than lastGoodTTL, and a sharp
  // image becomes the window's last sharp one. Otherwise `image` unchanged.
  platform::Image filterDistorted(platform::Image image, std::uint32_t windowID);

  // Windows whose capture is running.
  std::size_t inFlightCount() const { return inFlight_.size(); }
  bool hasLastGoodImage(std::uint32_t windowID) const { return lastGoodImages_.contains(windowID); }

 private:
  struct LastGoodImage {
    platform::Image image;
    runtime::WallTime timestamp;
  };

  explicit ThumbnailGenerator(AppSettings& settings);
  // The event subscription holds the generator weakly, so it comes after construction.
  void connect(vitrail::Vitrail& engine);

  static runtime::Task<platform::Image> load(std::weak_ptr<ThumbnailGenerator> weakSelf, WindowInfo window);
  // The running capture of the window, started when there is none; every caller awaits the same.
  runtime::TaskHandle<platform::Image> sharedCapture(std::uint32_t windowID);
  // Captures off the main thread and leaves `inFlight_` once the image is back on the main thread.
  static runtime::Task<platform::Image> capture(std::weak_ptr<ThumbnailGenerator> weakSelf, std::uint32_t windowID);
  // The engine's capture of the window, or the window server's public one when that fails.
  static platform::Image captureWindowImage(std::uint32_t windowID);
  // The window's last sharp image while it is younger than lastGoodTTL; an older one is dropped.
  platform::Image recentGoodImage(std::uint32_t windowID);

  void handleWindowEvent(const vitrail::WindowEvent& event);
  void scheduleInvalidation(std::uint32_t windowID);
  void cancelInvalidation(std::uint32_t windowID);
  static runtime::Task<void> invalidateAfterDelay(std::weak_ptr<ThumbnailGenerator> weakSelf, std::uint32_t windowID);

  AppSettings& settings_;
  std::unordered_map<std::uint32_t, runtime::TaskHandle<platform::Image>> inFlight_;
  std::unordered_map<std::uint32_t, LastGoodImage> lastGoodImages_;
  std::unordered_map<std::uint32_t, runtime::TaskHandle<void>> invalidationTasks_;
  runtime::Subscription eventsCancellable_;
};

}  // namespace lumora::app
