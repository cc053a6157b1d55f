/*
 * Checks WindowRepository through its public interface under a virtual runtime whose clock moves
 * only when a test blocks, so image stamps and freshness limits can be stated as exact offsets
 * from the runtime's start. Each fixture test gets a fresh repository and a log capture, so the
 * expected debug lines pin the order and wording of what store, suppress, clearSuppressions and
 * purify log. Tests are grouped by merging discoveries, suppressions, change reports, queries,
 * purify, images and a multi-threaded run. The static helpers are tested without the fixture.
 */
#include "engine/repository/window_repository.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/logging/testing/log_capture.h"
#include "engine/logging/logger.h"
#include "engine/model/testing/window_builder.h"
#include "engine/model/testing/workspace_doubles.h"
#include "runtime/spawn.h"
#include "runtime/virtual_runtime.h"

namespace vitrail {
namespace {

using lumora::platform::ImageData;
using lumora::runtime::VirtualRuntime;
using lumora::runtime::WallTime;
using testing::makeWindow;
using ::testing::UnorderedElementsAre;
using namespace std::chrono_literals;

// The process most tests use; kPid + 1 stands for a second process.
constexpr Pid kPid = 100;

// A new allocation on each call, so two results compare unequal as pointers; tests tell a stored
// image from a discovered one by identity, not by content.
lumora::platform::Image image() { return std::make_shared<const ImageData>(ImageData{4, 3, {}}); }

// Ids in the order given, so callers can check order with ElementsAre or ignore it with
// UnorderedElementsAre.
std::vector<WindowID> idsOf(const std::vector<CapturedWindow>& windows) {
  std::vector<WindowID> ids;
  for (const auto& window : windows) ids.push_back(window.id());
  return ids;
}

// Copies the set into a vector to reuse the overload above; the ids follow the set's iteration
// order.
std::vector<WindowID> idsOf(const CapturedWindowSet& windows) {
  return idsOf(std::vector<CapturedWindow>(windows.begin(), windows.end()));
}

class WindowRepositoryTest : public ::testing::Test {
 protected:
  // An absolute time as an offset from the virtual runtime's start; before any blocking, now is
  // at(0s).
  WallTime at(std::chrono::nanoseconds offset) const { return VirtualRuntime::defaultStart() + offset; }

  VirtualRuntime runtime;
  // Installs the runtime as current for the test; declared after runtime, so it is destroyed
  // first.
  lumora::runtime::ScopedRuntime scope{runtime};
  WindowRepository repository;
  // Collects log lines from construction on; tests call logs.clear() after setup so only the step
  // under test is checked.
  testing::LogCapture logs;
};

// --- merging discoveries ---

TEST_F(WindowRepositoryTest, StoreAddsNewWindowsAndLogsTheMerge) {
  // Two new ids into a process without records: both are added, the merge line shows old=0,
  // discovered=2, merged=2, and a second line summarizes the report.
  const ChangeReport report = repository.store(kPid, {makeWindow({.id = 1}), makeWindow({.id = 2})});

  EXPECT_THAT(idsOf(report.added), UnorderedElementsAre(1U, 2U));
  EXPECT_TRUE(report.removed.empty());
  EXPECT_TRUE(report.modified.empty());
  EXPECT_THAT(idsOf(repository.readCache(kPid)), UnorderedElementsAre(1U, 2U));
  EXPECT_THAT(logs.lines(),
              ::testing::ElementsAre("[DEBUG] Store merge result | pid=100, old=0, discovered=2, merged=2",
                                     "[DEBUG] Repository updated | pid=100, added=2, removed=0, modified=0"));
}

TEST_F(WindowRepositoryTest, StoreNeverDropsAStoredWindowAndAnEmptyDiscoveryReportsNothing) {
  repository.store(kPid, {makeWindow({.id = 1}), makeWindow({.id = 2})});
  logs.clear();

  // An empty discovery merges to the same two records; with nothing changed, only the merge line
  // is written and the "Repository updated" line is left out.
  const ChangeReport report = repository.store(kPid, {});

  EXPECT_FALSE(report.hasChanges());
  EXPECT_THAT(idsOf(repository.readCache(kPid)), UnorderedElementsAre(1U, 2U));
  EXPECT_THAT(logs.lines(),
              ::testing::ElementsAre("[DEBUG] Store merge result | pid=100, old=2, discovered=0, merged=2"));
}

TEST_F(WindowRepositoryTest, StoreReplacesARediscoveredWindowAndReportsItsChange) {
  repository.store(kPid, {makeWindow({.id = 1, .title = "Old"}), makeWindow({.id = 2})});
  logs.clear();

  // Rediscovering id 1 with a new title replaces its record; id 2, absent from the discovery,
  // stays, so merged=2 while discovered=1.
  const ChangeReport report = repository.store(kPid, {makeWindow({.id = 1, .title = "New"})});

  ASSERT_EQ(report.modified.size(), 1U);
  EXPECT_EQ(report.modified.begin()->title(), "New");
  EXPECT_EQ(repository.readCacheForWindowID(1)->title(), "New");
  EXPECT_EQ(repository.readCache(kPid).size(), 2U);
  EXPECT_THAT(logs.lines(),
              ::testing::ElementsAre("[DEBUG] Store merge result | pid=100, old=2, discovered=1, merged=2",
                                     "[DEBUG] Repository updated | pid=100, added=0, removed=0, modified=1"));
}

TEST_F(WindowRepositoryTest, StoreRemovesEveryStoredRecordOfARediscoveredId) {
  // One discovered element matching each stored record and one matching neither; in every case
  // both stored records of id 1 go and only the discovered record stays.
  for (int discoveredElement : {10, 11, 12}) {
    // updateCache writes the set as given, which lets the test plant two records with the same id.
    repository.updateCache(kPid, [](CapturedWindowSet& windows) {
      windows = {makeWindow({.id = 1, .element = 10}), makeWindow({.id = 1, .element = 11})};
    });

    repository.store(kPid, {makeWindow({.id = 1, .element = discoveredElement})});

    const auto stored = repository.readCache(kPid);
    ASSERT_EQ(stored.size(), 1U) << discoveredElement;
    EXPECT_EQ(stored.front(), makeWindow({.id = 1, .element = discoveredElement}));
  }
}

TEST_F(WindowRepositoryTest, StoreIntoAnIgnoredProcessChangesAndLogsNothing) {
  repository.store(kPid, {makeWindow({.id = 1})});
  logs.clear();
  // Ignoring the process after the first store: its record stays readable, but later discoveries
  // are neither merged nor logged.
  repository.setIgnoredPIDs({kPid});

  const ChangeReport report = repository.store(kPid, {makeWindow({.id = 2}), makeWindow({.id = 1, .title = "X"})});

  EXPECT_FALSE(report.hasChanges());
  const auto stored = repository.readCache(kPid);
  ASSERT_EQ(stored.size(), 1U);
  // "Window" is the builder's default title, so the original record survived the discovery that
  // carried title X.
  EXPECT_EQ(stored.front().title(), "Window");
  EXPECT_TRUE(logs.lines().empty());
}

TEST_F(WindowRepositoryTest, ARediscoveredWindowWithoutAnImageKeepsTheStoredOne) {
  repository.store(kPid, {makeWindow({.id = 1}), makeWindow({.id = 2})});
  const auto stored = image();
  // The clock moves 5 s before the images are stored and 5 s after, so the stored stamp at(5s)
  // differs from the discovered one at(10s) and shows which image survived.
  runtime.blockFor(5s);
  repository.storePreview(stored, 1);
  repository.storePreview(stored, 2);
  runtime.blockFor(5s);

  CapturedWindow ownImage = makeWindow({.id = 2});
  const auto fresh = image();
  ownImage.setPreview(fresh, at(10s));
  // Window 1 arrives without an image and keeps the stored one with its stamp; window 2 brings its
  // own, which replaces the stored one.
  repository.store(kPid, {makeWindow({.id = 1, .title = "Renamed"}), ownImage});

  const auto first = repository.readCacheForWindowID(1);
  EXPECT_EQ(first->title(), "Renamed");
  EXPECT_EQ(first->preview(), stored);
  EXPECT_EQ(first->previewTimestamp(), at(5s));
  const auto second = repository.readCacheForWindowID(2);
  EXPECT_EQ(second->preview(), fresh);
  EXPECT_EQ(second->previewTimestamp(), at(10s));
}

TEST_F(WindowRepositoryTest, TwoDiscoveredRecordsOfOneIdLeaveOneWithTheLatestImage) {
  repository.store(kPid, {makeWindow({.id = 1})});
  // Stamped at(0s), earlier than the discovered image's at(1s).
  repository.storePreview(image(), 1);
  const auto discovered = image();
  CapturedWindow withImage = makeWindow({.id = 1, .element = 10});
  withImage.setPreview(discovered, at(1s));

  // Whichever comes first in the set, the survivor carries the discovered image, not the stored one.
  repository.store(kPid, {withImage, makeWindow({.id = 1, .element = 11})});
  // Both discovered records of id 1 collapse into one.
  const auto stored = repository.readCache(kPid);
  ASSERT_EQ(stored.size(), 1U);
  EXPECT_EQ(stored.front().preview(), discovered);
  EXPECT_EQ(stored.front().previewTimestamp(), at(1s));

  // In a process with no stored image, two discovered records of one id, both without images,
  // still leave one record, and it has no image.
  repository.store(kPid + 1, {makeWindow({.id = 2, .pid = kPid + 1, .element = 20}),
                              makeWindow({.id = 2, .pid = kPid + 1, .element = 21})});
  ASSERT_EQ(repository.readCache(kPid + 1).size(), 1U);
  EXPECT_EQ(repository.readCache(kPid + 1).front().preview(), nullptr);
}

// --- suppressions ---

TEST_F(WindowRepositoryTest, ASuppressedWindowIsNeitherStoredNorReportedUntilCleared) {
  repository.store(kPid, {makeWindow({.id = 1}), makeWindow({.id = 2})});
  logs.clear();

  // Suppressing removes the stored record at once; suppressions are kept per process, so the same
  // id under kPid + 1 is not suppressed.
  repository.suppress(2, kPid);
  EXPECT_THAT(idsOf(repository.readCache(kPid)), UnorderedElementsAre(1U));
  EXPECT_TRUE(repository.isSuppressed(2, kPid));
  EXPECT_FALSE(repository.isSuppressed(2, kPid + 1));

  // Rediscovering both ids: id 1 is unchanged and id 2 is dropped, so nothing is reported and only
  // the merge line is logged, with merged=1.
  const ChangeReport report = repository.store(kPid, {makeWindow({.id = 1}), makeWindow({.id = 2})});
  EXPECT_FALSE(report.hasChanges());
  EXPECT_THAT(idsOf(repository.readCache(kPid)), UnorderedElementsAre(1U));
  EXPECT_TRUE(repository.isSuppressed(2, kPid));

  repository.clearSuppressions(kPid);
  repository.clearSuppressions(kPid);  // nothing left to clear: not logged
  EXPECT_FALSE(repository.isSuppressed(2, kPid));
  // With the suppression gone, id 2 merges as a new window.
  EXPECT_THAT(idsOf(repository.store(kPid, {makeWindow({.id = 2})}).added), UnorderedElementsAre(2U));

  // A store that changes nothing writes no update line, so the second line has no "Repository
  // updated" after it.
  EXPECT_THAT(logs.lines(),
              ::testing::ElementsAre("[DEBUG] Suppressed window | pid=100, windowID=2",
                                     "[DEBUG] Store merge result | pid=100, old=1, discovered=2, merged=1",
                                     "[DEBUG] Cleared suppressions | pid=100",
                                     "[DEBUG] Store merge result | pid=100, old=1, discovered=1, merged=2",
                                     "[DEBUG] Repository updated | pid=100, added=1, removed=0, modified=0"));
}

TEST_F(WindowRepositoryTest, ClearKeepsSuppressionsAndRemoveAllEndsThem) {
  repository.store(kPid, {makeWindow({.id = 1})});
  repository.suppress(2, kPid);

  // clear() empties the records of every process but leaves suppressions, so id 2 still cannot be
  // added afterwards.
  repository.clear();
  EXPECT_TRUE(repository.readAllCache().empty());
  EXPECT_TRUE(repository.isSuppressed(2, kPid));
  EXPECT_TRUE(repository.store(kPid, {makeWindow({.id = 2})}).added.empty());

  // removeAll drops the process's records and its suppressions together.
  repository.removeAll(kPid);
  EXPECT_FALSE(repository.isSuppressed(2, kPid));
  EXPECT_TRUE(repository.readCache(kPid).empty());
}

// --- change reports ---

struct ChangeCase {
  // Label printed with a failed expectation.
  const char* name;
  testing::WindowSpec after;
  bool modified;
};

TEST(ComputeChangeReport, OnlyTheVisibleStateMakesARecordModified) {
  // The title starts absent rather than empty, so the first case shows that absent and empty
  // titles count as different.
  const testing::WindowSpec before{.id = 1, .title = std::nullopt};
  const ChangeCase cases[] = {
      {"title absent to empty", {.id = 1, .title = ""}, true},
      {"minimized", {.id = 1, .title = std::nullopt, .minimized = true}, true},
      {"full screen", {.id = 1, .title = std::nullopt, .fullscreen = true}, true},
      {"owner hidden", {.id = 1, .title = std::nullopt, .ownerHidden = true}, true},
      {"bounds", {.id = 1, .title = std::nullopt, .bounds = {{10, 20}, {800, 601}}}, true},
      {"visibility alone", {.id = 1, .title = std::nullopt, .visible = false}, false},
      {"Space alone", {.id = 1, .title = std::nullopt, .space = 2}, false},
      {"element and time", {.id = 1, .element = 99, .title = std::nullopt, .lastInteraction = {}}, false},
  };
  for (const auto& c : cases) {
    // The same id on both sides, so the record can only be modified, never added or removed.
    const ChangeReport report = WindowRepository::computeChangeReport({makeWindow(before)}, {makeWindow(c.after)});
    EXPECT_EQ(report.modified.size(), c.modified ? 1U : 0U) << c.name;
    EXPECT_TRUE(report.added.empty() && report.removed.empty()) << c.name;
  }
}

TEST(ComputeChangeReport, SortsIdsIntoAddedAndRemoved) {
  const ChangeReport report = WindowRepository::computeChangeReport(
      {makeWindow({.id = 1}), makeWindow({.id = 2})}, {makeWindow({.id = 2}), makeWindow({.id = 3})});
  EXPECT_THAT(idsOf(report.added), UnorderedElementsAre(3U));
  // removed holds ids and is matched directly, while added holds records and goes through idsOf.
  EXPECT_THAT(report.removed, UnorderedElementsAre(1U));
  EXPECT_TRUE(report.modified.empty());
}

TEST_F(WindowRepositoryTest, ModifyStoresWhatTheMutationProducesAndReportsIt) {
  repository.store(kPid, {makeWindow({.id = 1}), makeWindow({.id = 2})});

  // The mutation erases id 1 from the copy; the stored set becomes what is left, and the report
  // compares it with the old set.
  const ChangeReport report = repository.modify(kPid, [](CapturedWindowSet& windows) {
    std::erase_if(windows, [](const CapturedWindow& w) { return w.id() == 1; });
  });
  EXPECT_THAT(report.removed, UnorderedElementsAre(1U));
  EXPECT_THAT(idsOf(repository.readCache(kPid)), UnorderedElementsAre(2U));

  // A process without an entry starts from an empty set, so everything the mutation inserts is
  // reported as added.
  const ChangeReport created =
      repository.modify(kPid + 1, [](CapturedWindowSet& windows) { windows.insert(makeWindow({.id = 5})); });
  EXPECT_THAT(idsOf(created.added), UnorderedElementsAre(5U));
}

// Replacing one record in place answers what modify() with the same replacement would report.
TEST_F(WindowRepositoryTest, UpdateWindowReplacesThePickedRecordAndSaysWhetherAReportWouldSeeIt) {
  // Builds a finder that returns the first record with the id, or the set's end when there is
  // none, the form updateWindow expects from find.
  const auto withID = [](WindowID id) {
    return [id](const CapturedWindowSet& windows) {
      return std::find_if(windows.begin(), windows.end(), [id](const CapturedWindow& w) { return w.id() == id; });
    };
  };
  // A fixed instant, so the interaction-only case moves lastInteractionTime alone, which a change
  // report does not compare.
  const WallTime later = at(5s);
  struct Case {
    const char* name;
    std::function<CapturedWindow(const CapturedWindow&)> change;
    bool modified;
  };
  // The frame case passes the record's own interaction time back, so only the frame changes; the
  // last case changes only that time.
  const Case cases[] = {
      {"new title", [](const CapturedWindow& w) { return w.withTitle("Renamed"); }, true},
      {"new frame",
       [](const CapturedWindow& w) { return w.withFrame({{1, 2}, {3, 4}}, false, 2U, w.lastInteractionTime()); }, true},
      {"interaction only", [&](const CapturedWindow& w) { return w.withLastInteractionTime(later); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh repository per case, so each starts from the same two records.
    WindowRepository store;
    store.store(kPid, {makeWindow({.id = 1}), makeWindow({.id = 2})});
    // The set modify() would leave for the same replacement: window 2 unchanged and window 1
    // changed.
    CapturedWindowSet expected{makeWindow({.id = 2})};
    expected.insert(c.change(makeWindow({.id = 1})));

    const auto update = store.updateWindow(kPid, withID(1), c.change);

    ASSERT_TRUE(update.has_value());
    EXPECT_EQ(update->modified, c.modified);
    EXPECT_EQ(update->window.title(), c.change(makeWindow({.id = 1})).title());
    const std::vector<CapturedWindow> stored = store.readCache(kPid);
    ASSERT_EQ(stored.size(), 2U);
    // Each stored record must be found in the expected set, and its title, bounds and interaction
    // time must match the expected record.
    for (const CapturedWindow& window : stored) {
      const auto want = expected.find(window);
      ASSERT_NE(want, expected.end());
      EXPECT_EQ(window.title(), want->title());
      EXPECT_EQ(window.bounds(), want->bounds());
      EXPECT_EQ(window.lastInteractionTime(), want->lastInteractionTime());
    }
  }

  // The fixture's repository has no records for kPid, so nothing is picked; the entry the call
  // creates reads back as no records.
  EXPECT_FALSE(repository.updateWindow(kPid, withID(1), [](const CapturedWindow& w) { return w; }).has_value())
      << "nothing to pick";
  EXPECT_TRUE(repository.readCache(kPid).empty());
}

TEST(WithOwnerHidden, CopiesEveryRecordWithTheNewFlagOnly) {
  CapturedWindow window = makeWindow({.id = 1, .title = "T"});
  window.setPreview(image(), VirtualRuntime::defaultStart());
  // One record with the flag off and one already on: both copies come out with it on.
  const auto copies = WindowRepository::withOwnerHidden({window, makeWindow({.id = 2, .ownerHidden = true})}, true);
  ASSERT_EQ(copies.size(), 2U);
  for (const auto& copy : copies) EXPECT_TRUE(copy.isOwnerHidden());
  // std::find uses record equality, which the changed flag does not affect; title and image carry
  // over unchanged.
  const auto first = std::find(copies.begin(), copies.end(), window);
  ASSERT_NE(first, copies.end());
  EXPECT_EQ(first->title(), "T");
  EXPECT_EQ(first->preview(), window.preview());
}

// --- queries ---

TEST_F(WindowRepositoryTest, ReadAllCacheListsEveryProcessMostRecentFirst) {
  // Interaction times of 1 s and 3 s in process 1 and 2 s in process 2 interleave, so the expected
  // order 11, 20, 10 shows the sort spans processes.
  repository.store(1, {makeWindow({.id = 10, .pid = 1, .lastInteraction = at(1s)}),
                       makeWindow({.id = 11, .pid = 1, .lastInteraction = at(3s)})});
  repository.store(2, {makeWindow({.id = 20, .pid = 2, .lastInteraction = at(2s)})});
  EXPECT_THAT(idsOf(repository.readAllCache()), ::testing::ElementsAre(11U, 20U, 10U));
}

TEST_F(WindowRepositoryTest, LookupsByBundleAndWindowId) {
  repository.store(1, {makeWindow({.id = 10, .pid = 1, .bundleID = "com.example.app"}),
                       makeWindow({.id = 11, .pid = 1, .bundleID = std::nullopt})});
  repository.store(2, {makeWindow({.id = 20, .pid = 2, .bundleID = "com.example.other"})});

  EXPECT_THAT(idsOf(repository.readCacheForBundleID("com.example.app")), UnorderedElementsAre(10U));
  // Bundle ids match exactly, case included; an empty id matches nothing, not even the record that
  // has none.
  EXPECT_TRUE(repository.readCacheForBundleID("com.example.APP").empty());
  EXPECT_TRUE(repository.readCacheForBundleID("").empty());
  EXPECT_EQ(repository.readCacheForWindowID(20)->ownerPID(), 2);
  EXPECT_FALSE(repository.readCacheForWindowID(99).has_value());
  // A process that was never stored reads as empty.
  EXPECT_TRUE(repository.readCache(3).empty());
}

TEST_F(WindowRepositoryTest, TrackedApplicationsAreTheLiveRegularOnes) {
  ::testing::NiceMock<testing::WorkspaceOnlyPlatform> platform;
  lumora::platform::ScopedPlatform platformScope(platform);
  // Application 1 is regular, 2 is an accessory, and 3 is never added, so only 1 comes back.
  const auto regular = platform.addApplication(1);
  platform.addApplication(2, lumora::platform::ActivationPolicy::accessory);
  repository.registerPID(1);
  repository.registerPID(2);
  repository.registerPID(3);  // the process has ended

  // The lookups run after the lock is released, so a workspace that reads the store is fine.
  ON_CALL(platform.workspaceMock, runningApplication(3)).WillByDefault([this](Pid) {
    // Reading the store inside the lookup would block on the non-recursive lock if
    // trackedApplications still held it.
    repository.readCache(3);
    return nullptr;
  });
  EXPECT_THAT(repository.trackedApplications(), ::testing::ElementsAre(regular));
}

TEST_F(WindowRepositoryTest, RegisterKeepsAnExistingEntry) {
  repository.store(kPid, {makeWindow({.id = 1})});
  // Registering a process that already has records leaves them in place.
  repository.registerPID(kPid);
  EXPECT_EQ(repository.readCache(kPid).size(), 1U);
}

TEST_F(WindowRepositoryTest, AsynchronousFormsAnswerAsTheQueriesDo) {
  using lumora::runtime::Task;
  repository.store(1, {makeWindow({.id = 10, .pid = 1, .lastInteraction = at(1s)}),
                       makeWindow({.id = 11, .pid = 1, .bundleID = std::nullopt, .lastInteraction = at(2s)})});
  CapturedWindowSet ofProcess;
  std::optional<CapturedWindow> byID;
  std::vector<CapturedWindow> all;
  std::vector<CapturedWindow> ofBundle;
  // The queries run as a task on the runtime's pool; runUntilIdle drives it to completion before
  // the results are read.
  lumora::runtime::spawn(runtime.pool(), lumora::runtime::asTask([&]() -> Task<void> {
    ofProcess = co_await repository.fetch(1);
    byID = co_await repository.fetchForWindowID(11);
    all = co_await repository.fetchAll();
    // Window 11 has no bundle id, so only window 10 matches.
    ofBundle = co_await repository.fetchForBundleID("com.example.app");
  }));
  runtime.runUntilIdle();

  EXPECT_THAT(idsOf(ofProcess), UnorderedElementsAre(10U, 11U));
  EXPECT_EQ(byID->id(), 11U);
  // fetchAll keeps readAllCache's order: window 11 at 2 s before window 10 at 1 s.
  EXPECT_THAT(idsOf(all), ::testing::ElementsAre(11U, 10U));
  EXPECT_THAT(idsOf(ofBundle), ::testing::ElementsAre(10U));
}

// --- purify ---

TEST_F(WindowRepositoryTest, PurifyOfAProcessWithoutWindowsReturnsNothingAndLogsNothing) {
  bool asked = false;
  // The validator notes whether it ran; with no records purify never calls it and logs nothing.
  EXPECT_TRUE(repository.purify(kPid, [&](const lumora::platform::Element&) { return asked = true; }).empty());
  EXPECT_FALSE(asked);
  EXPECT_TRUE(logs.lines().empty());
}

TEST_F(WindowRepositoryTest, PurifyDropsInvalidWindowsButKeepsOnesReplacedDuringTheTests) {
  repository.store(kPid, {makeWindow({.id = 1}), makeWindow({.id = 2}), makeWindow({.id = 3})});
  logs.clear();

  // The tests run without the lock, so the store can change meanwhile: window 3 gets a new element.
  const CapturedWindowSet remaining = repository.purify(kPid, [this](const lumora::platform::Element& element) {
    // Window 3 gets a new element while its own test runs; the validator then rejects the old
    // element, yet the replaced record is kept.
    if (element == testing::element(3)) repository.store(kPid, {makeWindow({.id = 3, .element = 33})});
    return element == testing::element(1);
  });

  // Window 1 passed, 2 failed and was purged, 3 failed but had been replaced, so 1 and 3 remain.
  EXPECT_THAT(idsOf(remaining), UnorderedElementsAre(1U, 3U));
  EXPECT_EQ(repository.readCacheForWindowID(3)->axElement(), testing::element(33));
  // The store inside the validator logs between purify's check line and its purge line.
  EXPECT_EQ(logs.lines().front(), "[DEBUG] Purify checking | pid=100, cached=3");
  EXPECT_EQ(logs.lines().back(), "[DEBUG] Purging invalid windows | pid=100, count=1, ids=[2]");
}

TEST_F(WindowRepositoryTest, PurifyListsThePurgedIdsInOrderOfRemoval) {
  repository.store(kPid, {makeWindow({.id = 1}), makeWindow({.id = 2}), makeWindow({.id = 3})});
  logs.clear();
  // Every test fails, so all three records go; the set's iteration order decides the listed order,
  // hence the pattern accepts 1, 2 and 3 in any order.
  EXPECT_TRUE(repository.purify(kPid, [](const lumora::platform::Element&) { return false; }).empty());
  // Only the check line and one purge line listing all ids.
  ASSERT_EQ(logs.lines().size(), 2U);
  EXPECT_THAT(logs.lines().back(), ::testing::MatchesRegex(R"(\[DEBUG\] Purging invalid windows \| pid=100, count=3, )"
                                                         R"(ids=\[[123], [123], [123]\])"));
}

// --- previews ---

TEST_F(WindowRepositoryTest, StorePreviewStampsTheImageNowAndIgnoresUnknownWindows) {
  repository.store(kPid, {makeWindow({.id = 1})});
  // Moves the clock 7 s so the stamp shows the image is stamped when stored.
  runtime.blockFor(7s);
  const auto picture = image();

  // An unknown id stores nothing anywhere: window 1 stays without an image.
  repository.storePreview(picture, 99);
  EXPECT_EQ(repository.readCacheForWindowID(1)->preview(), nullptr);
  EXPECT_EQ(repository.fetchPreview(99), nullptr);

  repository.storePreview(picture, 1);
  EXPECT_EQ(repository.fetchPreview(1), picture);
  EXPECT_EQ(repository.readCacheForWindowID(1)->previewTimestamp(), at(7s));
}

TEST_F(WindowRepositoryTest, FreshnessIncludesExactlyTheCacheDuration) {
  repository.store(kPid, {makeWindow({.id = 1}), makeWindow({.id = 2})});
  repository.store(kPid + 1, {makeWindow({.id = 3, .pid = kPid + 1})});
  // Images 1 and 3 are stamped at(0s); image 2 comes 1 ns later.
  repository.storePreview(image(), 1);
  repository.storePreview(image(), 3);
  runtime.blockFor(1ns);
  repository.storePreview(image(), 2);

  runtime.blockFor(30s);  // window 1 is a moment older than the limit, window 2 exactly at it
  EXPECT_THAT(repository.windowIDsWithFreshPreviews(kPid), UnorderedElementsAre(2U));
  // The form without a process spans every process; window 3 in kPid + 1 is as old as window 1 and
  // also stale.
  EXPECT_TRUE(repository.windowIDsWithFreshPreviews().contains(2));
  EXPECT_NE(repository.fetchPreview(1), nullptr);  // stale images are still served

  // Raising the limit to 60 s makes all three fresh again without new stamps.
  repository.setPreviewCacheDuration(60);
  EXPECT_THAT(repository.windowIDsWithFreshPreviews(), UnorderedElementsAre(1U, 2U, 3U));
}

TEST_F(WindowRepositoryTest, PurgeClearsOnlyImagesOlderThanTheCacheDuration) {
  repository.store(kPid, {makeWindow({.id = 1}), makeWindow({.id = 2})});
  repository.storePreview(image(), 1);
  runtime.blockFor(1ns);
  repository.storePreview(image(), 2);
  runtime.blockFor(30s);

  // The same ages as above: image 1 is 1 ns past 30 s and cleared, image 2 at exactly 30 s stays.
  repository.purgeExpiredPreviews();

  const auto purged = repository.readCacheForWindowID(1);
  EXPECT_EQ(purged->preview(), nullptr);
  // Purging clears the image and its stamp but keeps the record.
  EXPECT_FALSE(purged->previewTimestamp().has_value());
  EXPECT_NE(repository.fetchPreview(2), nullptr);
  EXPECT_EQ(repository.readCache(kPid).size(), 2U);
}

// --- concurrency ---

// Several engine contexts use the store at once; ThreadSanitizer builds check the locking.
TEST_F(WindowRepositoryTest, ConcurrentStoresReadsAndPurgesAreSafe) {
  std::atomic<int> logged{0};
  // Counts log calls from every thread; the counter is atomic because the handler runs on all of
  // them.
  Logger::setLogHandler([&](Logger::Level, std::string_view, std::optional<std::string_view>) { logged++; });
  constexpr int kRounds = 200;
  {
    std::vector<std::jthread> threads;
    for (Pid pid = 1; pid <= 3; ++pid) {
      threads.emplace_back([this, pid] {
        for (int i = 0; i < kRounds; ++i) {
          // Ten ids per process, pid * 1000 + 0 to 9, so ids never repeat across processes.
          const auto id = static_cast<WindowID>(pid * 1000 + i % 10);
          repository.store(pid, {makeWindow({.id = id, .pid = pid, .title = std::to_string(i)})});
          repository.storePreview(image(), id);
          // Every 20th round suppresses the id just stored, mixing removals into the merges.
          if (i % 20 == 0) repository.suppress(id, pid);
        }
      });
    }
    // A fourth thread purifies the three processes in turn, keeping elements with an even hash,
    // and reads and purges images at the same time.
    threads.emplace_back([this] {
      for (int i = 0; i < kRounds; ++i) {
        repository.purify(1 + i % 3, [](const lumora::platform::Element& e) { return e.hash() % 2 == 0; });
        repository.readAllCache();
        repository.windowIDsWithFreshPreviews();
        repository.purgeExpiredPreviews();
      }
    });
  }
  // After the joins, each process's records still belong to that process.
  for (Pid pid = 1; pid <= 3; ++pid) {
    for (const auto& window : repository.readCache(pid)) EXPECT_EQ(window.ownerPID(), pid);
  }
  // At least one log line was written during the run.
  EXPECT_GT(logged.load(), 0);
}

}  // namespace
}  // namespace vitrail
