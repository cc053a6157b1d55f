/*
 * Runs the Updater against a loopback HTTP server, a virtual clock and a simulated desktop, with a
 * fresh Ed25519 key pair for each test. The fixture creates one updater on first use, records
 * every state it publishes into `states`, and advances the virtual runtime until a wanted state is
 * reached or the updater is no longer busy. Parameterised suites spoil the package, the feed or
 * the feed's signature one way each. They then check the exact failure message, that the download
 * folder holds nothing, and that the install folder is untouched. Other tests cover version
 * choice, redirects, the answer timeout, skipped versions and both install paths.
 */
#include "app/shell/update/updater.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/update/package_signature.h"
#include "app/shell/update/testing/loopback_http_server.h"
#include "app/shell/update/testing/update_fixtures.h"
#include "platform/platform.h"
#include "platform/sim/sim_desktop.h"
#include "runtime/virtual_runtime.h"

namespace lumora::app {
namespace {

namespace fs = std::filesystem;
using namespace update_state;
using ::testing::ElementsAre;
using testing::entryNames;
using testing::Files;
using ::testing::IsEmpty;
using testing::LoopbackHttpServer;
using testing::Release;
using testing::signatureOf;

// The install folder's starting contents; comparing against this afterwards shows that a refused
// or failed install changed nothing.
const Files kInstalled = {{".lumora2-install", ""}, {"lumora", "version 1.1"}};
// What newPackage unpacks to; after a replacing install the install folder must equal this
// exactly, including the nested file.
const Files kNewVersion = {{".lumora2-install", ""}, {"lumora", "version 1.2"}, {"share/notes.txt", "new"}};

class UpdaterTest : public ::testing::Test {
 public:
  // Every test starts with version 1.1 installed in its own temporary folder, so no test sees
  // another's files.
  void SetUp() override { testing::writeFiles(installFolder(), kInstalled); }

  fs::path folder(const char* name) const { return fs::path(work.path().toStdString()) / name; }
  fs::path installFolder() const { return folder("install") / "Lumora 2"; }
  fs::path downloadFolder() const { return folder("downloads"); }

  // Points the feed at the loopback server and trusts only this test's public key; every feed in
  // these tests is compared with version 1.1 on system 12.4.
  Updater::Settings settings() const {
    Updater::Settings settings;
    settings.feedURL = QUrl(server.url("/appcast.xml"));
    settings.publicKey = package_signature::encodeBase64(keys.publicKey);
    settings.currentVersion = "1.1";
    settings.systemVersion = "12.4";
    settings.downloadFolder = downloadFolder();
    settings.installFolder = installFolder();
    // The lambda reads installFolderWritable when it is called, not when the settings are built,
    // so a test may change it before installing.
    settings.canReplaceFolder = [this](const fs::path&) { return installFolderWritable; };
    return settings;
  }

  // Built on first use, so a test can set up routes, user defaults or installFolderWritable first;
  // the subscription is made right after construction, so `states` misses no change.
  Updater& updater() {
    if (!updater_) {
      updater_ = std::make_unique<Updater>(settings());
      subscription_ =
          updater_->stateChanges().subscribe([this](const UpdaterState& state) { states.push_back(state); });
    }
    return *updater_;
  }

  // Also serves each package and the feed's signature, and returns the exact feed bytes that were
  // signed.
  QByteArray serveFeed(const std::vector<Release>& releases) {
    return testing::serveReleases(server, releases, keys.secretKey);
  }

  void serveXml(const QString& path, const std::string& xml) {
    testing::serveSignedFeed(server, path, QByteArray::fromStdString(xml), keys.secretKey);
  }

  // Advances the virtual runtime until the updater holds State, and returns what spinUntil
  // reports.
  template <class State>
  bool reach() {
    return testing::spinUntil(runtime, [this] { return std::holds_alternative<State>(updater().state()); });
  }
  // Spins until the updater is neither checking nor downloading nor installing.
  bool settle() {
    return testing::spinUntil(runtime, [this] { return !updater().isBusy(); });
  }
  // Gives assertion messages something readable when the updater did not fail.
  std::string failure() {
    const auto* failed = std::get_if<Failed>(&updater().state());
    return failed ? failed->message : "(no failure)";
  }
  // Checks and downloads the feed's newest release; true once it is ready to install.
  bool downloadNewest() {
    updater().checkForUpdates();
    if (!reach<Available>()) return false;
    updater().downloadUpdate();
    return settle() && std::holds_alternative<ReadyToInstall>(updater().state());
  }

  runtime::VirtualRuntime runtime;
  runtime::ScopedRuntime scopedRuntime{runtime};
  platform::sim::SimDesktop desktop;
  platform::ScopedPlatform scopedPlatform{desktop};
  LoopbackHttpServer server;
  QTemporaryDir work;
  // A new key pair per fixture, so signatures made in one test never verify in another.
  package_signature::KeyPair keys = package_signature::generateKeyPair();
  bool installFolderWritable = true;
  std::vector<UpdaterState> states;
  QByteArray newPackage = testing::makePackage(kNewVersion);

 private:
  // Declared last, so it is destroyed first, while the server, runtime and platform it may still
  // be using still exist.
  std::unique_ptr<Updater> updater_;
  runtime::Subscription subscription_;
};

// 1.0 is older; 1.1.0 equals 1.1 because a missing field counts as 0; 1.1-rc.1 is a pre-release of
// 1.1 and sorts before it. None is newer, so the check ends UpToDate.
TEST_F(UpdaterTest, ReportsUpToDateWhenTheFeedOffersNothingNewer) {
  serveFeed({{"1.0", "/a.tar.gz", "a"},
             {"1.1", "/b.tar.gz", "b"},
             {"1.1.0", "/d.tar.gz", "d"},
             {"1.1-rc.1", "/c.tar.gz", "c"}});

  updater().checkForUpdates();
  ASSERT_TRUE(settle());

  ASSERT_TRUE(std::holds_alternative<UpToDate>(updater().state())) << failure();
  EXPECT_EQ(std::get<UpToDate>(updater().state()).currentVersion, "1.1");
  EXPECT_TRUE(std::holds_alternative<Checking>(states.front()));
}

// 1.10 beats 1.9 because its field 10 is longer than 9, not smaller by text; 1.11 carries "13.0",
// above this system's 12.4, and the test expects 1.10 to be offered.
TEST_F(UpdaterTest, OffersTheNewestVersionTheSystemCanRunWithItsReleaseNotes) {
  server.route("/notes/1.10.html", {200, "<h1>Lumora 2 1.10</h1>", "text/html; charset=utf-8"});
  serveFeed({{"1.9", "/9.tar.gz", "nine"},
             {"1.10", "/10.tar.gz", "ten", "", "", "/notes/1.10.html"},
             {"1.11", "/11.tar.gz", "eleven", "", "13.0"}});

  updater().checkForUpdates();
  // Available is set before the notes finish loading, so the wait goes on until their status
  // leaves loading.
  ASSERT_TRUE(testing::spinUntil(runtime, [this] {
    const auto* available = std::get_if<Available>(&updater().state());
    return available && available->notes.status != ReleaseNotes::Status::loading;
  }));

  const auto& available = std::get<Available>(updater().state());
  EXPECT_EQ(available.item.version, "1.10");
  EXPECT_EQ(available.notes, (ReleaseNotes{ReleaseNotes::Status::loaded, "<h1>Lumora 2 1.10</h1>", true}));
}

TEST_F(UpdaterTest, DownloadsAndVerifiesThePackageBeforeOfferingToInstallIt) {
  serveFeed({{"1.2", "/Lumora2-1.2.tar.gz", newPackage}});

  ASSERT_TRUE(downloadNewest()) << failure();

  const auto& ready = std::get<ReadyToInstall>(updater().state());
  EXPECT_EQ(ready.package, downloadFolder() / "Lumora2-1.2.tar.gz");
  EXPECT_EQ(testing::readFiles(downloadFolder()), (Files{{"Lumora2-1.2.tar.gz", newPackage.toStdString()}}));
  // owner_all only: the download folder is kept private to the user running the updater.
  EXPECT_EQ(fs::status(downloadFolder()).permissions(), fs::perms::owner_all);
  // Progress ran up to the whole length.
  std::int64_t lastReceived = -1;
  // Received counts must never fall, and each Downloading state carries the feed's length as its
  // total.
  for (const UpdaterState& state : states) {
    if (const auto* downloading = std::get_if<Downloading>(&state)) {
      EXPECT_GE(downloading->received, lastReceived);
      EXPECT_EQ(downloading->total, newPackage.size());
      lastReceived = downloading->received;
    }
  }
  EXPECT_EQ(lastReceived, newPackage.size());
}

struct DownloadFault {
  const char* name;
  // Spoils the release or the server's answer for its package.
  std::function<void(Release&, LoopbackHttpServer::Response&)> spoil;
  std::string message;
};

class UpdaterDownloadFaultTest : public UpdaterTest, public ::testing::WithParamInterface<DownloadFault> {};

// Every case starts from a correctly signed release; only what its spoil function changes should
// make the download fail.
TEST_P(UpdaterDownloadFaultTest, RefusesTheDownloadAndDeletesIt) {
  QByteArray package(200, '\0');
  // Bytes follow i*7, wrapped to char, so a change to any one position alters the content.
  for (int i = 0; i < package.size(); ++i) package[i] = static_cast<char>(i * 7);
  Release release{"1.2", "/Lumora2-1.2.tar.gz", package};
  LoopbackHttpServer::Response answer{200, package};
  // Spoiled before serving, so the feed advertises the spoiled release.
  GetParam().spoil(release, answer);
  serveFeed({release});
  // Routed after serveFeed, so this answer replaces the package it served.
  server.route("/Lumora2-1.2.tar.gz", answer);

  updater().checkForUpdates();
  ASSERT_TRUE(reach<Available>());
  updater().downloadUpdate();
  ASSERT_TRUE(settle());

  EXPECT_EQ(failure(), GetParam().message);
  EXPECT_THAT(entryNames(downloadFolder()), IsEmpty());
  // Failed is not ReadyToInstall, so installUpdate must leave the install folder as it was.
  updater().installUpdate();  // there is nothing to install
  EXPECT_EQ(testing::readFiles(installFolder()), kInstalled);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UpdaterDownloadFaultTest,
    ::testing::Values(
        DownloadFault{"signedByAnotherKey",
                      [](Release& release, auto&) {
                        // Correct length, but a signature from a key this build does not trust.
                        release.signature =
                            signatureOf(release.package, package_signature::generateKeyPair().secretKey);
                      },
                      "The update's signature does not match this build's signing key. The download was deleted."},
        DownloadFault{"alteredOnTheServer", [](Release&, auto& answer) { answer.body[40] = 'x'; },
                      "The update's signature does not match this build's signing key. The download was deleted."},
        DownloadFault{"truncated", [](Release&, auto& answer) { answer.body.chop(100); },
                      "The download is incomplete: received 100 of 200 bytes. It was deleted."},
        DownloadFault{"cutOff",
                      [](Release&, auto& answer) {
                        // Declares all 200 bytes but sends 100, so the connection closes early: a
                        // transport error rather than the length check.
                        answer.declaredLength = answer.body.size();
                        answer.body.chop(100);
                      },
                      "The connection to the update server broke off: Connection closed."},
        DownloadFault{"longerThanTheFeedSays", [](Release&, auto& answer) { answer.body += "trailing bytes"; },
                      "The update server sent more than the expected 200 bytes."},
        DownloadFault{"missing", [](Release&, auto& answer) { answer.status = 404; },
                      "The update server answered with HTTP status 404 (Not Found)."}),
    [](const auto& param) { return std::string(param.param.name); });

struct FeedFault {
  const char* name;
  std::function<void(UpdaterTest&)> serve;
  std::string message;
};

class UpdaterFeedFaultTest : public UpdaterTest, public ::testing::WithParamInterface<FeedFault> {};

// The folder not even existing shows a failed check never reaches the download step.
TEST_P(UpdaterFeedFaultTest, EndsTheCheckWithAClearError) {
  GetParam().serve(*this);

  updater().checkForUpdates();
  ASSERT_TRUE(settle());

  EXPECT_EQ(failure(), GetParam().message);
  // A failed check must not create the download folder.
  EXPECT_FALSE(fs::exists(downloadFolder()));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UpdaterFeedFaultTest,
    ::testing::Values(
        FeedFault{"malformedXml",
                  [](UpdaterTest& test) { test.serveXml("/appcast.xml", "<rss><channel><item></channel></rss>"); },
                  "The update feed is not valid XML: Opening and ending tag mismatch. (line 1, column 30)."},
        FeedFault{"missing", [](UpdaterTest&) {}, "The update server answered with HTTP status 404 (Not Found)."},
        FeedFault{"redirectToAnotherHost",
                  [](UpdaterTest& test) {
                    test.server.route("/appcast.xml",
                                      {302, "", "text/plain", {{"Location", "http://localhost:9/appcast.xml"}}});
                  },
                  "Refused a redirect to http://localhost:9/appcast.xml: updates come only from 127.0.0.1."},
        FeedFault{"tooLarge",
                  [](UpdaterTest& test) {
                    // One byte over the limit: 1048577 bytes against the 1048576 named in the
                    // message.
                    test.server.route("/appcast.xml", {200, QByteArray(Updater::kMaxFeedBytes + 1, ' ')});
                  },
                  "The update server sent more than the expected 1048576 bytes."}),
    [](const auto& param) { return std::string(param.param.name); });

// What an attacker on the path, or a server that lost its files, could serve in place of the
// feed's signature; the feed itself is a well-signed one's.
struct FeedSignatureFault {
  const char* name;
  std::function<void(UpdaterTest&, QByteArray& feed)> spoil;
  std::string message;
};

class UpdaterFeedSignatureTest : public UpdaterTest, public ::testing::WithParamInterface<FeedSignatureFault> {};

TEST_P(UpdaterFeedSignatureTest, RefusesTheFeedBeforeReadingIt) {
  // 1.0 is an older package, properly signed: relabelled as 1.2 it would be offered as new.
  QByteArray feed = serveFeed({{"1.0", "/Lumora2-1.0.tar.gz", newPackage}});
  GetParam().spoil(*this, feed);
  // Serves the spoiled feed in place of the one that was signed.
  server.route("/appcast.xml", {200, feed, "application/rss+xml"});

  updater().checkForUpdates();
  ASSERT_TRUE(settle());

  const QString message = QString::fromStdString(GetParam().message).replace("PORT", QString::number(server.port()));
  EXPECT_EQ(failure(), message.toStdString());
  // Only the feed and its signature are requested; the feed is refused before any package is
  // fetched.
  EXPECT_THAT(server.requests(), ElementsAre("/appcast.xml", "/appcast.xml.sig"));
}

// The signature covers the feed's exact bytes, so changing only the version text breaks it.
QByteArray relabelled(QByteArray feed) { return feed.replace("lumora:version=\"1.0\"", "lumora:version=\"1.2\""); }

INSTANTIATE_TEST_SUITE_P(
    Faults, UpdaterFeedSignatureTest,
    ::testing::Values(
        FeedSignatureFault{"relabelled", [](UpdaterTest&, QByteArray& feed) { feed = relabelled(feed); },
                           "The update feed was refused: its signature does not match this build's signing key."},
        FeedSignatureFault{"relabelledAndSignedByAnotherKey",
                           [](UpdaterTest& test, QByteArray& feed) {
                             feed = relabelled(feed);
                             // Replaces the served signature with one from an untrusted key, made
                             // over the relabelled bytes.
                             testing::serveSignedFeed(test.server, "/appcast.xml", feed,
                                                      package_signature::generateKeyPair().secretKey);
                           },
                           "The update feed was refused: its signature does not match this build's signing key."},
        FeedSignatureFault{"signatureMissing",
                           [](UpdaterTest& test, QByteArray& feed) {
                             // Not even XML: the signature is checked before the feed is read.
                             feed = "<rss><channel>";
                             // Without a signature the feed is refused even though it is not valid
                             // XML.
                             test.server.route("/appcast.xml.sig", {404, "not found"});
                           },
                           "The update feed was refused: its signature could not be loaded from "
                           "http://127.0.0.1:PORT/appcast.xml.sig. The update server answered with HTTP status "
                           "404 (Not Found)."},
        FeedSignatureFault{"signatureNotBase64",
                           [](UpdaterTest& test, QByteArray&) {
                             // An HTML page where the signature should be must be refused as not
                             // base64.
                             test.server.route("/appcast.xml.sig", {200, "<html>Moved</html>", "text/html"});
                           },
                           "The update feed was refused: http://127.0.0.1:PORT/appcast.xml.sig holds no Ed25519 "
                           "signature in base64."}),
    [](const auto& param) { return std::string(param.param.name); });

// Refused at once, with no request made, so the state is Failed right after the call without
// advancing the runtime.
TEST_F(UpdaterTest, RefusesAFeedOverPlainHttpBeyondThisComputer) {
  auto settingsOverHttp = settings();
  settingsOverHttp.feedURL = QUrl("http://updates.example/appcast.xml");
  Updater updater(settingsOverHttp);

  updater.checkForUpdates();

  ASSERT_TRUE(std::holds_alternative<Failed>(updater.state()));
  EXPECT_EQ(std::get<Failed>(updater.state()).message,
            "This build of Lumora 2 checks for updates over plain http (http://updates.example/appcast.xml), which "
            "anyone on the network could alter; updates come only over https.");
}

TEST(UpdateOriginTest, AllowsPlainHttpOnlyOnTheLoopbackAddress) {
  struct Case {
    const char* url;
    bool refused;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/appcast.xml", false},
      {"http://127.3.2.1/appcast.xml", false},
      {"http://127.1/appcast.xml", false},
      {"http://[::1]:8080/appcast.xml", false},
      {"http://localhost/appcast.xml", false},
      {"http://LOCALHOST:80/appcast.xml", false},
      {"https://updates.example/appcast.xml", false},
      {"http://updates.example/appcast.xml", true},
      {"http://10.0.0.1/appcast.xml", true},
      {"http://0.0.0.0/appcast.xml", true},
      {"http://127.0.0.1.example/appcast.xml", true},
      {"http://localhost.example/appcast.xml", true},
      {"http://[::2]/appcast.xml", true},
  };
  for (const Case& c : cases) {
    const QUrl url(c.url);
    // The same address serves as both origin and target, so only the plain-http rule can refuse
    // it.
    EXPECT_EQ(isPlainHttpBeyondThisComputer(url), c.refused) << c.url;
    // The same rule holds for every address the updater loads, redirects included.
    EXPECT_EQ(UpdateOrigin(url).refusal(url, url),
              c.refused ? std::optional<QString>("updates come only over https") : std::nullopt)
        << c.url;
  }
}

// Each redirect is followed before the next request. The signature is requested at the configured
// path with .sig appended, not at the redirect target.
TEST_F(UpdaterTest, FollowsARedirectOnTheSameHost) {
  serveFeed({{"1.2", "/p.tar.gz", "p"}});
  server.route("/old/appcast.xml", {301, "", "text/plain", {{"Location", "/appcast.xml"}}});
  server.route("/old/appcast.xml.sig", {301, "", "text/plain", {{"Location", "/appcast.xml.sig"}}});
  auto moved = settings();
  moved.feedURL = QUrl(server.url("/old/appcast.xml"));
  // A separate updater, so `states` stays empty here and only this updater's state is checked.
  Updater updater(moved);

  updater.checkForUpdates();
  ASSERT_TRUE(testing::spinUntil(runtime, [&] { return !updater.isBusy(); }));

  EXPECT_TRUE(std::holds_alternative<Available>(updater.state()));
  EXPECT_THAT(server.requests(),
              ElementsAre("/old/appcast.xml", "/appcast.xml", "/old/appcast.xml.sig", "/appcast.xml.sig"));
}

// The server takes the request and never answers, so only the answer timeout can end the check.
TEST_F(UpdaterTest, GivesUpOnASilentServerAfterTheAnswerTimeout) {
  server.route("/appcast.xml", {.silent = true});

  updater().checkForUpdates();
  // Waits until the request has arrived, so the timeout has started before the clock is moved.
  ASSERT_TRUE(testing::spinUntil(runtime, [this] { return !server.requests().empty(); }));
  // One millisecond short of the timeout the check must still be running.
  runtime.advanceBy(Updater::kAnswerTimeout - std::chrono::milliseconds(1));
  EXPECT_TRUE(std::holds_alternative<Checking>(updater().state()));
  runtime.advanceBy(std::chrono::milliseconds(1));

  EXPECT_EQ(failure(), "The update server did not answer within 30 seconds.");
}

// Skipping stores 1.2 in user defaults and returns to Idle.
TEST_F(UpdaterTest, ABackgroundCheckKeepsQuietAboutASkippedVersion) {
  serveFeed({{"1.2", "/p.tar.gz", "p"}});
  updater().checkForUpdates();
  ASSERT_TRUE(reach<Available>());

  updater().skipVersion();
  EXPECT_EQ(desktop.userDefaults().object(Updater::kSkippedVersionKey), platform::Value("1.2"));
  EXPECT_TRUE(std::holds_alternative<Idle>(updater().state()));

  updater().checkForUpdates(Updater::CheckKind::background);
  ASSERT_TRUE(settle());
  // A background check finds only the skipped version and ends quietly in Idle.
  EXPECT_TRUE(std::holds_alternative<Idle>(updater().state()));
  // Asked by the person, it is offered all the same.
  updater().checkForUpdates(Updater::CheckKind::user);
  EXPECT_TRUE(reach<Available>());
}

TEST_F(UpdaterTest, AskingDuringABackgroundCheckOffersASkippedVersion) {
  serveFeed({{"1.2", "/p.tar.gz", "p"}});
  desktop.userDefaults().set(Updater::kSkippedVersionKey, "1.2");

  // The user check comes while the background one is still running. Only one feed and one
  // signature are fetched, yet the skipped version is offered, so the running check ends as a user
  // check.
  updater().checkForUpdates(Updater::CheckKind::background);
  updater().checkForUpdates(Updater::CheckKind::user);

  EXPECT_TRUE(reach<Available>());
  EXPECT_THAT(server.requests(), ElementsAre("/appcast.xml", "/appcast.xml.sig"));
}

// Same address, different port: the message names host and port, so a port change counts as
// another origin.
TEST_F(UpdaterTest, RefusesARedirectToAnotherPortOfTheHost) {
  server.route("/appcast.xml", {302, "", "text/plain", {{"Location", "http://127.0.0.1:9/appcast.xml"}}});

  updater().checkForUpdates();
  ASSERT_TRUE(settle());

  EXPECT_EQ(failure(), "Refused a redirect to http://127.0.0.1:9/appcast.xml: updates come only from 127.0.0.1:" +
                           std::to_string(server.port()) + ".");
}

// With an empty key the check fails at once and the server receives no request.
TEST_F(UpdaterTest, RefusesToCheckWithoutAUsableSigningKey) {
  auto unsigned_ = settings();
  unsigned_.publicKey = "";
  Updater updater(unsigned_);

  updater.checkForUpdates();

  ASSERT_TRUE(std::holds_alternative<Failed>(updater.state()));
  EXPECT_EQ(std::get<Failed>(updater.state()).message,
            "This build of Lumora 2 has no valid update signing key, so updates cannot be verified.");
  EXPECT_THAT(server.requests(), IsEmpty());
}

// A hand-signed feed whose package is at localhost rather than the feed's 127.0.0.1. Its
// 88-character package signature is never checked, because the package is refused before it is
// requested.
TEST_F(UpdaterTest, RefusesAPackageOnAnotherHost) {
  serveXml("/appcast.xml",
           "<rss xmlns:lumora=\"https://brightwell.software/xmlns/lumora-update/1\"><channel><item>"
           "<enclosure url=\"http://localhost:" +
               std::to_string(server.port()) +
               "/p.tar.gz\" length=\"1\" "
               "lumora:version=\"2\" lumora:edSignature=\"" +
               std::string(86, 'A') + "==\"/></item></channel></rss>");
  updater().checkForUpdates();
  ASSERT_TRUE(reach<Available>());

  updater().downloadUpdate();

  EXPECT_EQ(failure(), "Refused to load http://localhost:" + std::to_string(server.port()) +
                           "/p.tar.gz: updates come only from 127.0.0.1.");
  EXPECT_THAT(server.requests(), ElementsAre("/appcast.xml", "/appcast.xml.sig"));
}

// A replacing install leaves the new files in place, empties the download folder and opens no
// folder.
TEST_F(UpdaterTest, InstallReplacesAWritableInstallFolder) {
  serveFeed({{"1.2", "/Lumora2-1.2.tar.gz", newPackage}});
  ASSERT_TRUE(downloadNewest()) << failure();

  updater().installUpdate();
  ASSERT_TRUE(settle());

  ASSERT_TRUE(std::holds_alternative<Installed>(updater().state())) << failure();
  EXPECT_EQ(testing::readFiles(installFolder()), kNewVersion);
  EXPECT_THAT(entryNames(downloadFolder()), IsEmpty());
  EXPECT_THAT(desktop.openedURLs(), IsEmpty());
}

// When the folder cannot be replaced, install returns ShownInFolder at once. It opens the download
// folder, keeps the package and leaves the installed files as they were.
TEST_F(UpdaterTest, InstallOpensThePackagesFolderWhenTheInstallFolderIsNotWritable) {
  installFolderWritable = false;
  serveFeed({{"1.2", "/Lumora2-1.2.tar.gz", newPackage}});
  ASSERT_TRUE(downloadNewest()) << failure();

  updater().installUpdate();

  ASSERT_TRUE(std::holds_alternative<ShownInFolder>(updater().state())) << failure();
  EXPECT_THAT(desktop.openedURLs(), ElementsAre("file://" + downloadFolder().string()));
  EXPECT_THAT(entryNames(downloadFolder()), ElementsAre("Lumora2-1.2.tar.gz"));
  EXPECT_EQ(testing::readFiles(installFolder()), kInstalled);
}

// Flips the lowest bit of the middle byte after verification. Install must check the package
// again, delete it and leave the installed version alone.
TEST_F(UpdaterTest, InstallChecksThePackageAgainAndNeverUnpacksAnAlteredOne) {
  serveFeed({{"1.2", "/Lumora2-1.2.tar.gz", newPackage}});
  ASSERT_TRUE(downloadNewest()) << failure();
  const fs::path package = std::get<ReadyToInstall>(updater().state()).package;
  QByteArray altered = newPackage;
  altered[altered.size() / 2] = static_cast<char>(altered[altered.size() / 2] ^ 1);
  testing::writeFiles(downloadFolder(), {{package.filename().string(), altered.toStdString()}});

  updater().installUpdate();

  EXPECT_EQ(failure(), "The update's signature does not match this build's signing key. The download was deleted.");
  EXPECT_THAT(entryNames(downloadFolder()), IsEmpty());
  EXPECT_EQ(testing::readFiles(installFolder()), kInstalled);
}

// The package route never answers, so the download stays in progress with only its part file
// present.
TEST_F(UpdaterTest, DismissingADownloadStopsItAndDeletesWhatCame) {
  serveFeed({{"1.2", "/Lumora2-1.2.tar.gz", newPackage}});
  server.route("/Lumora2-1.2.tar.gz", {.silent = true});
  updater().checkForUpdates();
  ASSERT_TRUE(reach<Available>());
  updater().downloadUpdate();
  // Three requests: the feed, its signature and the package.
  ASSERT_TRUE(testing::spinUntil(runtime, [this] { return server.requests().size() == 3; }));
  EXPECT_THAT(entryNames(downloadFolder()), ElementsAre("download.part"));

  updater().dismiss();

  EXPECT_TRUE(std::holds_alternative<Idle>(updater().state()));
  EXPECT_THAT(entryNames(downloadFolder()), IsEmpty());
}

}  // namespace
}  // namespace lumora::app
