/*
 * Tests CapturedWindow's identity rules, the pairing of preview image and timestamp, the copy-with
 * methods and the owner lookup. Records are built through makeWindow with only the fields each
 * case cares about. image() makes a fresh 2x2 image on each call, so pointer equality tells two
 * images apart.
 */
#include "engine/model/captured_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "engine/model/testing/window_builder.h"
#include "engine/model/testing/workspace_doubles.h"
#include "platform/platform.h"

namespace vitrail {
namespace {

using lumora::platform::ImageData;
using lumora::runtime::VirtualRuntime;
using testing::makeWindow;
using testing::WindowSpec;

lumora::platform::Image image() { return std::make_shared<const ImageData>(ImageData{2, 2, {}}); }

// Equality and hash look only at id, pid and element. Title, bounds, flags, space and preview may
// all differ.
TEST(CapturedWindowIdentity, FieldsOutsideTheIdentityDoNotMatter) {
  CapturedWindow a = makeWindow({.id = 7, .pid = 40, .title = "One", .bounds = {{0, 0}, {100, 100}}});
  CapturedWindow b = makeWindow({.id = 7,
                                 .pid = 40,
                                 .title = std::nullopt,
                                 .bounds = {{5, 5}, {300, 200}},
                                 .minimized = true,
                                 .ownerHidden = true,
                                 .visible = false,
                                 .space = 9});
  b.setPreview(image(), VirtualRuntime::defaultStart());

  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<CapturedWindow>{}(a), std::hash<CapturedWindow>{}(b));
}

// Changing any one of id, pid or element on its own makes the records unequal.
TEST(CapturedWindowIdentity, IdOwnerAndElementEachTellRecordsApart) {
  const CapturedWindow base = makeWindow({.id = 7, .pid = 40, .element = 3});
  EXPECT_NE(base, makeWindow({.id = 8, .pid = 40, .element = 3}));
  EXPECT_NE(base, makeWindow({.id = 7, .pid = 41, .element = 3}));
  EXPECT_NE(base, makeWindow({.id = 7, .pid = 40, .element = 4}));
}

// Because the hash uses only the id, these two share a bucket, yet the set still holds two records
// since equality separates them.
TEST(CapturedWindowIdentity, HashIsTheIdAloneSoSameIdRecordsShareABucketButStayApart) {
  const CapturedWindow a = makeWindow({.id = 7, .pid = 40, .element = 3});
  const CapturedWindow b = makeWindow({.id = 7, .pid = 41, .element = 4});
  EXPECT_EQ(std::hash<CapturedWindow>{}(a), std::hash<CapturedWindow>{}(b));

  CapturedWindowSet set{a, b};
  EXPECT_EQ(set.size(), 2U);
  EXPECT_EQ(set.bucket(a), set.bucket(b));
}

// A null image also drops the timestamp, leaving no stale capture time.
TEST(CapturedWindowPreview, ImageAndTimestampChangeTogether) {
  CapturedWindow window = makeWindow({});
  EXPECT_EQ(window.preview(), nullptr);
  EXPECT_FALSE(window.previewTimestamp().has_value());

  const auto at = VirtualRuntime::defaultStart() + std::chrono::seconds(3);
  const auto picture = image();
  window.setPreview(picture, at);
  EXPECT_EQ(window.preview(), picture);
  EXPECT_EQ(window.previewTimestamp(), at);

  window.setPreview(nullptr, at);
  EXPECT_EQ(window.cachedPreview(), nullptr);
  EXPECT_FALSE(window.previewTimestamp().has_value());
}

// withTitle keeps equality and the same image pointer. withFrame changes its four fields but keeps
// title, creation time and preview time. withLastInteractionTime changes only that time.
TEST(CapturedWindowCopies, KeepIdentityImageAndUntouchedFields) {
  CapturedWindow window = makeWindow({.id = 5, .title = "Old", .fullscreen = true});
  const auto picture = image();
  window.setPreview(picture, VirtualRuntime::defaultStart());
  const auto later = VirtualRuntime::defaultStart() + std::chrono::seconds(10);

  const CapturedWindow retitled = window.withTitle("New");
  EXPECT_EQ(retitled, window);
  EXPECT_EQ(retitled.title(), "New");
  EXPECT_EQ(retitled.preview(), picture);
  EXPECT_EQ(retitled.lastInteractionTime(), window.lastInteractionTime());

  const CapturedWindow moved = window.withFrame({{1, 2}, {3, 4}}, false, std::nullopt, later);
  EXPECT_EQ(moved.bounds(), (lumora::platform::Rect{{1, 2}, {3, 4}}));
  EXPECT_FALSE(moved.isFullscreen());
  EXPECT_FALSE(moved.owningDisplayID().has_value());
  EXPECT_EQ(moved.lastInteractionTime(), later);
  EXPECT_EQ(moved.creationTime(), window.creationTime());
  EXPECT_EQ(moved.title(), "Old");
  EXPECT_EQ(moved.previewTimestamp(), window.previewTimestamp());

  const CapturedWindow focused = window.withLastInteractionTime(later);
  EXPECT_EQ(focused.lastInteractionTime(), later);
  EXPECT_EQ(focused.bounds(), window.bounds());
}

// The owner is queried again on each read, so the same unchanged record gives the application
// first and null once the workspace no longer knows pid 40.
TEST(CapturedWindowOwner, IsLookedUpOnEveryReadAndGoneWithTheProcess) {
  ::testing::NiceMock<testing::WorkspaceOnlyPlatform> platform;
  lumora::platform::ScopedPlatform scope(platform);
  const CapturedWindow window = makeWindow({.pid = 40});

  auto app = platform.addApplication(40);
  EXPECT_EQ(window.ownerApplication(), app);

  // ON_CALL replaces the lookup that addApplication set up, which stands for the process having
  // ended.
  ON_CALL(platform.workspaceMock, runningApplication(40)).WillByDefault(::testing::Return(nullptr));
  EXPECT_EQ(window.ownerApplication(), nullptr);
}

}  // namespace
}  // namespace vitrail
