#include "app/shell/update/update_installer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include "app/shell/update/testing/loopback_http_server.h"
#include "app/shell/update/testing/update_fixtures.h"
#include "runtime/virtual_runtime.h"

namespace lumora::app {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::entryNames;
using testing::Files;
using ::testing::HasSubstr;
using testing::readFiles;

const Files kInstalled = {
    {".lumora2-install", ""}, {"lumora", "old program"}, {"share/old-only.txt", "gone after the update"}};
const Files kNewVersion = {{".lumora2-install", ""}, {"lumora", "new program"}, {"share/notes.txt", "what changed"}};

class UpdateInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A space in the path: tar's arguments never pass through a shell.
    testing::writeFiles(install, kInstalled);
    fs::permissions(install, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }

  void writePackage(const QByteArray& bytes) const {
    QFile file(QString::fromStdString(package.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // Runs the installer to its end; its error, if any.
  std::optional<std::string> runInstaller() {
    std::optional<std::optional<std::string>> outcome;
    UpdateInstaller installer(package, install, [&](const std::optional<std::string>& error) { outcome = error; });
    EXPECT_TRUE(testing::spinUntil(runtime, [&] { return outcome.has_value(); }));
    return outcome.value_or("never ended");
  }

  runtime::VirtualRuntime runtime;
  runtime::ScopedRuntime scopedRuntime{runtime};
  QTemporaryDir root;
  fs::path install = fs::path(root.path().toStdString()) / "Lumora 2";
  fs::path package = fs::path(root.path().toStdString()) / "Lumora2-1.2.tar.gz";
};

TEST_F(UpdateInstallerTest, ReplacesTheInstallFolderWithThePackagesContents) {
  writePackage(testing::makePackage(kNewVersion));

  EXPECT_EQ(runInstaller(), std::nullopt);

  EXPECT_EQ(readFiles(install), kNewVersion);
  // Neither the unpacked folder nor the old version is left beside it.
  EXPECT_THAT(entryNames(install.parent_path()), ElementsAre("Lumora 2", "Lumora2-1.2.tar.gz"));
  EXPECT_EQ(fs::status(install).permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

struct BadPackage {
  const char* name;
  std::function<QByteArray()> bytes;
  std::string message;
};

class UpdateInstallerFaultTest : public UpdateInstallerTest, public ::testing::WithParamInterface<BadPackage> {};

TEST_P(UpdateInstallerFaultTest, LeavesTheInstalledVersionAsItWas) {
  writePackage(GetParam().bytes());

  EXPECT_THAT(runInstaller().value_or(""), HasSubstr(GetParam().message));

  EXPECT_EQ(readFiles(install), kInstalled);
  EXPECT_THAT(entryNames(install.parent_path()), ElementsAre("Lumora 2", "Lumora2-1.2.tar.gz"));
}

INSTANTIATE_TEST_SUITE_P(
    Packages, UpdateInstallerFaultTest,
    ::testing::Values(BadPackage{"notATarball", [] { return QByteArray("this is no archive"); },
                                 "The update package could not be unpacked: "},
                      BadPackage{"cutShort", [] { return testing::makePackage(kNewVersion).left(60); },
                                 "The update package could not be unpacked: "},
                      BadPackage{"empty", [] { return testing::makePackage({}); }, "The update package is empty."},
                      BadPackage{"notAnInstallFolder", [] { return testing::makePackage({{"lumora", "a program"}}); },
                                 "The update package is not a Lumora 2 install folder (it has no .lumora2-install)."}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(UpdateInstallerTest, ReplacesOnlyWritableFoldersThatExist) {
  EXPECT_TRUE(UpdateInstaller::canReplace(install));
  EXPECT_FALSE(UpdateInstaller::canReplace(install / "missing"));
  EXPECT_FALSE(UpdateInstaller::canReplace(install / "lumora"));  // a file
  // A folder the program was merely copied into (a shared bin folder) is never replaced.
  fs::remove(install / UpdateInstaller::kInstallMarker);
  EXPECT_FALSE(UpdateInstaller::canReplace(install));
  testing::writeFiles(install, {{UpdateInstaller::kInstallMarker, ""}});
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  fs::permissions(install.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(UpdateInstaller::canReplace(install));
  fs::permissions(install.parent_path(), fs::perms::owner_all);
}

}  // namespace
}  // namespace lumora::app
