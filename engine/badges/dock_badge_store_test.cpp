/*
 * Tests DockBadgeStore against a simulated desktop with three launched applications. Accessibility
 * attribute reads are counted, so each test can check how often the Dock is walked and how many
 * badges are read. Badges are set on the simulated Dock by bundle identifier, and the store is
 * read by pid. The tests cover change reporting, applications that leave the Dock or stop running,
 * the rebuild throttle, cache invalidation, refreshAll's batching, and a missing or unresponsive
 * Dock.
 */
#include "engine/badges/dock_badge_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/accessibility/testing/sim_desktop_fixture.h"
#include "platform/platform.h"
#include "platform/sim/sim_desktop.h"
#include "platform/testing/forwarding_accessibility.h"
#include "platform/testing/forwarding_platform.h"

namespace vitrail {
namespace {

namespace platform = lumora::platform;
namespace sim = lumora::platform::sim;
using lumora::runtime::seconds;
using namespace std::chrono_literals;
using testing::appSpec;

// The simulated desktop, with the attribute reads counted by attribute name: the store reads
// "AXChildren" only of the Dock (its application element and its item list), so those reads
// count the walks of the Dock.
class ReadCountingPlatform final : public platform::testing::ForwardingPlatform {
 public:
  explicit ReadCountingPlatform(platform::Platform& base)
      : ForwardingPlatform(base), accessibility_(base.accessibility()) {}

  std::uint64_t reads(const std::string& attribute) const { return accessibility_.reads(attribute); }

  // Overriding the accessibility accessor routes every attribute read the store makes through the
  // counter, while all other platform calls go straight to the simulated desktop.
  platform::Accessibility& accessibility() override { return accessibility_; }

 private:
  class CountingAccessibility final : public platform::testing::ForwardingAccessibility {
   public:
    explicit CountingAccessibility(platform::Accessibility& base) : ForwardingAccessibility(base) {}

    std::uint64_t reads(const std::string& attribute) const {
      std::lock_guard lock(mutex_);
      const auto found = reads_.find(attribute);
      return found == reads_.end() ? 0 : found->second;
    }

    // The count is raised under the mutex before forwarding, so a read that fails still counts.
    platform::AXResult<platform::Value> copyAttributeValue(const platform::Element& element,
                                                           const std::string& attribute) override {
      {
        std::lock_guard lock(mutex_);
        ++reads_[attribute];
      }
      return ForwardingAccessibility::copyAttributeValue(element, attribute);
    }

   private:
    mutable std::mutex mutex_;
    std::map<std::string, std::uint64_t> reads_;
  };

  CountingAccessibility accessibility_;
};

class DockBadgeStoreTest : public testing::SimDesktopTest {
 protected:
  DockBadgeStoreTest() {
    mail = desktop.launch(appSpec("com.example.mail", "Mail"));
    notes = desktop.launch(appSpec("com.example.notes", "Notes"));
    photos = desktop.launch(appSpec("com.example.photos", "Photos"));
    // Lets the launches settle before any test reads the Dock.
    runtime.runUntilIdle();
  }

  // Walks of the Dock since the test began: each reads "AXChildren" of the Dock and of its list.
  std::uint64_t dockWalks() const { return counting.reads(platform::ax::kChildren) / 2; }
  std::uint64_t badgeReads() const { return counting.reads(platform::ax::kStatusLabel); }

  // A running application that the Dock does not show.
  void leaveDock(Pid pid) { desktop.setActivationPolicy(pid, platform::ActivationPolicy::accessory); }

  ReadCountingPlatform counting{desktop};
  // Installs the counting platform for the store's calls; the store is declared after it, so it is
  // destroyed while the scope is still in place.
  platform::ScopedPlatform countingScope{counting};
  DockBadgeStore store;
  Pid mail = 0;
  Pid notes = 0;
  Pid photos = 0;
};

TEST_F(DockBadgeStoreTest, StoresTheBadgeTheDockShowsAndReportsOnlyChanges) {
  struct Step {
    std::optional<std::string> label;
    bool changed;
  };
  // Each step sets Mail's badge and refreshes; changed is true exactly when the stored value
  // differs from the previous step's, so repeating none or "3" reports nothing.
  const std::vector<Step> steps = {
      {std::nullopt, false},  // no badge, none stored
      {"3", true},
      {"3", false},
      {"4", true},
      {"", true},  // an empty badge is a badge
      {std::nullopt, true},
      {std::nullopt, false},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    desktop.setDockBadge("com.example.mail", steps[i].label);
    EXPECT_EQ(store.refresh(mail), steps[i].changed);
    EXPECT_EQ(store.badge(mail), steps[i].label);
  }
}

TEST_F(DockBadgeStoreTest, AnApplicationTheDockDoesNotShowLosesItsBadge) {
  desktop.setDockBadge("com.example.mail", "3");
  ASSERT_TRUE(store.refresh(mail));

  leaveDock(mail);
  // Invalidation makes the next refresh walk the Dock at once. Mail is not found there, so its
  // badge is removed, and the second refresh finds no entry left to remove.
  store.invalidateCache();

  EXPECT_TRUE(store.refresh(mail));
  EXPECT_EQ(store.badge(mail), std::nullopt);
  EXPECT_FALSE(store.refresh(mail));
}

TEST_F(DockBadgeStoreTest, AProcessThatIsNotRunningChangesNothing) {
  desktop.setDockBadge("com.example.mail", "3");
  ASSERT_TRUE(store.refresh(mail));

  desktop.terminate(mail);
  runtime.runUntilIdle();

  // Without a running application there is no name, so neither refresh nor refreshAll touches the
  // stored "3"; only removeBadge drops it.
  EXPECT_FALSE(store.refresh(mail));
  EXPECT_EQ(store.badge(mail), "3");
  EXPECT_EQ(store.refreshAll({mail}), std::set<Pid>{});
  EXPECT_EQ(store.badge(mail), "3");

  store.removeBadge(mail);
  EXPECT_EQ(store.badge(mail), std::nullopt);
}

TEST_F(DockBadgeStoreTest, AMissingNameWalksTheDockAtMostOnceEveryTwoSeconds) {
  leaveDock(notes);

  // Notes is never found, so each refresh asks for a rebuild: the first walks, the one 1.9 s later
  // is throttled, and the one at exactly 2 s walks again.
  store.refresh(notes);
  EXPECT_EQ(dockWalks(), 1u);

  runtime.advanceBy(1900ms);
  store.refresh(notes);
  EXPECT_EQ(dockWalks(), 1u);

  runtime.advanceBy(100ms);
  store.refresh(notes);
  EXPECT_EQ(dockWalks(), 2u);
}

TEST_F(DockBadgeStoreTest, ACachedItemCostsOneReadAndAnInvalidatedCacheIsWalkedAtOnce) {
  desktop.setDockBadge("com.example.mail", "3");
  store.refresh(mail);
  ASSERT_EQ(dockWalks(), 1u);
  const std::uint64_t readsBefore = badgeReads();

  desktop.setDockBadge("com.example.mail", "4");
  // The cached Mail item answers without a walk, at the cost of one status label read.
  EXPECT_TRUE(store.refresh(mail));
  EXPECT_EQ(dockWalks(), 1u);
  EXPECT_EQ(badgeReads(), readsBefore + 1);

  store.invalidateCache();
  store.refresh(mail);
  EXPECT_EQ(dockWalks(), 2u);
}

TEST_F(DockBadgeStoreTest, RefreshAllReportsTheProcessesWhoseBadgeChanged) {
  desktop.setDockBadge("com.example.mail", "3");
  desktop.setDockBadge("com.example.photos", "1");
  const Pid unknown = 9999;

  // The unknown pid has no name and is dropped, and the repeated Mail is read once. Notes has no
  // badge and no entry, so it is not reported.
  EXPECT_EQ(store.refreshAll({mail, notes, photos, unknown, mail}), (std::set<Pid>{mail, photos}));
  EXPECT_EQ(store.badge(mail), "3");
  EXPECT_EQ(store.badge(notes), std::nullopt);
  EXPECT_EQ(store.badge(photos), "1");

  EXPECT_EQ(store.refreshAll({mail, notes, photos}), std::set<Pid>{});

  desktop.setDockBadge("com.example.mail", "4");
  desktop.setDockBadge("com.example.notes", "7");
  desktop.setDockBadge("com.example.photos", std::nullopt);
  EXPECT_EQ(store.refreshAll({mail, notes, photos}), (std::set<Pid>{mail, notes, photos}));
  EXPECT_EQ(store.badge(mail), "4");
  EXPECT_EQ(store.badge(notes), "7");
  EXPECT_EQ(store.badge(photos), std::nullopt);
}

TEST_F(DockBadgeStoreTest, RefreshAllClearsTheBadgesOfNamesMissingFromTheCache) {
  desktop.setDockBadge("com.example.mail", "3");
  desktop.setDockBadge("com.example.notes", "2");
  ASSERT_EQ(store.refreshAll({mail, notes}), (std::set<Pid>{mail, notes}));

  leaveDock(notes);
  store.invalidateCache();

  // The emptied cache is rebuilt without Notes, so Notes loses its badge while Mail's unchanged
  // "3" is not reported.
  EXPECT_EQ(store.refreshAll({mail, notes}), std::set<Pid>{notes});
  EXPECT_EQ(store.badge(notes), std::nullopt);
}

// Only an empty cache is walked again: a newcomer waits for the invalidation its launch brings.
TEST_F(DockBadgeStoreTest, RefreshAllWalksTheDockOnlyWhenTheCacheIsEmpty) {
  store.refreshAll({mail});
  ASSERT_EQ(dockWalks(), 1u);

  const Pid maps = desktop.launch(appSpec("com.example.maps", "Maps"));
  runtime.runUntilIdle();
  desktop.setDockBadge("com.example.maps", "2");
  // Three seconds pass so the throttle cannot be what keeps the Dock from being walked; only the
  // non-empty cache does.
  runtime.advanceBy(seconds(3));

  EXPECT_EQ(store.refreshAll({maps}), std::set<Pid>{});
  EXPECT_EQ(dockWalks(), 1u);

  store.invalidateCache();
  EXPECT_EQ(store.refreshAll({maps}), std::set<Pid>{maps});
  EXPECT_EQ(store.badge(maps), "2");
}

TEST_F(DockBadgeStoreTest, WithoutADockNothingIsFoundAndStoredBadgesGo) {
  desktop.setDockBadge("com.example.mail", "3");
  ASSERT_TRUE(store.refresh(mail));

  // With the Dock gone, the rebuild finds no Dock and stamps no time, so refreshAll returns with
  // every badge kept, while refresh removes Mail's badge.
  desktop.terminate(sim::kDockPid);
  runtime.runUntilIdle();
  store.invalidateCache();

  EXPECT_EQ(store.refreshAll({mail, notes}), std::set<Pid>{});
  EXPECT_EQ(store.badge(mail), "3");
  EXPECT_TRUE(store.refresh(mail));
  EXPECT_EQ(store.badge(mail), std::nullopt);
}

TEST_F(DockBadgeStoreTest, ABadgeTheDockDoesNotAnswerForCountsAsNone) {
  desktop.setDockBadge("com.example.mail", "3");
  ASSERT_TRUE(store.refresh(mail));

  // The cached item is still found, but its label read fails and counts as no badge.
  desktop.hang(sim::kDockPid);

  EXPECT_TRUE(store.refresh(mail));
  EXPECT_EQ(store.badge(mail), std::nullopt);
}

}  // namespace
}  // namespace vitrail
