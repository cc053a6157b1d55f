// The preview panel controller's large preview: resting on a card for "fullSizeDelay" shows the
// window's image in a click-through panel placed exactly over the window's own frame; leaving the
// card hides it.
#include "app/preview/preview_panel_controller.h"

#include <algorithm>

#include "app/preview/views/large_preview_view.h"
#include "app/qt/image_conversion.h"
#include "app/qt/own_window.h"
#include "app/settings/app_settings.h"
#include "platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/sleep.h"

namespace lumora::app {
namespace {

// At or below this a fading panel counts as gone.
constexpr double kFadedOutAlpha = 0.01;
// Above this the panel counts as showing: a new card's preview replaces it without a new fade.
constexpr double kVisibleAlpha = 0.5;

}  // namespace

LargePreviewView* PreviewPanelController::largePreviewView() const {
  return largePanel_ ? static_cast<LargePreviewView*>(largePanel_->content()) : nullptr;
}

void PreviewPanelController::handleCardHover(bool isHovering, const WindowInfo& window) {
  // Cards' margins may overlap, so the pointer can enter the next card before it leaves this one:
  // the late leave is no longer the hovered card's and must not undo the newer hover. Only a large
  // preview of its own window goes with it.
  if (!isHovering && !(hoveredCardWindow_ && hoveredCardWindow_->id == window.id)) {
    if (largePreviewWindow_ && largePreviewWindow_->id == window.id) hideLargePreview();
    return;
  }
  if (isHovering) {
    hoveredCardWindow_ = window;
  } else {
    hoveredCardWindow_.reset();
  }
  if (!env_.settings.showFullSizePreview()) return;
  largePreviewTask_.cancel();
  if (isHovering) {
    const runtime::Duration delay = runtime::seconds(std::max(0.0, env_.settings.fullSizeDelay()));
    largePreviewTask_ =
        runtime::spawn(runtime::current().main(), largePreviewTask(weak_from_this(), window, env_.thumbnails, delay));
    return;
  }
  largePreviewTask_ = {};
  hideLargePreview();
}

runtime::Task<void> PreviewPanelController::largePreviewTask(std::weak_ptr<PreviewPanelController> weak,
                                                             WindowInfo window, ThumbnailSource thumbnails,
                                                             runtime::Duration delay) {
  const bool slept = co_await runtime::sleepFor(delay);
  if (!slept || !thumbnails.load) co_return;
  platform::Image image = co_await thumbnails.load(window);
  if (thumbnails.filter) image = thumbnails.filter(std::move(image), window.id);
  if (runtime::isCancelled()) co_return;
  if (auto self = weak.lock()) self->showLargePreview(window, image);
}

// No image (no permission, a failed capture) or a window without an area shows nothing.
void PreviewPanelController::showLargePreview(const WindowInfo& window, const platform::Image& image) {
  if (!image || platform::current().screens().screens().empty() || window.frame.isEmpty()) return;
  QImage picture = sharedQImage(image);  // the engine's pixels, not a copy of them
  if (picture.isNull()) return;
  if (!largePanel_) createLargePanel();
  const bool wasVisible = largePanel_->isVisible() && largePanel_->alphaValue() > kVisibleAlpha;
  largePreviewView()->setContent(std::move(picture), window.isMinimized);
  largePanel_->setFrame(window.frame);
  largePreviewWindow_ = window;
  if (wasVisible) {
    largeFade_.cancel();
    largePanel_->setAlphaValue(1);
    return;
  }
  largePanel_->setAlphaValue(0);
  largePanel_->orderFrontRegardless();
  if (env_.settings.animationEnabled()) {
    fade(largeFade_, *largePanel_, 1.0, TimingCurve::easeOut(kLargeFadeInDuration), nullptr);
  } else {
    largeFade_.cancel();
    largePanel_->setAlphaValue(1);
  }
}

// Floats over ordinary windows, below the preview panel; the view paints its own shadow, and the
// pointer goes through to whatever lies beneath. It never takes the keyboard.
void PreviewPanelController::createLargePanel() {
  largePanel_ = env_.windows.makeWindow(std::make_unique<LargePreviewView>(QImage(), false, kLargePreviewCornerRadius),
                                        OwnWindowStyle{QString(), false, false});
  largePanel_->setLevel(WindowLevel::floating);
  largePanel_->setHasShadow(false);
  largePanel_->setIgnoresMouseEvents(true);
  largePanel_->setAlphaValue(0);
}

void PreviewPanelController::hideLargePreview() {
  largePreviewWindow_.reset();
  if (!largePanel_ || !largePanel_->isVisible()) return;
  if (!env_.settings.animationEnabled()) {
    largeFade_.cancel();
    largePanel_->setAlphaValue(0);
    largePanel_->orderOut();
    return;
  }
  fade(largeFade_, *largePanel_, 0.0, TimingCurve::easeIn(kLargeFadeOutDuration), [weak = weak_from_this()] {
    runtime::current().main().post([weak] {
      auto self = weak.lock();
      // A preview shown since the fade ended keeps the panel.
      if (!self || !self->largePanel_ || self->largePreviewWindow_) return;
      if (self->largePanel_->alphaValue() <= kFadedOutAlpha) self->largePanel_->orderOut();
    });
  });
}

}  // namespace lumora::app
