#include "app/shell/update/testing/update_fixtures.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <span>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace lumora::app::testing {
namespace fs = std::filesystem;

void writeFiles(const fs::path& root, const Files& files) {
  for (const auto& [name, contents] : files) {
    fs::create_directories((root / name).parent_path());
    std::ofstream(root / name, std::ios::binary) << contents;
  }
}

Files readFiles(const fs::path& root) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ostringstream contents;
    contents << std::ifstream(entry.path(), std::ios::binary).rdbuf();
    files[fs::relative(entry.path(), root).string()] = contents.str();
  }
  return files;
}

std::vector<std::string> entryNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

QByteArray makePackage(const Files& files) {
  QTemporaryDir work;
  const fs::path contents = fs::path(work.path().toStdString()) / "contents";
  fs::create_directories(contents);
  writeFiles(contents, files);
  const QString archive = work.filePath("package.tar.gz");
  QProcess tar;
  tar.start("tar", {"-c", "-z", "-f", archive, "-C", QString::fromStdString(contents.string()), "."});
  if (!tar.waitForFinished() || tar.exitCode() != 0) throw std::runtime_error("tar could not make the package");
  QFile file(archive);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the package cannot be read");
  return file.readAll();
}

std::string signatureOf(const QByteArray& bytes, const package_signature::Bytes& secretKey) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  return package_signature::encodeBase64(
      package_signature::sign(std::span<const std::uint8_t>(data, static_cast<std::size_t>(bytes.size())), secretKey));
}

void serveReleases(LoopbackHttpServer& server, const std::vector<Release>& releases,
                   const package_signature::Bytes& secretKey) {
  auto address = [&server](const std::string& path) { return server.url(QString::fromStdString(path)).toStdString(); };
  std::string items;
  for (const Release& release : releases) {
    items += "<item><title>Lumora 2 " + release.version + "</title>";
    if (!release.minimumSystemVersion.empty()) {
      items += "<lumora:minimumSystemVersion>" + release.minimumSystemVersion + "</lumora:minimumSystemVersion>";
    }
    if (!release.notesPath.empty()) {
      items += "<lumora:releaseNotesLink>" + address(release.notesPath) + "</lumora:releaseNotesLink>";
    }
    const std::string signature =
        release.signature.empty() ? signatureOf(release.package, secretKey) : release.signature;
    items += "<enclosure url=\"" + address(release.packagePath) + "\" length=\"" +
             std::to_string(release.package.size()) + "\" lumora:version=\"" + release.version +
             "\" lumora:edSignature=\"" + signature + "\"/></item>";
    LoopbackHttpServer::Response package;
    package.body = release.package;
    server.route(QString::fromStdString(release.packagePath), package);
  }
  LoopbackHttpServer::Response feed;
  feed.contentType = "application/rss+xml";
  feed.body = QByteArray::fromStdString(
      "<?xml version=\"1.0\"?>\n<rss version=\"2.0\" "
      "xmlns:lumora=\"https://brightwell.software/xmlns/lumora-update/1\">"
      "<channel><title>Lumora 2</title>" +
      items + "</channel></rss>");
  server.route("/appcast.xml", feed);
}

}  // namespace lumora::app::testing
