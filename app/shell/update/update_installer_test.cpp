/*
 * Tests UpdateInstaller against real folders in a temporary root: the fixture writes an installed
 * version into "Lumora 2" (a name with a space), beside the path where each test writes its
 * package. runInstaller drives one installer to its completion through the virtual runtime and
 * reduces every outcome, whether a constructor refusal or a later failure, to one optional
 * message, while the diagnostic sink collects every line the installer writes. Parameterized
 * suites feed refused packages and failing swap or removal steps, and check that the install
 * folder still holds one whole version afterwards. Separate tests cover exchangeFolders, the name
 * and type filtering of removeLeftovers, and canReplace.
 */
#include "app/shell/update/update_installer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>


#include "app/diagnostics/diagnostic_output.h"
#include "app/shell/update/testing/loopback_http_server.h"
#include "app/shell/update/testing/update_fixtures.h"
#include "app/shell/update/update_error.h"
#include "platform/desktop/testing/unprivileged_user.h"
#include "runtime/virtual_runtime.h"

namespace lumora::app {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::entryNames;
using testing::Files;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::readFiles;
using testing::TarEntry;

// Holds share/old-only.txt, which the new version lacks, so an install that merged folders instead
// of swapping them would show an extra file in readFiles.
const Files kInstalled = {
    {".lumora2-install", ""}, {"lumora", "old program"}, {"share/old-only.txt", "gone after the update"}};
const Files kNewVersion = {{".lumora2-install", ""}, {"lumora", "new program"}, {"share/notes.txt", "what changed"}};

// Sets an environment variable for the scope's lifetime.
class ScopedEnvironment {
 public:
  // Reads whether the variable is set, and its value, before overwriting it, so the destructor can
  // tell a variable that was set to an empty value from one that was not set at all.
  ScopedEnvironment(const char* name, const QByteArray& value)
      : name_(name), hadValue_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name)) {
    qputenv(name, value);
  }
  ~ScopedEnvironment() {
    // A variable that was set is restored to its old value; one that was not set is removed rather
    // than left empty.
    if (hadValue_) {
      qputenv(name_, previous_);
    } else {
      qunsetenv(name_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  bool hadValue_;
  QByteArray previous_;
};

class UpdateInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A space in the path: tar's arguments never pass through a shell.
    testing::writeFiles(install, kInstalled);
    // Permissions that differ from the defaults, so the first test can show that swapIn gives the
    // new folder the old folder's permissions.
    fs::permissions(install, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }

  void writePackage(const QByteArray& bytes) const {
    QFile file(QString::fromStdString(package.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // Runs the installer to its end; its error, if any, whether it refused at once or later.
  std::optional<std::string> runInstaller(InstallFileSteps steps = {}) {
    // The outer optional records whether done ran at all; the inner one is the error, so a
    // successful nullopt can be told apart from no completion.
    std::optional<std::optional<std::string>> outcome;
    try {
      // The installer is destroyed as the try block ends; if spinUntil gives up, outcome stays
      // empty and the result is "never ended".
      UpdateInstaller installer(
          package, install, [&](const std::optional<std::string>& error) { outcome = error; }, std::move(steps));
      EXPECT_TRUE(testing::spinUntil(runtime, [&] { return outcome.has_value(); }));
    } catch (const UpdateError& refused) {
      return refused.what();
    }
    return outcome.value_or("never ended");
  }

  // The hidden folders an install leaves beside the install folder when it cannot remove them.
  std::vector<fs::path> leftovers() const {
    std::vector<fs::path> found;
    for (const std::string& name : entryNames(install.parent_path())) {
      // The same hidden prefix that stagingPrefix builds for the folder name "Lumora 2".
      if (name.starts_with(".Lumora 2.update-")) found.push_back(install.parent_path() / name);
    }
    return found;
  }

  runtime::VirtualRuntime runtime;
  runtime::ScopedRuntime scopedRuntime{runtime};
  QTemporaryDir root;
  fs::path install = fs::path(root.path().toStdString()) / "Lumora 2";
  fs::path package = fs::path(root.path().toStdString()) / "Lumora2-1.2.tar.gz";
  std::vector<std::string> diagnostics;
  ScopedDiagnosticSink diagnosticSink{[this](const std::string& line) { diagnostics.push_back(line); }};
};

TEST_F(UpdateInstallerTest, ReplacesTheInstallFolderWithThePackagesContents) {
  writePackage(testing::makePackage(kNewVersion));

  EXPECT_EQ(runInstaller(), std::nullopt);

  EXPECT_EQ(readFiles(install), kNewVersion);
  // Neither the unpacked folder nor the old version is left beside it, nor the unpacked archive.
  EXPECT_THAT(entryNames(install.parent_path()), ElementsAre("Lumora 2", "Lumora2-1.2.tar.gz"));
  EXPECT_EQ(fs::status(install).permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_THAT(diagnostics, IsEmpty());
}

// Archives that hold what a package must not, each otherwise a whole install folder.
QByteArray craftedPackage(std::vector<TarEntry> entries) {
  // The entries that every package needs come first (the root folder, the marker, the program), so
  // any refusal can only come from the entry a case adds. The typeflags are tar's: '5' folder, '0'
  // file, '1' hard link, '2' symbolic link, '6' fifo.
  entries.insert(entries.begin(),
                 {TarEntry{"./", '5'}, TarEntry{"./.lumora2-install"}, TarEntry{"./lumora", '0', "x"}});
  return testing::gzip(testing::makeTar(entries));
}

struct BadPackage {
  const char* name;
  std::function<QByteArray()> bytes;
  std::string message;
};

class UpdateInstallerFaultTest : public UpdateInstallerTest, public ::testing::WithParamInterface<BadPackage> {};

TEST_P(UpdateInstallerFaultTest, LeavesTheInstalledVersionAsItWas) {
  writePackage(GetParam().bytes());

  // value_or("") turns a success into an empty string, which fails the substring match.
  EXPECT_THAT(runInstaller().value_or(""), HasSubstr(GetParam().message));

  EXPECT_EQ(readFiles(install), kInstalled);
  // Neither the unpacking-XXXXXX.tar archive nor the hidden folder is left after the failure.
  EXPECT_THAT(entryNames(install.parent_path()), ElementsAre("Lumora 2", "Lumora2-1.2.tar.gz"));
}

INSTANTIATE_TEST_SUITE_P(
    Packages, UpdateInstallerFaultTest,
    ::testing::Values(
        BadPackage{"notATarball", [] { return QByteArray("this is no archive"); },
                   "The update package could not be unpacked: "},
        BadPackage{"cutShort", [] { return testing::makePackage(kNewVersion).left(60); },
                   "The update package could not be unpacked: "},
        BadPackage{"empty", [] { return testing::makePackage({}); }, "The update package is empty."},
        BadPackage{"notAnInstallFolder",
                   [] {
                     return testing::makePackage({{"lumora", "a program"}});
                   },
                   "The update package is not a Lumora 2 install folder (it has no .lumora2-install)."},
        BadPackage{"absolutePath",
                   [] {
                     return craftedPackage({{"/tmp/lumora-escape", '0', "x"}});
                   },
                   "The update package was refused: the entry \"/tmp/lumora-escape\" has an absolute path."},
        BadPackage{"upwards",
                   [] {
                     return craftedPackage({{"./share/../../escape", '0', "x"}});
                   },
                   "The update package was refused: the entry \"./share/../../escape\" leads out of the folder"},
        BadPackage{"symbolicLinkOutside",
                   [] {
                     return craftedPackage({{"./lib", '2', "", "/etc"}});
                   },
                   "The update package was refused: the symbolic link \"./lib\" points outside the folder (to "
                   "\"/etc\")."},
        BadPackage{"hardLinkOutside",
                   [] {
                     return craftedPackage({{"./passwd", '1', "", "../../etc/passwd"}});
                   },
                   "The update package was refused: the hard link \"./passwd\" points outside the folder"},
        BadPackage{"fifo",
                   [] {
                     return craftedPackage({{"./pipe", '6'}});
                   },
                   "The update package was refused: the entry \"./pipe\" is a fifo."}),
    [](const auto& param) { return std::string(param.param.name); });

// If the fake tar found through PATH ran, it would exit 3 and the install would fail. If
// TAR_OPTIONS reached the real tar, --to-stdout would send the files to the null device, and the
// install would end with "The update package is empty." Success therefore shows that the tar path
// is fixed and that the environment is replaced, not inherited.
TEST_F(UpdateInstallerTest, RunsTheSystemsTarWithACleanEnvironment) {
  writePackage(testing::makePackage(kNewVersion));
  // A tar of the person's own first on PATH, and options any tar would read from the environment.
  const fs::path bin = fs::path(root.path().toStdString()) / "bin";
  testing::writeFiles(bin, {{"tar", "#!/bin/sh\nexit 3\n"}});
  fs::permissions(bin / "tar", fs::perms::owner_all);
  ScopedEnvironment path("PATH", QByteArray::fromStdString(bin.string()) + ":" + qgetenv("PATH"));
  ScopedEnvironment options("TAR_OPTIONS", "--to-stdout");

  EXPECT_EQ(runInstaller(), std::nullopt);

  EXPECT_EQ(readFiles(install), kNewVersion);
  // tarProgram is found once per process and checks /usr/bin before /bin, so this expects
  // /usr/bin/tar to exist on the test machine.
  EXPECT_EQ(UpdateInstaller::tarProgram(), "/usr/bin/tar");
}

// Gives permission_denied, which is where the "Permission denied" in the expected diagnostic line
// comes from.
std::error_code failing(const fs::path&) { return std::make_error_code(std::errc::permission_denied); }
// Gives invalid_argument, which is where the "Invalid argument" in kSwapRefused comes from.
std::error_code refusing(const fs::path&, const fs::path&) { return std::make_error_code(std::errc::invalid_argument); }

// One failure case: the file steps to use, the completion error expected, the contents the install
// folder must hold afterwards, and the contents of the one hidden folder left behind.
struct FailedStep {
  const char* name;
  InstallFileSteps steps;
  std::optional<std::string> error;
  Files installed;
  // What the failed removal left beside the install folder; none: nothing.
  std::optional<Files> leftover;
};

class UpdateInstallerStepTest : public UpdateInstallerTest, public ::testing::WithParamInterface<FailedStep> {};

TEST_P(UpdateInstallerStepTest, TheInstallFolderIsAlwaysOneWholeVersion) {
  writePackage(testing::makePackage(kNewVersion));

  EXPECT_EQ(runInstaller(GetParam().steps), GetParam().error);

  EXPECT_EQ(readFiles(install), GetParam().installed);
  const std::vector<fs::path> left = leftovers();
  // A single installer creates only one hidden folder, so at most one can be left over.
  ASSERT_EQ(left.size(), GetParam().leftover ? 1u : 0u);
  if (left.empty()) return;
  EXPECT_EQ(readFiles(left.front()), *GetParam().leftover);
  // The one line that remove writes when steps_.removeFolder fails.
  EXPECT_THAT(diagnostics, ElementsAre("[Updater] Could not remove " + left.front().string() +
                                       ": Permission denied; it is removed at the next start."));
  // The next start removes it.
  diagnostics.clear();
  // Stands in for the next start, which uses the real removeFolderTree and so succeeds.
  UpdateInstaller::removeLeftovers(install);
  EXPECT_THAT(leftovers(), IsEmpty());
  EXPECT_EQ(readFiles(install), GetParam().installed);
  EXPECT_THAT(diagnostics,
              ElementsAre("[Updater] Removed what an interrupted install left at " + left.front().string() + "."));
}

const std::string kSwapRefused =
    "Could not put the new version in place: Invalid argument. Lumora 2 was left as it was.";

// When the swap is refused, the install folder keeps the old version; if removal also fails, the
// unpacked new version stays beside it. When the swap succeeds but removal fails, the hidden
// folder holds the old version.
INSTANTIATE_TEST_SUITE_P(
    Steps, UpdateInstallerStepTest,
    ::testing::Values(
        FailedStep{"swapRefused", {refusing, removeFolderTree}, kSwapRefused, kInstalled, std::nullopt},
        FailedStep{"swapRefusedAndTheUnpackedFolderKept", {refusing, failing}, kSwapRefused, kInstalled, kNewVersion},
        FailedStep{"oldVersionKept", {exchangeFolders, failing}, std::nullopt, kNewVersion, kInstalled}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(UpdateInstallerTest, ExchangeFoldersSwapsTwoFoldersInOneStep) {
  const fs::path other = install.parent_path() / "other";
  testing::writeFiles(other, {{"a", "b"}});

  // A zero error_code is false, so this expects success.
  EXPECT_FALSE(exchangeFolders(other, install));

  EXPECT_EQ(readFiles(install), (Files{{"a", "b"}}));
  EXPECT_EQ(readFiles(other), kInstalled);
  // RENAME_EXCHANGE needs both paths to exist, so a missing second folder fails with ENOENT and
  // nothing moves.
  EXPECT_EQ(exchangeFolders(other, install.parent_path() / "missing"), std::errc::no_such_file_or_directory);
}

TEST_F(UpdateInstallerTest, RemovesOnlyTheLeftoversOfItsOwnInstalls) {
  const fs::path beside = install.parent_path();
  const fs::path elsewhere = beside / "elsewhere";
  testing::writeFiles(elsewhere, {{"keep", "mine"}});
  const Files leftover = {{"lumora", "half unpacked"}};
  // The only name below that removeLeftovers accepts: the right prefix followed by exactly six
  // letters and digits.
  testing::writeFiles(beside / ".Lumora 2.update-a1B2c3", leftover);
  // Each name is rejected: five random characters, seven, a '!', another folder's prefix, and a
  // name without the leading dot.
  for (const char* name : {".Lumora 2.update-a1B2c", ".Lumora 2.update-a1B2c3d", ".Lumora 2.update-a1B2c!",
                           ".Other.update-a1B2c3", "Lumora 2.update-a1B2c3"}) {
    testing::writeFiles(beside / name, leftover);
  }
  // A valid name on a regular file: the S_ISDIR check after lstat rejects it.
  testing::writeFiles(beside, {{".Lumora 2.update-f1l3ab", "a file"}});
  // lstat does not follow the link, so it is rejected and "elsewhere" keeps its contents.
  fs::create_directory_symlink(elsewhere, beside / ".Lumora 2.update-l1nk00");
  const auto before = entryNames(beside);

  // Not an install folder: nothing beside it is the installer's.
  fs::remove(install / UpdateInstaller::kInstallMarker);
  // With the marker removed, removeLeftovers returns before it lists the parent folder at all.
  UpdateInstaller::removeLeftovers(install);
  EXPECT_EQ(entryNames(beside), before);
  testing::writeFiles(install, {{UpdateInstaller::kInstallMarker, ""}});

  // The trailing separator exercises folderPath: it strips the separator so filename() is "Lumora
  // 2" and the prefix matches.
  UpdateInstaller::removeLeftovers(install / "");

  std::vector<std::string> expected = before;
  std::erase(expected, ".Lumora 2.update-a1B2c3");
  EXPECT_EQ(entryNames(beside), expected);
  EXPECT_EQ(readFiles(elsewhere), (Files{{"keep", "mine"}}));
  EXPECT_THAT(diagnostics, ElementsAre("[Updater] Removed what an interrupted install left at " +
                                       (beside / ".Lumora 2.update-a1B2c3").string() + "."));
}

TEST_F(UpdateInstallerTest, ReplacesOnlyWritableFoldersThatExist) {
  EXPECT_TRUE(UpdateInstaller::canReplace(install));
  EXPECT_FALSE(UpdateInstaller::canReplace(install / "missing"));
  // A file fails the isDir check, even though its parent holds the marker.
  EXPECT_FALSE(UpdateInstaller::canReplace(install / "lumora"));  // a file
  // A folder the program was merely copied into (a shared bin folder) is never replaced.
  fs::remove(install / UpdateInstaller::kInstallMarker);
  EXPECT_FALSE(UpdateInstaller::canReplace(install));
  testing::writeFiles(install, {{UpdateInstaller::kInstallMarker, ""}});
  const platform::desktop::testing::UnprivilegedUser user(install.parent_path());
  EXPECT_TRUE(UpdateInstaller::canReplace(install));
  // The parent loses its write permission; canReplace requires a writable parent, since the swap
  // renames entries inside it.
  fs::permissions(install.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(UpdateInstaller::canReplace(install));
  // Restores write permission so the temporary root can be removed at teardown.
  fs::permissions(install.parent_path(), fs::perms::owner_all);
}

}  // namespace
}  // namespace lumora::app
