#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QByteArray>

#include "app/shell/update/package_signature.h"
#include "app/shell/update/testing/loopback_http_server.h"

namespace lumora::app::testing {

// Relative path → contents.
using Files = std::map<std::string, std::string>;

void writeFiles(const std::filesystem::path& root, const Files& files);
// Every regular file below `root`.
Files readFiles(const std::filesystem::path& root);
// Names of the entries directly in `folder`, sorted.
std::vector<std::string> entryNames(const std::filesystem::path& folder);
// An update package: a .tar.gz of a folder holding `files` (made by tar, as a release is).
QByteArray makePackage(const Files& files);

// One item of a feed a test serves.
struct Release {
  std::string version;
  std::string packagePath = "/Lumora2.tar.gz";
  QByteArray package;
  // Base64; empty: signed with the key the test's build trusts.
  std::string signature = {};
  std::string minimumSystemVersion = {};
  // Empty: no release notes.
  std::string notesPath = {};
};

std::string signatureOf(const QByteArray& bytes, const package_signature::Bytes& secretKey);

// Serves a feed of `releases` at /appcast.xml, and each package at its path.
void serveReleases(LoopbackHttpServer& server, const std::vector<Release>& releases,
                   const package_signature::Bytes& secretKey);

}  // namespace lumora::app::testing
