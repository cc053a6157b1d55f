#include "app/shell/update/update_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>

#include <filesystem>
#include <string>
#include <vector>

#include "app/qt/sim_own_window.h"
#include "app/shell/update/package_signature.h"
#include "app/shell/update/testing/loopback_http_server.h"
#include "app/shell/update/testing/update_fixtures.h"
#include "app/shell/update/update_manager.h"
#include "platform/platform.h"
#include "platform/sim/peripherals/sim_events.h"
#include "platform/sim/sim_desktop.h"
#include "runtime/virtual_runtime.h"

namespace lumora::app {
namespace {

namespace fs = std::filesystem;
using namespace update_state;
using ::testing::ElementsAre;
using testing::Files;
using ::testing::IsEmpty;

const AppcastItem kItem{"Lumora 2 1.2", "1.2.0", "1.2", "", "", "https://brightwell.software/p.tar.gz", 4'200'000, ""};

class UpdateDialogTest : public ::testing::Test {
 public:
  Updater::Settings settings() const {
    Updater::Settings settings;
    settings.currentVersion = "1.1";
    return settings;
  }

  runtime::VirtualRuntime runtime;
  runtime::ScopedRuntime scopedRuntime{runtime};
  platform::sim::SimDesktop desktop;
  platform::ScopedPlatform scopedPlatform{desktop};
  Updater updater{settings()};
  int closes = 0;
  UpdateDialog dialog{updater, {[this] { ++closes; }, [] {}, {}}};
};

struct StateCase {
  const char* name;
  UpdaterState state;
  QString title;
  QString message;
  std::vector<QString> buttons;
};

class UpdateDialogStateTest : public UpdateDialogTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(UpdateDialogStateTest, ShowsTheStatesTextAndButtons) {
  dialog.show();
  dialog.present(Failed{"an earlier state, with buttons of its own"});

  dialog.present(GetParam().state);

  EXPECT_EQ(dialog.titleText(), GetParam().title);
  EXPECT_EQ(dialog.messageText(), GetParam().message);
  std::vector<QString> shownButtons;
  for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (button->isVisible()) shownButtons.push_back(button->text());
  }
  EXPECT_EQ(shownButtons, GetParam().buttons);
}

INSTANTIATE_TEST_SUITE_P(
    States, UpdateDialogStateTest,
    ::testing::Values(
        StateCase{"checking", Checking{}, "Checking for updates…", "", {"Cancel"}},
        StateCase{"upToDate",
                  UpToDate{"1.1"},
                  "Lumora 2 is up to date.",
                  "Version 1.1 is the newest version available.",
                  {"OK"}},
        StateCase{"available",
                  Available{kItem, {}},
                  "A new version of Lumora 2 is available!",
                  "Lumora 2 1.2 is now available—you have 1.1. Would you like to install it now?",
                  {"Skip This Version", "Remind Me Later", "Install Update"}},
        StateCase{"downloading",
                  Downloading{kItem, 1'050'000, 4'200'000},
                  "Downloading Lumora 2 1.2…",
                  "1.0 MB of 4.0 MB",
                  {"Cancel"}},
        StateCase{"ready",
                  ReadyToInstall{kItem, "/tmp/p.tar.gz"},
                  "Lumora 2 1.2 is ready to install.",
                  "The update was downloaded and its signature verified.",
                  {"Show in Folder", "Install and Relaunch"}},
        StateCase{"installing", Installing{kItem}, "Installing Lumora 2 1.2…", "", {}},
        StateCase{"installed",
                  Installed{kItem},
                  "Lumora 2 1.2 is installed.",
                  "Restart Lumora 2 to finish.",
                  {"Later", "Restart"}},
        StateCase{"shownInFolder",
                  ShownInFolder{kItem, "/home/me/.cache/lumora2/updates"},
                  "Install Lumora 2 1.2 by hand.",
                  "Lumora 2 may not replace the folder it runs from, so the folder holding the verified update was "
                  "opened: /home/me/.cache/lumora2/updates",
                  {"OK"}},
        StateCase{"failed",
                  Failed{"The update server did not answer within 30 seconds."},
                  "Update Error",
                  "The update server did not answer within 30 seconds.",
                  {"OK"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(UpdateDialogTest, ShowsProgressOnlyWhileSomethingRuns) {
  dialog.present(Downloading{kItem, 1'050'000, 4'200'000});
  EXPECT_FALSE(dialog.progressBar()->isHidden());
  EXPECT_EQ(dialog.progressBar()->value(), 250);
  dialog.present(Checking{});
  EXPECT_FALSE(dialog.progressBar()->isHidden());
  EXPECT_EQ(dialog.progressBar()->maximum(), 0);  // busy, without an end
  dialog.present(UpToDate{"1.1"});
  EXPECT_TRUE(dialog.progressBar()->isHidden());
}

TEST_F(UpdateDialogTest, ShowsReleaseNotesAsTheServerSentThem) {
  struct NotesCase {
    ReleaseNotes notes;
    QString shown;
  };
  const NotesCase cases[] = {
      {{ReleaseNotes::Status::loading}, "Loading release notes…"},
      {{ReleaseNotes::Status::loaded, "<h1>New</h1><p>Faster previews.</p>", true}, "New\nFaster previews."},
      {{ReleaseNotes::Status::loaded, "<b>not markup</b>", false}, "<b>not markup</b>"},
      {{ReleaseNotes::Status::failed}, "The release notes could not be loaded."},
  };
  for (const NotesCase& c : cases) {
    dialog.present(Available{kItem, c.notes});
    EXPECT_FALSE(dialog.releaseNotes()->isHidden());
    EXPECT_EQ(dialog.releaseNotes()->toPlainText(), c.shown);
  }
  dialog.present(Available{kItem, {ReleaseNotes::Status::none}});
  EXPECT_TRUE(dialog.releaseNotes()->isHidden());
}

TEST_F(UpdateDialogTest, ReleaseNotesLoadNothingTheyReferTo) {
  QTemporaryDir folder;
  const QString secret = folder.filePath("secret.png");
  QImage(4, 4, QImage::Format_RGB32).save(secret);
  dialog.present(Available{kItem,
                           {ReleaseNotes::Status::loaded,
                            "<img src=\"" + QUrl::fromLocalFile(secret).toString().toStdString() + "\">", true}});

  EXPECT_FALSE(
      dialog.releaseNotes()->loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(secret)).isValid());
  EXPECT_FALSE(
      dialog.releaseNotes()->loadResource(QTextDocument::HtmlResource, QUrl("https://example.com/")).isValid());
}

TEST_F(UpdateDialogTest, OffersOnlyToInstallWhenItCannotRelaunch) {
  UpdateDialog withoutRelaunch{updater, {[] {}, {}, {}}};
  withoutRelaunch.present(ReadyToInstall{kItem, "/tmp/p.tar.gz"});
  EXPECT_EQ(withoutRelaunch.button("Install and Relaunch"), nullptr);
  EXPECT_NE(withoutRelaunch.button("Install"), nullptr);
}

TEST_F(UpdateDialogTest, ClosingButtonsCloseTheWindow) {
  dialog.present(Available{kItem, {}});
  dialog.button("Remind Me Later")->click();
  dialog.present(Failed{"x"});
  dialog.button("OK")->click();
  EXPECT_EQ(closes, 2);
}

// The manager, end to end: its window on the simulated desktop, the feed on a loopback server.
class UpdateManagerTest : public ::testing::Test {
 public:
  void SetUp() override { testing::writeFiles(installFolder(), kInstalled); }

  fs::path installFolder() const { return fs::path(work.path().toStdString()) / "Lumora 2"; }

  UpdateManager::Dependencies dependencies() {
    const UpdateConfiguration configuration{QUrl(server.url("/appcast.xml")),
                                            package_signature::encodeBase64(keys.publicKey), kInterval, "1.1"};
    return {windows,
            configuration,
            installFolder(),
            fs::path(work.path().toStdString()) / "downloads",
            "12",
            [this] { ++relaunches; },
            [this](const fs::path&) { return folderReplaceable; }};
  }

  void serve(const std::string& version) {
    testing::serveReleases(server, {{version, "/Lumora2.tar.gz", testing::makePackage(kNewVersion)}}, keys.secretKey);
  }

  // Spins until the dialog shows a button titled `title`, and clicks it with the pointer.
  bool press(const QString& title) {
    if (!testing::spinUntil(runtime, [&] { return manager.dialog()->button(title) != nullptr; })) return false;
    const QPushButton* button = manager.dialog()->button(title);
    const QPoint centre = button->mapTo(manager.dialog(), button->rect().center());
    const platform::Rect frame = manager.window()->frame();
    desktop.eventsSim().movePointerTopLeft({frame.origin.x + centre.x(), frame.origin.y + kTitleBarHeight + centre.y()},
                                           900);
    runtime.runUntilIdle();
    desktop.eventsSim().click(platform::sim::MouseButton::left);
    runtime.runUntilIdle();
    return true;
  }

  bool windowShown() const { return manager.window() && manager.window()->isVisible(); }
  long feedChecks() const { return std::count(server.requests().begin(), server.requests().end(), "/appcast.xml"); }

  static constexpr runtime::Duration kInterval = std::chrono::hours(24);
  inline static const Files kInstalled = {{".lumora2-install", ""}, {"lumora", "1.1"}};
  inline static const Files kNewVersion = {{".lumora2-install", ""}, {"lumora", "1.2"}};

  runtime::VirtualRuntime runtime;
  runtime::ScopedRuntime scopedRuntime{runtime};
  platform::sim::SimDesktop desktop;
  platform::ScopedPlatform scopedPlatform{desktop};
  SimOwnWindowFactory windows{desktop};
  testing::LoopbackHttpServer server;
  QTemporaryDir work;
  package_signature::KeyPair keys = package_signature::generateKeyPair();
  int relaunches = 0;
  bool folderReplaceable = true;
  UpdateManager manager{dependencies()};
};

TEST_F(UpdateManagerTest, ACheckShowsItsWindowAndLeadsThroughTheInstall) {
  serve("1.2");

  manager.checkForUpdates();
  ASSERT_TRUE(windowShown());
  EXPECT_EQ(manager.window()->level(), WindowLevel::floating);
  EXPECT_EQ(windows.windowTitled("Software Update"), manager.window());
  EXPECT_EQ(manager.dialog()->titleText(), "Checking for updates…");

  ASSERT_TRUE(press("Install Update"));
  ASSERT_TRUE(press("Install and Relaunch"));

  // That one press installs and relaunches.
  ASSERT_TRUE(testing::spinUntil(runtime, [&] { return relaunches > 0; }));
  EXPECT_EQ(relaunches, 1);
  EXPECT_TRUE(std::holds_alternative<Installed>(manager.updater().state()));
  EXPECT_EQ(testing::readFiles(installFolder()), kNewVersion);
  // The window follows the dialog's height, title bar included.
  EXPECT_EQ(manager.window()->frame().size.height, manager.dialog()->height() + kTitleBarHeight);
}

TEST_F(UpdateManagerTest, AnInstallThatEndsOtherwiseDoesNotRelaunch) {
  folderReplaceable = false;
  serve("1.2");
  manager.checkForUpdates();
  ASSERT_TRUE(press("Install Update"));
  ASSERT_TRUE(press("Install and Relaunch"));

  EXPECT_TRUE(std::holds_alternative<ShownInFolder>(manager.updater().state()));
  // The next install, which succeeds, was not asked to relaunch.
  folderReplaceable = true;
  manager.updater().checkForUpdates();
  ASSERT_TRUE(
      testing::spinUntil(runtime, [&] { return std::holds_alternative<Available>(manager.updater().state()); }));
  manager.updater().downloadUpdate();
  ASSERT_TRUE(testing::spinUntil(runtime, [&] { return !manager.updater().isBusy(); }));
  manager.updater().installUpdate();
  ASSERT_TRUE(
      testing::spinUntil(runtime, [&] { return std::holds_alternative<Installed>(manager.updater().state()); }));
  EXPECT_EQ(relaunches, 0);
  EXPECT_NE(manager.dialog()->button("Restart"), nullptr);
}

TEST_F(UpdateManagerTest, ClosingTheWindowStopsADownload) {
  serve("1.2");
  server.route("/Lumora2.tar.gz", {.silent = true});
  manager.checkForUpdates();
  ASSERT_TRUE(press("Install Update"));
  ASSERT_TRUE(std::holds_alternative<Downloading>(manager.updater().state()));

  manager.window()->close();

  EXPECT_TRUE(std::holds_alternative<Idle>(manager.updater().state()));
  EXPECT_THAT(testing::entryNames(fs::path(work.path().toStdString()) / "downloads"), IsEmpty());
}

TEST_F(UpdateManagerTest, BackgroundChecksShowTheWindowOnlyForANewVersionNotSkipped) {
  serve("1.1");
  manager.checkForUpdates();
  ASSERT_TRUE(press("OK"));
  EXPECT_FALSE(windowShown());

  // Up to date again: nothing shows.
  runtime.advanceBy(kInterval);
  ASSERT_TRUE(testing::spinUntil(runtime, [&] { return !manager.updater().isBusy(); }));
  EXPECT_EQ(feedChecks(), 2);
  EXPECT_FALSE(windowShown());

  serve("1.2");
  runtime.advanceBy(kInterval);
  ASSERT_TRUE(testing::spinUntil(runtime, [&] { return windowShown(); }));
  ASSERT_TRUE(press("Skip This Version"));
  EXPECT_FALSE(windowShown());

  runtime.advanceBy(kInterval);
  ASSERT_TRUE(testing::spinUntil(runtime, [&] { return !manager.updater().isBusy(); }));
  EXPECT_EQ(feedChecks(), 4);
  EXPECT_FALSE(windowShown());
}

}  // namespace
}  // namespace lumora::app
