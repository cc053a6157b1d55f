/*
 * Checks WindowEvent's case bookkeeping: each factory's event reports the Kind at the position of
 * its payload alternative, and as<> returns the payload only for the case the event holds.
 */
#include "engine/model/window_event.h"

#include <gtest/gtest.h>

#include "engine/model/testing/window_builder.h"

namespace vitrail {
namespace {

using Kind = WindowEvent::Kind;

TEST(WindowEvent, KindFollowsThePayloadsCase) {
  const CapturedWindow window = testing::makeWindow({.id = 9});
  const struct {
    WindowEvent event;
    Kind kind;
  } cases[] = {
      {WindowEvent::windowAppeared(window), Kind::windowAppeared},
      {WindowEvent::windowDisappeared(9), Kind::windowDisappeared},
      {WindowEvent::windowChanged(window), Kind::windowChanged},
      {WindowEvent::previewCaptured(9, nullptr), Kind::previewCaptured},
      {WindowEvent::notificationBannerChanged(), Kind::notificationBannerChanged},
  };
  // The kind is streamed as its integer, which names the failing case.
  for (const auto& c : cases) EXPECT_EQ(c.event.kind(), c.kind) << static_cast<int>(c.kind);
}

TEST(WindowEvent, PayloadIsReadThroughItsCase) {
  const WindowEvent event = WindowEvent::windowChanged(testing::makeWindow({.id = 9, .title = "New"}));
  ASSERT_NE(event.as<WindowEvent::WindowChanged>(), nullptr);
  EXPECT_EQ(event.as<WindowEvent::WindowChanged>()->window.title(), "New");
  // Another case gives null even though WindowAppeared holds the same CapturedWindow field.
  EXPECT_EQ(event.as<WindowEvent::WindowAppeared>(), nullptr);
}

}  // namespace
}  // namespace vitrail
