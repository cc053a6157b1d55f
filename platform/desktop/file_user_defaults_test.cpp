#include "platform/desktop/file_user_defaults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/desktop/testing/temporary_folder.h"
#include "platform/desktop/value_json.h"

namespace lumora::platform {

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
    return std::make_unique<FileUserDefaults>(at, [this](const std::string& line) { reports.push_back(line); });
  }
  std::unique_ptr<FileUserDefaults> open() { return open(file); }

  // The one file the bad store was moved to.
  std::filesystem::path asideFile() const {
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
      if (entry.path().filename().string().starts_with("defaults.json.corrupt-")) aside.push_back(entry.path());
    }
    EXPECT_THAT(aside, SizeIs(1));
    return aside.empty() ? std::filesystem::path() : aside.front();
  }

  TemporaryFolder folder;
  std::filesystem::path file = folder.path() / "lumora2" / "defaults.json";
  std::vector<std::string> reports;
};

TEST_F(FileUserDefaultsTest, EveryKindComesBackFromTheFileAsStored) {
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
      {"removed", "gone"},
      {"storedAbsent", "gone"},
  };
  {
    auto defaults = open();
    for (const auto& [key, value] : values) defaults->set(key, value);
    defaults->remove("removed");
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
  EXPECT_THAT(reopened->keys(), SizeIs(values.size() - 2));
  EXPECT_THAT(reports, IsEmpty());
  EXPECT_THAT(entryNames(file.parent_path()), ElementsAre("defaults.json")) << "no temporary file stays behind";
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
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
  defaults->set("key", 1);
  for (const Case& c : cases) {
    reports.clear();
    defaults->set("key", c.value);
    EXPECT_THAT(reports, ElementsAre("user defaults cannot store " + c.what +
                                     " under \"key\"; only Booleans, finite numbers, strings, arrays and "
                                     "dictionaries of them can be stored"));
    EXPECT_EQ(defaults->object("key"), Value(1)) << c.what;
  }
  EXPECT_EQ(open()->object("key"), Value(1));
}

struct CorruptCase {
  std::string name;
  // The file's bytes; none puts a folder in the file's place.
  std::optional<std::string> contents;
  // The line's account of the problem, from its start (parse errors go on with nlohmann's text).
  std::string problem;
  bool withoutReadPermission = false;
};

TEST_F(FileUserDefaultsTest, ABadFileIsReportedOnceKeptAsideAndTheStoreStartsEmpty) {
  const std::vector<CorruptCase> cases{
      {"garbage bytes", std::string("\x00\xff\xfe garbage", 11), "is corrupt (parse error at line 1, column 1: "},
      {"empty file", "", "is corrupt (parse error at line 1, column 1: "},
      {"truncated JSON", "{\"hoverDelay\": 0.5, \"panelTh", "is corrupt (parse error at line 1, column 29: "},
      {"a JSON array", "[1, 2]", "is corrupt (not a JSON object)"},
      {"a null value", "{\"hoverDelay\": null}", "is corrupt (\"hoverDelay\" holds null)"},
      {"a folder in the file's place", std::nullopt, "is unreadable (Is a directory)"},
      {"a file without read permission", "{}", "is unreadable (Permission denied)", true},
  };
  const bool permissionsApply = folder.permissionsApply();
  for (const CorruptCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.withoutReadPermission && !permissionsApply) continue;  // running as root: every file is readable
    std::filesystem::remove_all(file.parent_path());
    if (c.contents) {
      writeText(file, *c.contents);
    } else {
      std::filesystem::create_directories(file / "inside");
    }
    if (c.withoutReadPermission) std::filesystem::permissions(file, std::filesystem::perms::none);
    reports.clear();

    auto defaults = open();

    const std::filesystem::path aside = asideFile();
    ASSERT_THAT(reports, SizeIs(1));
    EXPECT_THAT(reports[0], StartsWith("user defaults file " + file.string() + " " + c.problem));
    EXPECT_THAT(reports[0], EndsWith("; kept as " + aside.string() + ", using defaults"));
    EXPECT_EQ(reports[0].find_first_of("\n\r"), std::string::npos);
    EXPECT_THAT(aside.filename().string(), ::testing::MatchesRegex(R"(defaults\.json\.corrupt-[0-9]{8}T[0-9]{6}Z)"));
    if (c.contents) {
      std::filesystem::permissions(aside, std::filesystem::perms::owner_read);
      EXPECT_EQ(readText(aside), *c.contents) << "the bad file is kept as it was";
    } else {
      EXPECT_TRUE(std::filesystem::exists(aside / "inside"));
    }
    EXPECT_THAT(defaults->keys(), IsEmpty());

    defaults->set("hoverDelay", 0.5);
    EXPECT_EQ(open()->object("hoverDelay"), Value(0.5)) << "the next write makes a good file";
    EXPECT_THAT(reports, SizeIs(1));
  }
}

TEST_F(FileUserDefaultsTest, AFileSetAsideIsNeverOverwrittenByTheNextOne) {
  writeText(file, "first");
  open();
  writeText(file, "second");
  open();

  std::vector<std::string> kept;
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
    bool needsPermissions = false;
  };
  const std::filesystem::path blocker = folder.path() / "blocker";
  const std::filesystem::path readOnly = folder.path() / "read-only";
  const std::vector<Case> cases{
      {"a file where the folder should be", blocker / "defaults.json", [&] { writeText(blocker, "x"); },
       "cannot create the folder " + blocker.string() + ": Not a directory"},
      {"a read-only folder", readOnly / "defaults.json",
       [&] {
         std::filesystem::create_directory(readOnly);
         std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
       },
       "cannot create a temporary file in " + readOnly.string() + ": Permission denied", true},
  };
  const bool permissionsApply = folder.permissionsApply();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsPermissions && !permissionsApply) continue;  // running as root: the folder stays writable
    c.prepare();
    reports.clear();
    auto defaults = open(c.file);

    defaults->set("hoverDelay", 0.25);

    EXPECT_THAT(reports, ElementsAre("user defaults file " + c.file.string() + " could not be written (" + c.error +
                                     "); the change of \"hoverDelay\" is kept in memory only"));
    EXPECT_EQ(defaults->object("hoverDelay"), Value(0.25));
  }
  EXPECT_THAT(entryNames(folder.path()), ::testing::Each(::testing::Not(::testing::HasSubstr(".tmp-"))));
  if (std::filesystem::exists(readOnly)) {
    EXPECT_THAT(entryNames(readOnly), IsEmpty());
  }
}

TEST_F(FileUserDefaultsTest, ABadFileThatCannotBeMovedIsLeftAlone) {
  if (!folder.permissionsApply()) GTEST_SKIP() << "running as root: every folder is writable";
  writeText(file, "not json");
  std::filesystem::permissions(file.parent_path(),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

  auto defaults = open();
  defaults->set("hoverDelay", 0.25);

  ASSERT_THAT(reports, SizeIs(1));
  EXPECT_THAT(reports[0], StartsWith("user defaults file " + file.string() + " is corrupt (parse error"));
  EXPECT_THAT(reports[0], EndsWith("; it cannot be moved aside (Permission denied), so it is left as it is and "
                                   "changes are kept in memory only; using defaults"));
  EXPECT_EQ(defaults->object("hoverDelay"), Value(0.25));
  EXPECT_EQ(readText(file), "not json");
}

}  // namespace
}  // namespace lumora::platform::desktop
