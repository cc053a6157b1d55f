/*
 * Tests Animation and TimingCurve against a virtual runtime, so time moves only when a test calls
 * advanceBy. The fixture's `play` starts an animation from 0 to 10 and records each value it steps
 * through and the virtual time of each completion. The tests check the frame count and the final
 * value, the shape of the cubic and spring curves, and that cancelling, restarting or destroying
 * an animation stops both its steps and its completion, even when the cancel comes from inside a
 * step.
 */
#include "app/qt/animation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "runtime/virtual_runtime.h"

namespace lumora::app {
namespace {

using runtime::seconds;

class AnimationTest : public ::testing::Test {
 protected:
  // Starts `animation` from 0 to 10, recording every value and the completion's time.
  void play(Animation& animation, TimingCurve curve) {
    animation.start(0, 10, curve, [this](double v) { values.push_back(v); },
                    [this] { completedAt.push_back(runtime.now()); });
  }

  runtime::VirtualRuntime runtime;
  // Members are built in declaration order and destroyed in reverse, so `scope` is made after
  // `runtime` exists and goes before it does.
  runtime::ScopedRuntime scope{runtime};
  std::vector<double> values;
  std::vector<runtime::Duration> completedAt;
};

TEST_F(AnimationTest, PlaysAtSixtyFramesASecondFromStartToExactlyTheTargetThenCompletesOnce) {
  Animation animation;
  play(animation, TimingCurve::easeOut(seconds(0.15)));
  // The start value arrives at once from start(), before any time passes.
  EXPECT_EQ(values, std::vector<double>{0});

  // 0.149 s is just short of the 0.15 s duration, so the animation must still be running.
  runtime.advanceBy(seconds(0.149));
  EXPECT_TRUE(completedAt.empty());
  EXPECT_TRUE(animation.isRunning());
  runtime.advanceBy(seconds(1));
  ASSERT_EQ(completedAt.size(), 1u);
  // The completion is stamped at the curve's end, 0.15 s, not at the 1.149 s the clock reached.
  EXPECT_EQ(completedAt[0], seconds(0.15));
  EXPECT_FALSE(animation.isRunning());
  // 0.15 s at 60 Hz: the start, eight frames between, and the end.
  EXPECT_EQ(values.size(), 10u);
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  EXPECT_EQ(values.back(), 10);
}

// The platform's cubic timing functions, read at the middle of their time.
TEST_F(AnimationTest, CubicCurvesFollowThePlatformsTimingFunctions) {
  const struct {
    TimingCurve curve;
    double atHalfTime;
  } cases[] = {
      {TimingCurve::easeIn(seconds(1)), 0.3153},
      {TimingCurve::easeOut(seconds(1)), 0.6847},
      {TimingCurve::easeInOut(seconds(1)), 0.5},
  };
  for (const auto& c : cases) {
    // A tolerance of 1e-3 admits the curve's numeric solution, while both endpoints must be exact.
    EXPECT_NEAR(c.curve.progress(seconds(0.5)), c.atHalfTime, 1e-3);
    EXPECT_EQ(c.curve.progress(seconds(0)), 0);
    EXPECT_EQ(c.curve.progress(seconds(1)), 1);
  }
  EXPECT_LT(TimingCurve::easeIn(seconds(1)).progress(seconds(0.1)), 0.05) << "starts slowly";
  EXPECT_GT(TimingCurve::easeOut(seconds(1)).progress(seconds(0.1)), 0.15) << "starts fast";
}

// Response 0.2 s with damping 0.7: a bounce of about 4.6 % past the target, settled within a
// third of a second.
TEST_F(AnimationTest, AnUnderdampedSpringOvershootsThenSettlesOnTheTarget) {
  const TimingCurve spring = TimingCurve::spring(0.2, 0.7);
  EXPECT_GT(spring.duration(), seconds(0.25));
  EXPECT_LT(spring.duration(), seconds(0.4));
  Animation animation;
  play(animation, spring);
  runtime.advanceBy(seconds(1));
  ASSERT_EQ(completedAt.size(), 1u);
  EXPECT_EQ(completedAt[0], spring.duration());
  // The range is 10, so a 4.6 % overshoot peaks at 10 + 0.46 = 10.46.
  EXPECT_NEAR(*std::max_element(values.begin(), values.end()), 10.46, 0.05);
  EXPECT_EQ(values.back(), 10);

  const TimingCurve critical = TimingCurve::spring(0.2, 1.0);
  // Damping 1.0 is critical, so a sample every 0.01 s across the first second must never pass the
  // target.
  for (double t = 0; t < 1; t += 0.01) EXPECT_LE(critical.progress(seconds(t)), 1.0);
}

TEST_F(AnimationTest, CancellingRestartingOrDestroyingStopsTheFramesAndTheCompletion) {
  Animation animation;
  play(animation, TimingCurve::easeInOut(seconds(0.5)));
  runtime.advanceBy(seconds(0.1));
  animation.cancel();
  const std::size_t framesWhenCancelled = values.size();
  runtime.advanceBy(seconds(1));
  EXPECT_EQ(values.size(), framesWhenCancelled);
  EXPECT_TRUE(completedAt.empty());

  play(animation, TimingCurve::easeInOut(seconds(0.5)));
  runtime.advanceBy(seconds(0.1));
  bool replacedCompleted = false;
  // Starting a running animation replaces it, so only the new completion may fire.
  animation.start(5, 0, TimingCurve::easeIn(seconds(0.2)), [](double) {}, [&] { replacedCompleted = true; });
  runtime.advanceBy(seconds(1));
  EXPECT_TRUE(completedAt.empty()) << "the replaced animation never completes";
  EXPECT_TRUE(replacedCompleted);

  auto doomed = std::make_unique<Animation>();
  play(*doomed, TimingCurve::easeOut(seconds(0.5)));
  // Destroying the Animation mid-flight must also drop its pending frames and completion.
  doomed.reset();
  runtime.advanceBy(seconds(1));
  EXPECT_TRUE(completedAt.empty());
}

TEST_F(AnimationTest, AStepMayCancelItsOwnAnimation) {
  Animation animation;
  int steps = 0;
  animation.start(0, 1, TimingCurve::easeIn(seconds(0.5)), [&](double) {
    // Cancels from inside the third step; steps must then stay at 3 as time moves on.
    if (++steps == 3) animation.cancel();
  });
  runtime.advanceBy(seconds(1));
  EXPECT_EQ(steps, 3);
  EXPECT_FALSE(animation.isRunning());
}

}  // namespace
}  // namespace lumora::app
