/*
 * Builds fixtures for the update tests. It writes and reads back file trees, makes gzipped tar
 * packages with the system tar or byte by byte from given entries, and formats pax records. It
 * also serves Ed25519-signed feeds and packages through LoopbackHttpServer. serveReleases is the
 * main path: it signs each release's package, writes an RSS feed with one enclosure per release,
 * routes every package and the feed, and signs the feed so the client can check both.
 */
#include "app/shell/update/testing/update_fixtures.h"

#include <zlib.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <span>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace lumora::app::testing {
namespace fs = std::filesystem;

void writeFiles(const fs::path& root, const Files& files) {
  for (const auto& [name, contents] : files) {
    // Parents are created so that nested names such as "a/b/c" work; existing files are
    // overwritten.
    fs::create_directories((root / name).parent_path());
    std::ofstream(root / name, std::ios::binary) << contents;
  }
}

Files readFiles(const fs::path& root) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Directories and other entries are skipped, so empty folders do not appear in the result.
    if (!entry.is_regular_file()) continue;
    std::ostringstream contents;
    contents << std::ifstream(entry.path(), std::ios::binary).rdbuf();
    // Keys are paths relative to root, so a tree written by writeFiles reads back under the same
    // names.
    files[fs::relative(entry.path(), root).string()] = contents.str();
  }
  return files;
}

std::vector<std::string> entryNames(const fs::path& folder) {
  std::vector<std::string> names;
  // Only direct entries are listed, folders included. Sorting makes the result independent of the
  // order of iteration.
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
  // With -C and ".", the member names start with "./".
  tar.start("tar", {"-c", "-z", "-f", archive, "-C", QString::fromStdString(contents.string()), "."});
  // A tar that fails to start or times out also throws.
  if (!tar.waitForFinished() || tar.exitCode() != 0) throw std::runtime_error("tar could not make the package");
  QFile file(archive);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the package cannot be read");
  // The archive is deleted together with work when the function returns, after its bytes are read.
  return file.readAll();
}

QByteArray makeTar(const std::vector<TarEntry>& entries) {
  constexpr int kBlock = 512;
  QByteArray tar;
  for (const TarEntry& entry : entries) {
    QByteArray header(kBlock, '\0');
    // Writes at most length bytes and never changes the header's size, because the count replaced
    // equals the size inserted. Longer text is cut, and shorter text leaves zero bytes after it.
    auto put = [&header](int offset, int length, const std::string& text) {
      header.replace(offset, std::min<int>(length, static_cast<int>(text.size())),
                     QByteArray::fromStdString(text).left(length));
    };
    auto octal = [](std::uint64_t value, int digits) {
      char text[32];
      // Zero-padded octal of the given width: octal(0644, 7) is "0000644". The zero that snprintf
      // appends is not copied by put.
      std::snprintf(text, sizeof text, "%0*llo", digits, static_cast<unsigned long long>(value));
      return std::string(text);
    };
    put(0, 100, entry.name);
    // Type '5' is a directory in ustar and gets mode 0755; every other entry gets 0644.
    put(100, 8, octal(entry.type == '5' ? 0755 : 0644, 7));
    put(108, 8, octal(0, 7));
    put(116, 8, octal(0, 7));
    // 10 bytes of contents give "00000000012".
    put(124, 12, octal(entry.contents.size(), 11));
    // A fixed modification time, so the same entries always give the same bytes.
    put(136, 12, octal(1'700'000'000, 11));
    header[156] = entry.type;
    put(157, 100, entry.link);
    // The length is explicit because the magic holds a zero byte.
    header.replace(257, 8, QByteArray("ustar  \0", 8));
    // While summing, the checksum field counts as eight spaces, as ustar requires.
    header.replace(148, 8, QByteArray(8, ' '));
    unsigned sum = 0;
    for (const char c : header) sum += static_cast<unsigned char>(c);
    // Six digits, then the zero byte at 154; the space at 155 remains from the spaces written
    // before the sum.
    put(148, 8, octal(sum, 6));
    header[154] = '\0';
    tar += header + QByteArray::fromStdString(entry.contents);
    // Pads the contents to a whole block: 10 bytes of contents get 502 zero bytes, and empty
    // contents get none.
    tar += QByteArray((kBlock - tar.size() % kBlock) % kBlock, '\0');
  }
  // Two zero blocks mark the end of the archive.
  return tar + QByteArray(2 * kBlock, '\0');
}

std::string paxRecord(const std::string& key, const std::string& value) {
  const std::size_t body = key.size() + value.size() + 3;  // ' ', '=' and '\n'
  std::size_t length = body + 1;
  while (std::to_string(length).size() + body != length) ++length;
  return std::to_string(length) + " " + key + "=" + value + "\n";
}

QByteArray gzip(const QByteArray& bytes) {
  z_stream stream{};
  // 16 + MAX_WBITS asks zlib for a gzip header and trailer instead of the zlib wrapper.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib could not start");
  }
  // deflateBound is an upper bound, so a single Z_FINISH call completes the stream; the buffer is
  // then shrunk to total_out.
  QByteArray compressed(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(bytes.size()))), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
  stream.avail_out = static_cast<uInt>(compressed.size());
  const int result = deflate(&stream, Z_FINISH);
  compressed.resize(static_cast<qsizetype>(stream.total_out));
  // The stream is freed before the result is checked, so a failure still releases zlib's state.
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("zlib could not compress");
  return compressed;
}

std::string signatureOf(const QByteArray& bytes, const package_signature::Bytes& secretKey) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  return package_signature::encodeBase64(
      package_signature::sign(std::span<const std::uint8_t>(data, static_cast<std::size_t>(bytes.size())), secretKey));
}

void serveSignedFeed(LoopbackHttpServer& server, const QString& path, const QByteArray& feed,
                     const package_signature::Bytes& secretKey) {
  // The braces fill status, body and contentType in that order; the rest keep their defaults.
  server.route(path, {200, feed, "application/rss+xml"});
  // The trailing newline matches the line the signing tool writes, and the decoder skips it.
  server.route(path + ".sig", {200, QByteArray::fromStdString(signatureOf(feed, secretKey) + "\n"), "text/plain"});
}

QByteArray serveReleases(LoopbackHttpServer& server, const std::vector<Release>& releases,
                         const package_signature::Bytes& secretKey) {
  // The feed must carry absolute URLs on this server's port.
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
    // The length attribute is the package's byte count.
    items += "<enclosure url=\"" + address(release.packagePath) + "\" length=\"" +
             std::to_string(release.package.size()) + "\" lumora:version=\"" + release.version +
             "\" lumora:edSignature=\"" + signature + "\"/></item>";
    LoopbackHttpServer::Response package;
    package.body = release.package;
    // A default Response: status 200 and application/octet-stream.
    server.route(QString::fromStdString(release.packagePath), package);
  }
  const QByteArray feed = QByteArray::fromStdString(
      "<?xml version=\"1.0\"?>\n<rss version=\"2.0\" "
      "xmlns:lumora=\"https://brightwell.software/xmlns/lumora-update/1\">"
      "<channel><title>Lumora 2</title>" +
      items + "</channel></rss>");
  // The feed is always at /appcast.xml and its signature at /appcast.xml.sig.
  serveSignedFeed(server, "/appcast.xml", feed, secretKey);
  return feed;
}

}  // namespace lumora::app::testing
