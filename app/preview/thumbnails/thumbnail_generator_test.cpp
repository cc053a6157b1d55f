// The thumbnail generator over a real engine facade, on the simulated desktop in virtual time.

#include "app/preview/thumbnails/thumbnail_generator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/preview/thumbnails/sharpness.h"
#include "app/settings/app_settings.h"
#include "engine/actions/testing/recording_platform.h"
#include "engine/actions/testing/run_task.h"
#include "engine/facade/vitrail.h"
#include "engine/model/testing/window_builder.h"
#include "engine/model/window_event.h"
#include "engine/permissions/screen_recording_answer.h"
#include "platform/platform.h"
#include "platform/sim/peripherals/sim_application_preferences.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_test_support.h"

namespace lumora::app {
namespace {

namespace sim = platform::sim;
using platform::Image;
using runtime::seconds;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// Names each case of a table after its `name`.
struct CaseName {
  // Uses each case's `name` as its test name, so a failure shows which row of the table broke.
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

// One application with two windows, an engine that is not tracking (so nothing but the generator
// captures) and a platform that writes down every capture that reaches the window server.
class ThumbnailGeneratorTest : public sim::SimDesktopTest {
 protected:
  ThumbnailGeneratorTest() {
    // Forgotten both here and in the destructor, so no test starts with an answer kept from an
    // earlier one.
    vitrail::ScreenRecordingAnswer::forget();
    const platform::Pid pid = launchApp("Notes");
    window = openWindow(pid, "Groceries", {{40, 40}, {320, 200}});
    otherWindow = openWindow(pid, "Recipes", {{80, 80}, {320, 200}});
    // Lets the desktop finish the launch and both window openings before any test body runs.
    runtime.runUntilIdle();
  }
  ~ThumbnailGeneratorTest() override { vitrail::ScreenRecordingAnswer::forget(); }

  // Carries only the id and no engine record, so loadThumbnail has no engine image to return and
  // has to capture.
  static WindowInfo infoOf(std::uint32_t id) {
    WindowInfo info;
    info.id = id;
    return info;
  }
  // Starts the load on the main executor without running it, so tests can queue several loads
  // before any of them proceeds.
  runtime::TaskHandle<Image> startLoad(const WindowInfo& info) {
    return runtime::spawn(runtime.main(), generator->loadThumbnail(info));
  }
  Image valueOf(const runtime::TaskHandle<Image>& handle) {
    // Drives the runtime until the load ends and yields its image. It also works on a handle whose
    // task already finished, which lets a test read it after runUntilIdle.
    return vitrail::testing::runTask(runtime, runtime::asTask([handle]() -> runtime::Task<Image> {
                                       co_return co_await handle.value();
                                     }));
  }
  Image load(const WindowInfo& info) { return valueOf(startLoad(info)); }

  std::vector<std::string> captures() const {
    // Of everything the recorder wrote down, only calls starting with "hwCapture" are counted as
    // captures.
    std::vector<std::string> calls = recorder.calls();
    std::erase_if(calls, [](const std::string& call) { return !call.starts_with("hwCapture"); });
    return calls;
  }
  // The picture the desktop shows for the window now.
  bool shows(const Image& image, std::uint32_t id) const {
    // Compares against a fresh capture of the desktop by size and pixels. A null on either side is
    // false, so a null image never counts as showing the window.
    const Image expected = desktop.captureWindow(id);
    return image && expected && image->width == expected->width && image->height == expected->height &&
           image->rgba == expected->rgba;
  }

  void enableFilter() {
    // The filter acts only with both the setting and Stage Manager on.
    settings.setFilterDistortedPreviews(true);
    desktop.setStageManagerEnabled(true);
  }
  // A sharp and a blurry capture of `window`, checked against the blur test.
  void takeCaptures() {
    // The blurry fault is on for just the second capture and is cleared again, so later captures
    // of the window are sharp. The assertions check the blur test really tells the two apart;
    // otherwise the filter tests would prove nothing.
    sharp = desktop.captureWindow(window);
    desktop.setWindowCaptureFault(window, sim::CaptureFault::blurry);
    blurry = desktop.captureWindow(window);
    desktop.setWindowCaptureFault(window, sim::CaptureFault::none);
    ASSERT_TRUE(sharp && blurry);
    ASSERT_GE(sharpnessScore(*graySample(*sharp)), kSharpScoreThreshold);
    ASSERT_LT(sharpnessScore(*graySample(*blurry)), kSharpScoreThreshold);
  }
  // Sends through the engine's event stream, which the generator follows from create() on.
  void send(const vitrail::WindowEvent& event) { engine->events().send(event); }
  static vitrail::CapturedWindow recordOf(std::uint32_t id) { return vitrail::testing::makeWindow({.id = id}); }

  // Members are built in declaration order. The recorder exists before the scope puts it in place,
  // and the engine and generator are made only after that, so their platform calls are recorded.
  // The generator comes after the engine and settings that create() takes.
  vitrail::testing::RecordingPlatform recorder{desktop};
  platform::ScopedPlatform platformScope{recorder};
  std::shared_ptr<vitrail::Vitrail> engine = vitrail::Vitrail::create();
  AppSettings settings{desktop.userDefaults(), desktop.loginItems()};
  std::shared_ptr<ThumbnailGenerator> generator = ThumbnailGenerator::create(*engine, settings);
  std::uint32_t window = 0;
  std::uint32_t otherWindow = 0;
  Image sharp;
  Image blurry;
};

// --- Loading ---

TEST_F(ThumbnailGeneratorTest, CreationHandsItsFreshnessToTheEngine) {
  EXPECT_EQ(engine->previewCacheDuration(), ThumbnailGenerator::cacheDuration);
}

TEST_F(ThumbnailGeneratorTest, ConcurrentLoadsOfAWindowShareOneCaptureMadeOffTheMainThread) {
  // Both loads of `window` are queued before either runs. The second finds the first's capture
  // running and awaits it, so three loads make two captures. Every recorded call ran on the pool,
  // off the main thread. Once they finish, no capture is left in flight, and a new load captures
  // again.
  const auto first = startLoad(infoOf(window));
  const auto second = startLoad(infoOf(window));
  const auto other = startLoad(infoOf(otherWindow));
  runtime.runUntilIdle();

  const Image image = valueOf(first);
  EXPECT_TRUE(shows(image, window));
  EXPECT_EQ(valueOf(second), image) << "both callers get the one capture's image";
  EXPECT_TRUE(shows(valueOf(other), otherWindow));
  EXPECT_EQ(captures().size(), 2U) << "one capture per window";
  EXPECT_THAT(recorder.executors(), Each(std::string(runtime.pool().label())));
  EXPECT_EQ(generator->inFlightCount(), 0U);

  EXPECT_TRUE(shows(load(infoOf(window)), window));
  EXPECT_EQ(captures().size(), 3U) << "a load after the capture ended captures again";
}

TEST_F(ThumbnailGeneratorTest, TheEnginesImageOfTheWindowIsReturnedWithoutACapture) {
  // The record's preview is the other window's picture on purpose. Getting exactly that image back
  // proves it came from the record and not from a capture of `window`.
  vitrail::CapturedWindow record = recordOf(window);
  const Image cached = desktop.captureWindow(otherWindow);
  record.setPreview(cached, runtime.clock().wallNow());
  WindowInfo info = infoOf(window);
  info.capturedWindow = record;

  EXPECT_EQ(load(info), cached);
  EXPECT_TRUE(captures().empty());
}

struct CaptureCase {
  // `setUp` breaks the desktop for one window, and `expectImage` says whether the load still
  // yields its picture.
  std::string name;
  std::function<void(sim::SimDesktop&, std::uint32_t window)> setUp;
  bool expectImage;
};
// Failures name the case rather than dump its bytes.
void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.name; }

class CaptureRoadTest : public ThumbnailGeneratorTest, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(CaptureRoadTest, EachRoadGivesTheWindowsPictureOrNothing) {
  // Whether the load yields the picture or null, the capture must leave the in-flight set.
  GetParam().setUp(desktop, window);
  const Image image = load(infoOf(window));
  if (GetParam().expectImage) {
    EXPECT_TRUE(shows(image, window));
  } else {
    EXPECT_EQ(image, nullptr);
  }
  EXPECT_EQ(generator->inFlightCount(), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Captures, CaptureRoadTest,
    ::testing::Values(
        CaptureCase{"engineCapture", [](sim::SimDesktop&, std::uint32_t) {}, true},
        // The engine's hardware capture is missing: the window server's public call stands in.
        CaptureCase{"windowServerFallback",
                    [](sim::SimDesktop& d, std::uint32_t) {
                      // Without the engine's hardware call, the window server's public capture has
                      // to supply the picture.
                      d.setPrivateCallMissing(sim::PrivateCall::hwCaptureWindowList, true);
                    },
                    true},
        CaptureCase{"captureFails",
                    [](sim::SimDesktop& d, std::uint32_t w) { d.setWindowCaptureFault(w, sim::CaptureFault::fail); },
                    false},
        CaptureCase{"noScreenRecording", [](sim::SimDesktop& d, std::uint32_t) { d.setScreenRecordingGranted(false); },
                    false},
        CaptureCase{"windowGone", [](sim::SimDesktop& d, std::uint32_t w) { d.closeWindow(w); }, false}),
    CaseName{});

TEST_F(ThumbnailGeneratorTest, AGeneratorThatWentLeavesItsPendingWorkHarmless) {
  // The kept image, a scheduled removal and a queued load are all in place when the generator is
  // dropped. Its tasks hold it weakly, so the load yields null without capturing. The later event
  // reaches no handler, and two seconds, past invalidationDelay, let any pending removal run to no
  // effect.
  enableFilter();
  takeCaptures();
  generator->filterDistorted(sharp, window);
  send(vitrail::WindowEvent::windowChanged(recordOf(window)));
  runtime.runUntilIdle();
  const auto pending = startLoad(infoOf(window));
  generator.reset();
  send(vitrail::WindowEvent::windowChanged(recordOf(window)));
  runtime.advanceBy(seconds(2));

  EXPECT_EQ(valueOf(pending), nullptr);
  EXPECT_TRUE(captures().empty());
}

// --- The blur filter ---

struct FilterOffCase {
  // `stageManagerSwitch` is the raw value written under the window manager's "GloballyEnabled"
  // key.
  std::string name;
  bool filterSetting;
  platform::Value stageManagerSwitch;
};
void PrintTo(const FilterOffCase& c, std::ostream* os) { *os << c.name; }

class FilterOffTest : public ThumbnailGeneratorTest, public ::testing::WithParamInterface<FilterOffCase> {};

TEST_P(FilterOffTest, ImagesPassUnchangedAndNothingIsKept) {
  // With either switch off, every image passes through unchanged, null included. Even a sharp one
  // is not kept.
  takeCaptures();
  settings.setFilterDistortedPreviews(GetParam().filterSetting);
  desktop.applicationPreferencesSim().set("com.apple.WindowManager", "GloballyEnabled", GetParam().stageManagerSwitch);

  EXPECT_EQ(generator->filterDistorted(sharp, window), sharp);
  EXPECT_EQ(generator->filterDistorted(blurry, window), blurry);
  EXPECT_EQ(generator->filterDistorted(nullptr, window), nullptr);
  EXPECT_FALSE(generator->hasLastGoodImage(window));
}

// Each row leaves the filter off. With the setting on, Stage Manager counted as off when the value
// was false, unset, the number 1 or the text "true".
INSTANTIATE_TEST_SUITE_P(Switches, FilterOffTest,
                         ::testing::Values(FilterOffCase{"settingOff", false, platform::Value(true)},
                                           FilterOffCase{"stageManagerOff", true, platform::Value(false)},
                                           FilterOffCase{"stageManagerUnset", true, platform::Value()},
                                           FilterOffCase{"stageManagerAsNumber", true, platform::Value(1)},
                                           FilterOffCase{"stageManagerAsText", true, platform::Value("true")}),
                         CaseName{});

TEST_F(ThumbnailGeneratorTest, ABlurryCaptureShowsTheLastSharpImageForThirtySeconds) {
  // The sharp image is kept at 0 s. At 29.9 s it stands in for both a blurry and an absent image,
  // but not for the other window, which has none kept. At exactly 30 s its age reaches
  // lastGoodTTL, so it is dropped and the blurry image passes through.
  enableFilter();
  takeCaptures();
  EXPECT_EQ(generator->filterDistorted(sharp, window), sharp);
  EXPECT_TRUE(generator->hasLastGoodImage(window));

  runtime.advanceBy(ThumbnailGenerator::lastGoodTTL - seconds(0.1));
  EXPECT_EQ(generator->filterDistorted(blurry, window), sharp);
  EXPECT_EQ(generator->filterDistorted(nullptr, window), sharp);
  EXPECT_EQ(generator->filterDistorted(blurry, otherWindow), blurry) << "another window's image never stands in";

  runtime.advanceBy(seconds(0.1));
  EXPECT_EQ(generator->filterDistorted(blurry, window), blurry);
  EXPECT_FALSE(generator->hasLastGoodImage(window));
  EXPECT_EQ(generator->filterDistorted(nullptr, window), nullptr);
}

TEST_F(ThumbnailGeneratorTest, ANewerSharpCaptureReplacesTheKeptOneAndABlurryOneIsNeverKept) {
  // A blurry image is never kept. A sharp image kept at 0 s is replaced by the newer one at 20 s.
  // At 40 s the first would be too old, but the newer one is only 20 s old and still stands in.
  enableFilter();
  takeCaptures();
  EXPECT_EQ(generator->filterDistorted(blurry, window), blurry);
  EXPECT_FALSE(generator->hasLastGoodImage(window));
  EXPECT_EQ(generator->filterDistorted(nullptr, window), nullptr);

  generator->filterDistorted(sharp, window);
  runtime.advanceBy(seconds(20));
  const Image newer = desktop.captureWindow(window);
  generator->filterDistorted(newer, window);
  runtime.advanceBy(seconds(20));
  EXPECT_EQ(generator->filterDistorted(blurry, window), newer) << "the newer image's age counts";
}

// --- Engine events ---

TEST_F(ThumbnailGeneratorTest, AChangingWindowKeepsItsSharpImageUntilStillForOneSecond) {
  // Changes come at 0 s and 0.6 s. Each one moves the removal to one second after itself, so it
  // falls at 1.6 s: at 1.5 s the image is still kept, and at 1.6 s it is gone.
  enableFilter();
  takeCaptures();
  generator->filterDistorted(sharp, window);

  send(vitrail::WindowEvent::windowChanged(recordOf(window)));
  runtime.advanceBy(seconds(0.6));
  send(vitrail::WindowEvent::windowChanged(recordOf(window)));
  runtime.advanceBy(seconds(0.9));
  EXPECT_TRUE(generator->hasLastGoodImage(window)) << "1.5 s after the first change, 0.9 s after the last";

  runtime.advanceBy(seconds(0.1));
  EXPECT_FALSE(generator->hasLastGoodImage(window));
}

TEST_F(ThumbnailGeneratorTest, ADisappearedWindowLosesItsImageAtOnceAndItsPendingRemoval) {
  // The change schedules a removal. The disappearance then drops the image at once and cancels
  // that removal, so the image kept again for the reused number survives two seconds, past the
  // one-second delay. The other window is untouched.
  enableFilter();
  takeCaptures();
  generator->filterDistorted(sharp, window);
  generator->filterDistorted(sharp, otherWindow);
  send(vitrail::WindowEvent::windowChanged(recordOf(window)));
  runtime.runUntilIdle();

  send(vitrail::WindowEvent::windowDisappeared(window));
  runtime.runUntilIdle();
  EXPECT_FALSE(generator->hasLastGoodImage(window));

  // Window numbers come back: the removal the change had scheduled must not strike again.
  generator->filterDistorted(sharp, window);
  runtime.advanceBy(seconds(2));
  EXPECT_TRUE(generator->hasLastGoodImage(window));
  EXPECT_TRUE(generator->hasLastGoodImage(otherWindow));
}

TEST_F(ThumbnailGeneratorTest, OtherEngineEventsLeaveTheKeptImage) {
  // Appearance, a captured preview (even a blurry one) and a banner change neither drop the image
  // nor schedule its removal, since it survives past the one-second delay.
  enableFilter();
  takeCaptures();
  generator->filterDistorted(sharp, window);

  send(vitrail::WindowEvent::windowAppeared(recordOf(window)));
  send(vitrail::WindowEvent::previewCaptured(window, blurry));
  send(vitrail::WindowEvent::notificationBannerChanged());
  runtime.advanceBy(seconds(2));
  EXPECT_TRUE(generator->hasLastGoodImage(window));
}

}  // namespace
}  // namespace lumora::app
