/*
 * Tests FileUserDefaults against real files in a temporary folder: round trips of each storable
 * kind, refused values, corrupt and unreadable files, failed writes, the delayed and gathered
 * write, the write on destruction, merging with other writers, and use from many threads. The
 * fixture runs on a VirtualRuntime, so a queued write runs when a test advances that runtime's
 * clock. Every line the reporter gets lands in `reports`. The last test uses a ProductionRuntime
 * and real threads instead.
 */
#include "platform/desktop/file_user_defaults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/desktop/testing/temporary_folder.h"
#include "platform/desktop/testing/unprivileged_user.h"
#include "platform/desktop/value_json.h"
#include "runtime/production_runtime.h"
#include "runtime/virtual_runtime.h"

namespace lumora::platform {

// Lets gtest print a Value in failure messages as its JSON text, found by argument-dependent
// lookup in Value's namespace. A value toJson refuses prints the exception's text instead.
void PrintTo(const Value& value, std::ostream* out) {
  try {
    *out << desktop::toJson(value).dump();
  } catch (const std::exception& error) {
    *out << error.what();
  }
}

}  // namespace lumora::platform

namespace lumora::platform::desktop {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;
using testing::entryNames;
using testing::readText;
using testing::TemporaryFolder;
using testing::writeText;

class FileUserDefaultsTest : public ::testing::Test {
 protected:
  std::unique_ptr<FileUserDefaults> open(const std::filesystem::path& at) {
    // The reporter captures the fixture, so no store may outlive the test.
    return std::make_unique<FileUserDefaults>(at, [this](const std::string& line) { reports.push_back(line); });
  }
  std::unique_ptr<FileUserDefaults> open() { return open(file); }

  // The one file the bad store was moved to.
  std::filesystem::path asideFile() const {
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
      if (entry.path().filename().string().starts_with("defaults.json.corrupt-")) aside.push_back(entry.path());
    }
    // Exactly one file must have been set aside. With none, an empty path is returned, so the test
    // goes on to fail on its other checks rather than crash.
    EXPECT_THAT(aside, SizeIs(1));
    return aside.empty() ? std::filesystem::path() : aside.front();
  }

  // What the file holds, read without a store.
  nlohmann::json fileContents() const { return nlohmann::json::parse(readText(file)); }

  // Another writer replaces the file as the store does: a new file renamed over the old one.
  void replaceFile(const nlohmann::json& contents) const {
    // The new file is renamed over the old one, giving it a new inode, so the store's stamp sees a
    // different file.
    const std::filesystem::path temporary = file.parent_path() / "other-writer.tmp";
    writeText(temporary, contents.dump());
    std::filesystem::rename(temporary, file);
  }

  // runtime is declared before scopedRuntime, so it is built first and destroyed last.
  runtime::VirtualRuntime runtime;
  runtime::ScopedRuntime scopedRuntime{runtime};
  TemporaryFolder folder;
  // The lumora2 folder does not exist yet, so the first write must create it.
  std::filesystem::path file = folder.path() / "lumora2" / "defaults.json";
  std::vector<std::string> reports;
};

TEST_F(FileUserDefaultsTest, EveryKindComesBackFromTheFileAsStored) {
  // Array{} plus 98 wrappings makes 99 arrays inside the file's object: 100 levels, one fewer than
  // nested(101), which the corrupt-file test refuses.
  Value deepest = Array{};  // the deepest nesting a file may hold: 99 arrays in the file's object
  for (int level = 1; level < 99; ++level) deepest = Array{deepest};
  const std::vector<std::pair<std::string, Value>> values{
      {"true", true},
      {"false", false},
      {"zero", 0},
      {"zeroPointZero", 0.0},
      {"integralDouble", 200.0},
      {"negative", -7},
      {"largest", std::numeric_limits<std::int64_t>::max()},
      {"smallest", std::numeric_limits<std::int64_t>::min()},
      {"fraction", 0.1},
      {"subnormal", 5e-324},
      {"huge", 1.7976931348623157e308},
      {"empty", ""},
      {"text", "Lumora 2 — “quoted” \"\\ \n\t"},
      {"array", Array{1, 2.5, "x", true, Array{}, Dictionary{}}},
      {"dictionary", Dictionary{{"a", 1}, {"nested", Dictionary{{"b", Array{false}}}}}},
      {"deepest", deepest},
      {"removed", "gone"},
      {"storedAbsent", "gone"},
  };
  {
    // The braces end this store before reopening; its destructor writes everything, so no time
    // needs to pass.
    auto defaults = open();
    for (const auto& [key, value] : values) defaults->set(key, value);
    defaults->remove("removed");
    // Storing an absent value removes the key, just as remove() does.
    defaults->set("storedAbsent", Value());
  }

  auto reopened = open();
  for (const auto& [key, value] : values) {
    if (key == "removed" || key == "storedAbsent") {
      EXPECT_TRUE(reopened->object(key).isAbsent()) << key;
    } else {
      EXPECT_EQ(reopened->object(key), value) << key;
    }
  }
  // Every key but "removed" and "storedAbsent".
  EXPECT_THAT(reopened->keys(), SizeIs(values.size() - 2));
  EXPECT_THAT(reports, IsEmpty());
  EXPECT_THAT(entryNames(file.parent_path()), ElementsAre("defaults.json")) << "no temporary file stays behind";
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The permissions come from kFileMode, applied with fchmod.
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the file is the user's own";
}

TEST_F(FileUserDefaultsTest, ValuesTheFileCannotHoldAreRefusedAndChangeNothing) {
  struct Case {
    Value value;
    std::string what;
  };
  const std::vector<Case> cases{
      {Url{"https://example.com"}, "a URL"},
      {Data{1, 2, 3}, "data"},
      {Point{1, 2}, "an accessibility value"},
      {std::nan(""), "a non-finite number"},
      {std::numeric_limits<double>::infinity(), "a non-finite number"},
      {Array{1, Url{"file:///"}}, "a URL"},
      {Dictionary{{"inner", Data{}}}, "data"},
      {"caf\xe9", "text that is not UTF-8"},
  };
  auto defaults = open();
  // Storing 1 first lets each refusal be checked to leave 1 in place.
  defaults->set("key", 1);
  for (const Case& c : cases) {
    reports.clear();
    // The refusal is reported during set() itself. Text that is not UTF-8 is caught by the trial
    // dump in set, not later by a write.
    defaults->set("key", c.value);
    EXPECT_THAT(reports, ElementsAre("user defaults cannot store " + c.what +
                                     " under \"key\"; only Booleans, finite numbers, strings, arrays and "
                                     "dictionaries of them can be stored"));
    EXPECT_EQ(defaults->object("key"), Value(1)) << c.what;
  }
  // Destroying the store writes it, and the reopened store shows that the file holds 1 as well.
  defaults.reset();
  EXPECT_EQ(open()->object("key"), Value(1));
}

// `{"a": [[…]]}` with the object and the arrays nesting `levels` deep.
std::string nested(std::size_t levels) {
  // For example, nested(3) is {"a": [[]]}: the object plus two arrays.
  return "{\"a\": " + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
}

TEST_F(FileUserDefaultsTest, ABadFileIsReportedOnceKeptAsideAndTheStoreStartsEmpty) {
  struct Case {
    std::string name;
    std::string contents;
    // The line's account of the problem, from its start (parse errors go on with nlohmann's text).
    std::string problem;
  };
  const std::vector<Case> cases{
      {"garbage bytes", std::string("\x00\xff\xfe garbage", 11), "is corrupt (parse error at line 1, column 1: "},
      {"empty file", "", "is corrupt (parse error at line 1, column 1: "},
      {"truncated JSON", "{\"hoverDelay\": 0.5, \"panelTh", "is corrupt (parse error at line 1, column 29: "},
      {"a JSON array", "[1, 2]", "is corrupt (not a JSON object)"},
      {"a null value", "{\"hoverDelay\": null}", "is corrupt (\"hoverDelay\" holds null)"},
      {"a number out of range", "{\"hoverDelay\": -1e400}", "is corrupt (a number out of range)"},
      {"values nested too deep", nested(101), "is corrupt (values nested deeper than 100 levels)"},
      {"values nested deep enough to exhaust the stack", nested(1'000'000),
       "is corrupt (values nested deeper than 100 levels)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no folder at all.
    std::filesystem::remove_all(file.parent_path());
    writeText(file, c.contents);
    reports.clear();

    // The constructor reads the file at once, so the report and the aside file exist before any
    // call.
    auto defaults = open();

    const std::filesystem::path aside = asideFile();
    ASSERT_THAT(reports, SizeIs(1));
    EXPECT_THAT(reports[0], StartsWith("user defaults file " + file.string() + " " + c.problem));
    EXPECT_THAT(reports[0], EndsWith("; kept as " + aside.string() + ", using defaults"));
    EXPECT_EQ(reports[0].find_first_of("\n\r"), std::string::npos);
    // The suffix is utcStamp's %Y%m%dT%H%M%SZ. A second file set aside within the same second
    // would add "-2", which this case never meets.
    EXPECT_THAT(aside.filename().string(), ::testing::MatchesRegex(R"(defaults\.json\.corrupt-[0-9]{8}T[0-9]{6}Z)"));
    EXPECT_EQ(readText(aside), c.contents) << "the bad file is kept as it was";
    EXPECT_THAT(defaults->keys(), IsEmpty());

    defaults->set("hoverDelay", 0.5);
    // Advancing by exactly kWriteDelay runs the write scheduled by the set above.
    runtime.advanceBy(FileUserDefaults::kWriteDelay);
    EXPECT_EQ(open()->object("hoverDelay"), Value(0.5)) << "the next write makes a good file";
    // Still one line: the good write reports nothing.
    EXPECT_THAT(reports, SizeIs(1));
  }
}

// Only a file that cannot be parsed is corrupt: one that cannot be read may be perfectly good.
TEST_F(FileUserDefaultsTest, AFileThatCannotBeReadIsLeftAloneAndNotWrittenOverUntilItCanBe) {
  struct Case {
    std::string name;
    std::function<void()> block;
    std::string error;
  };
  // The folder can be opened but read() fails on it; the looping link makes stat itself fail. The
  // missing permission makes open fail. None of these counts as a missing file.
  const std::vector<Case> cases{
      {"a folder in the file's place", [&] { std::filesystem::create_directories(file / "inside"); },
       "Is a directory"},
      {"a link that leads round in a loop", [&] { std::filesystem::create_symlink(file.filename(), file); },
       "Too many levels of symbolic links"},
      {"a file without read permission",
       [&] {
         writeText(file, R"({"panelTheme": "light"})");
         std::filesystem::permissions(file, std::filesystem::perms::none);
       },
       "Permission denied"},
  };
  const testing::UnprivilegedUser user(folder.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(file.parent_path());
    std::filesystem::create_directories(file.parent_path());
    c.block();
    reports.clear();

    auto defaults = open();
    defaults->set("hoverDelay", 0.25);
    // Two seconds is well past the delay, yet nothing is written while the file cannot be read.
    runtime.advanceBy(std::chrono::seconds(2));

    EXPECT_THAT(reports, ElementsAre("user defaults file " + file.string() + " cannot be read (" + c.error +
                                     "); it is left as it is and changes are kept in memory until it can be read"));
    EXPECT_EQ(defaults->object("hoverDelay"), Value(0.25));
    EXPECT_THAT(entryNames(file.parent_path()), ElementsAre("defaults.json")) << "nothing set aside or written";

    // The file is removed and written anew. An unreadable state makes the next look read the file
    // even when its stamp has not changed.
    std::filesystem::remove_all(file);
    writeText(file, R"({"panelTheme": "dark"})");
    // The successful read makes the file writable again, and because a change is still unwritten,
    // install schedules a write.
    EXPECT_EQ(defaults->object("panelTheme"), Value("dark")) << "read at the first look once it can be";
    runtime.advanceBy(FileUserDefaults::kWriteDelay);
    EXPECT_EQ(fileContents(), (nlohmann::json{{"hoverDelay", 0.25}, {"panelTheme", "dark"}}))
        << "the change kept in memory is written then";
    // The single line is the one from the unreadable file; reading and writing again add none.
    EXPECT_THAT(reports, SizeIs(1));
  }
}

TEST_F(FileUserDefaultsTest, AFileSetAsideIsNeverOverwrittenByTheNextOne) {
  // "first" is no JSON, so opening the store sets it aside. The temporary store is destroyed at
  // the end of the statement with nothing to write, so defaults.json is gone until "second" is
  // written.
  writeText(file, "first");
  open();
  writeText(file, "second");
  open();

  std::vector<std::string> kept;
  // Only the two aside files are left in the folder. When both fall in the same second,
  // renameNoReplace gets EEXIST and the second one takes a "-2" name instead of replacing the
  // first.
  for (const auto& name : entryNames(file.parent_path())) kept.push_back(readText(file.parent_path() / name));
  std::sort(kept.begin(), kept.end());
  EXPECT_THAT(kept, ElementsAre("first", "second"));
  EXPECT_THAT(reports, SizeIs(2));
}

TEST_F(FileUserDefaultsTest, AFailedWriteIsReportedAndTheChangeStaysInMemory) {
  struct Case {
    std::string name;
    std::filesystem::path file;
    std::function<void()> prepare;
    std::string error;
  };
  const std::filesystem::path blocker = folder.path() / "blocker";
  const std::filesystem::path readOnly = folder.path() / "read-only";
  // With a regular file as blocker, stat of blocker/defaults.json fails with ENOTDIR, which the
  // store treats as a missing file, so opening reports nothing. The write then fails in
  // createFolders. The read-only folder fails later, at mkostemp.
  const std::vector<Case> cases{
      {"a file where the folder should be", blocker / "defaults.json", [&] { writeText(blocker, "x"); },
       "cannot create the folder " + blocker.string() + ": Not a directory"},
      {"a read-only folder", readOnly / "defaults.json",
       [&] {
         std::filesystem::create_directory(readOnly);
         std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
       },
       "cannot create a temporary file in " + readOnly.string() + ": Permission denied"},
  };
  const testing::UnprivilegedUser user(folder.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    reports.clear();
    auto defaults = open(c.file);

    // The first write fails with only hoverDelay. Since a failed write keeps its changes, the
    // second write carries hoverDelay and thumbnailWidth.
    defaults->set("hoverDelay", 0.25);
    runtime.advanceBy(FileUserDefaults::kWriteDelay);
    defaults->set("thumbnailWidth", 150);
    runtime.advanceBy(FileUserDefaults::kWriteDelay);

    const std::string head = "user defaults file " + c.file.string() + " could not be written (" + c.error + "); ";
    EXPECT_THAT(reports,
                ElementsAre(head + "the change of \"hoverDelay\" is kept in memory only",
                            head + "the changes of \"hoverDelay\", \"thumbnailWidth\" are kept in memory only"))
        << "the next write tries again with every change still unwritten";
    EXPECT_EQ(defaults->object("hoverDelay"), Value(0.25));
  }
  // A failure before any temporary file exists creates none, and a failure after it removes the
  // file again.
  EXPECT_THAT(entryNames(folder.path()), ::testing::Each(::testing::Not(::testing::HasSubstr(".tmp-"))));
  if (std::filesystem::exists(readOnly)) {
    EXPECT_THAT(entryNames(readOnly), IsEmpty());
  }
}

TEST_F(FileUserDefaultsTest, ABadFileThatCannotBeMovedIsLeftAlone) {
  const testing::UnprivilegedUser user(folder.path());
  writeText(file, "not json");
  // In a read-only folder the rename aside fails with EACCES, so the file stays where it is,
  // marked corrupt in place with its stamp.
  std::filesystem::permissions(file.parent_path(),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

  auto defaults = open();
  defaults->set("hoverDelay", 0.25);
  // No write happens while the file is corrupt in place.
  runtime.advanceBy(std::chrono::seconds(2));

  ASSERT_THAT(reports, SizeIs(1));
  EXPECT_THAT(reports[0], StartsWith("user defaults file " + file.string() + " is corrupt (parse error"));
  EXPECT_THAT(reports[0], EndsWith("; it cannot be moved aside (Permission denied), so it is left as it is and "
                                   "changes are kept in memory only; using defaults"));
  EXPECT_EQ(defaults->object("hoverDelay"), Value(0.25));
  EXPECT_EQ(readText(file), "not json");

  std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all);
  // Writing the file changes its stamp, so the next look reads it, finds it valid and schedules
  // the kept change.
  writeText(file, R"({"panelTheme": "dark"})");
  EXPECT_EQ(defaults->object("panelTheme"), Value("dark")) << "a mended file is read at the next look";
  // The destructor writes hoverDelay merged with the mended file's panelTheme.
  defaults.reset();
  EXPECT_THAT(reports, SizeIs(1));
  EXPECT_EQ(fileContents(), (nlohmann::json{{"hoverDelay", 0.25}, {"panelTheme", "dark"}}));
}

TEST_F(FileUserDefaultsTest, ChangesAreReadAtOnceAndWrittenTogetherAfterTheDelay) {
  using std::chrono::milliseconds;
  auto defaults = open();
  // This first change schedules the write for 500 ms from now; the later ones only add to the
  // unwritten changes.
  defaults->set("thumbnailWidth", 150);
  EXPECT_EQ(defaults->object("thumbnailWidth"), Value(150)) << "memory first";
  runtime.advanceBy(milliseconds(200));
  defaults->set("thumbnailWidth", 160);
  runtime.advanceBy(milliseconds(200));
  defaults->set("thumbnailWidth", 170);
  defaults->set("hoverDelay", 0.3);
  // A removal after a set leaves hoverDelay unwritten as a removal. With no file, the merge simply
  // leaves it out.
  defaults->remove("hoverDelay");
  defaults->set("panelTheme", "dark");
  // 200 + 200 + 99 = 499 ms, one short of the delay.
  runtime.advanceBy(milliseconds(99));
  EXPECT_FALSE(std::filesystem::exists(file)) << "nothing is written within the delay";

  runtime.advanceBy(milliseconds(1));
  EXPECT_EQ(fileContents(), (nlohmann::json{{"panelTheme", "dark"}, {"thumbnailWidth", 170}}))
      << "one write, the delay after the first change, carries every change since";

  const auto written = std::filesystem::last_write_time(file);
  const auto inodeOf = [](const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_ino;
  };
  const auto inode = inodeOf(file);
  // Both changes leave the merged values equal to the file's. writeUnwritten then only clears
  // them, so the inode and the modification time stay as they were.
  defaults->set("thumbnailWidth", 170);
  defaults->remove("never stored");
  runtime.advanceBy(std::chrono::seconds(5));
  EXPECT_EQ(inodeOf(file), inode) << "changes that leave the values as they are write nothing";
  EXPECT_EQ(std::filesystem::last_write_time(file), written);
  EXPECT_THAT(reports, IsEmpty());
}

TEST_F(FileUserDefaultsTest, AWriteStillPendingIsMadeWhenTheStoreGoes) {
  auto defaults = open();
  defaults->set("hoverDelay", 0.7);
  // The destructor writes on this thread at once.
  defaults.reset();
  EXPECT_EQ(fileContents(), (nlohmann::json{{"hoverDelay", 0.7}}));

  // The write still queued holds only a weak reference, finds the store gone and does nothing, so
  // the other writer's 0.9 stays.
  replaceFile({{"hoverDelay", 0.9}});
  runtime.advanceBy(std::chrono::seconds(2));
  EXPECT_EQ(fileContents(), (nlohmann::json{{"hoverDelay", 0.9}})) << "the scheduled write is gone with the store";
  EXPECT_THAT(reports, IsEmpty());
}

TEST_F(FileUserDefaultsTest, AnotherWritersChangesAreSeenAndKeptForTheKeysWeDidNotChange) {
  struct Case {
    std::string name;
    std::function<void(const nlohmann::json&)> write;
  };
  const std::vector<Case> cases{
      {"a second instance, which replaces the file", [&](const nlohmann::json& json) { replaceFile(json); }},
      {"an editor that writes the file in place",
       [&](const nlohmann::json& json) { std::ofstream(file, std::ios::binary | std::ios::trunc) << json.dump(2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(file.parent_path());
    // Our unwritten changes below are a=2 and the removal of b.
    writeText(file, nlohmann::json{{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}}.dump());
    auto defaults = open();
    defaults->set("a", 2);
    defaults->remove("b");

    // The other writer drops d, adds e and sets every other key to 9. Written in place, the file
    // keeps its inode, but the indented dump has a different size, so the stamp changes even on a
    // coarse clock.
    c.write({{"a", 9}, {"b", 9}, {"c", 9}, {"e", 9}});

    // The read compares stamps, finds a different file and reads it into memory before answering.
    EXPECT_EQ(defaults->object("c"), Value(9)) << "the other writer's change is read at the next look";
    EXPECT_EQ(defaults->object("a"), Value(2)) << "our unwritten change wins";
    EXPECT_TRUE(defaults->object("b").isAbsent()) << "so does our unwritten removal";
    // a is ours, b stays removed, and c and e are the other writer's. d is gone because the file
    // no longer has it.
    EXPECT_THAT(defaults->keys(), ElementsAre("a", "c", "e"));
    runtime.advanceBy(FileUserDefaults::kWriteDelay);
    EXPECT_EQ(fileContents(), (nlohmann::json{{"a", 2}, {"c", 9}, {"e", 9}}));
  }
  EXPECT_THAT(reports, IsEmpty());
}

TEST_F(FileUserDefaultsTest, TwoStoresOnOneFileKeepEachOthersChanges) {
  auto first = open();
  // Each store has its own queue and its own scheduled write. Whichever writes second reads the
  // first one's file and merges by key, so neither change is lost.
  auto second = open();
  first->set("hoverDelay", 0.6);
  second->set("panelTheme", "dark");
  first->set("animationEnabled", false);
  runtime.advanceBy(FileUserDefaults::kWriteDelay);

  const nlohmann::json both{{"animationEnabled", false}, {"hoverDelay", 0.6}, {"panelTheme", "dark"}};
  EXPECT_EQ(fileContents(), both);
  EXPECT_EQ(first->object("panelTheme"), Value("dark"));
  EXPECT_EQ(second->object("hoverDelay"), Value(0.6));

  second->remove("hoverDelay");
  // first has nothing unwritten left after its write. second's destructor writes the removal,
  // keeping the key first wrote.
  first.reset();
  second.reset();
  EXPECT_EQ(fileContents(), (nlohmann::json{{"animationEnabled", false}, {"panelTheme", "dark"}}));
  EXPECT_THAT(reports, IsEmpty());
}

// Real threads: changes and reads on several queues go on until the store's own queued write has
// landed in between them. The assertions hold under any interleaving; the sanitizer builds check
// the rest.
TEST(FileUserDefaultsConcurrencyTest, ChangesAndReadsOnManyThreadsMeetTheQueuedWrite) {
  constexpr int kQueues = 3;
  // Each queue runs at least 200 rounds, then goes on until the store's queued write has created
  // the file, or until the 30-second deadline.
  constexpr int kLeastRounds = 200;
  runtime::ProductionRuntime productionRuntime;
  runtime::ScopedRuntime scoped(productionRuntime);
  TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "defaults.json";
  std::atomic<int> reports{0};
  auto defaults = std::make_unique<FileUserDefaults>(file, [&reports](const std::string&) { ++reports; });

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::vector<std::shared_ptr<runtime::SerialQueue>> queues;
  std::vector<std::future<int>> lastRounds;
  for (int q = 0; q < kQueues; ++q) {
    auto done = std::make_shared<std::promise<int>>();
    lastRounds.push_back(done->get_future());
    queues.push_back(productionRuntime.makeSerialQueue("writer " + std::to_string(q)));
    queues.back()->post([&defaults, &file, deadline, q, done] {
      const std::string key = "key" + std::to_string(q);
      int round = 0;
      while (round < kLeastRounds || (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < deadline)) {
        ++round;
        defaults->set(key, round);
        // A read right after our own set must see it, because changes go to memory first, whatever
        // the other threads or the write are doing.
        if (defaults->object(key) != Value(round) || defaults->keys().empty()) {
          ADD_FAILURE() << key << " did not read back in round " << round;
          break;
        }
      }
      done->set_value(round);
    });
  }
  nlohmann::json expected = nlohmann::json::object();
  // get() waits for each queue's loop to end and gives that key's last round, which must be its
  // final value in the file.
  for (int q = 0; q < kQueues; ++q) expected["key" + std::to_string(q)] = lastRounds[static_cast<std::size_t>(q)].get();
  EXPECT_TRUE(std::filesystem::exists(file)) << "the queued write came while the threads were busy";
  // Rounds set after the queued write are written here by the destructor, so the file must match
  // `expected`.
  defaults.reset();

  EXPECT_EQ(nlohmann::json::parse(readText(file)), expected);
  EXPECT_EQ(reports.load(), 0);
}

}  // namespace
}  // namespace lumora::platform::desktop
