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

// One entry of an archive written by hand: what tar would never write, or writes only for special
// files (links, devices, fifos, long names, pax headers).
struct TarEntry {
  std::string name;
  // The header's type: '0' file, '1' hard link, '2' symbolic link, '3' device, '5' folder, '6' fifo,
  // 'L' GNU long name, 'x' pax header, …
  char type = '0';
  std::string contents = {};
  std::string link = {};
};

// A tar archive of `entries` with GNU headers and the end marker. Names and links are cut to the
// header's 100 bytes; longer ones go into 'L' or 'x' entries of their own.
QByteArray makeTar(const std::vector<TarEntry>& entries);
// One pax record, "<length> <key>=<value>\n".
std::string paxRecord(const std::string& key, const std::string& value);
QByteArray gzip(const QByteArray& bytes);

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

// Serves `feed` at `path` and its signature by `secretKey` beside it (`path` + ".sig"), as a
// release publishes them.
void serveSignedFeed(LoopbackHttpServer& server, const QString& path, const QByteArray& feed,
                     const package_signature::Bytes& secretKey);

// Serves a signed feed of `releases` at /appcast.xml, and each package at its path; the feed.
QByteArray serveReleases(LoopbackHttpServer& server, const std::vector<Release>& releases,
                         const package_signature::Bytes& secretKey);

}  // namespace lumora::app::testing
