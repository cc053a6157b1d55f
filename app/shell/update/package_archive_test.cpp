/*
 * Checks the package reader at both stages. checkEntries is run against hand-built tar archives
 * and against real output of the system's tar, and decompress against gzip data built in the test.
 * Each archive case pairs an archive with the exact expected message, or with an empty one when it
 * must be accepted. checkError and decompressError turn an UpdateError into that string. The
 * format test needs /usr/bin/tar and a writable temporary folder.
 */
#include "app/shell/update/package_archive.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/update/testing/update_fixtures.h"
#include "app/shell/update/update_error.h"

namespace lumora::app::package_archive {
namespace {

namespace fs = std::filesystem;

using testing::paxRecord;
using testing::TarEntry;

// A view over the array's bytes without a copy; it stays valid only while `bytes` lives, which
// each call here keeps true for the length of the call.
std::span<const std::uint8_t> bytesOf(const QByteArray& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

// The message checking `tar` throws; empty when every entry is accepted.
std::string checkError(const QByteArray& tar) {
  // Only UpdateError is caught; any other exception escapes and fails the test.
  try {
    checkEntries(bytesOf(tar));
  } catch (const UpdateError& error) {
    return error.what();
  }
  return "";
}

// `tar` holds raw tar bytes, not gzip data, because checkEntries reads the archive directly.
struct ArchiveCase {
  const char* name;
  QByteArray tar;
  // Empty: accepted.
  std::string error;
};

class PackageArchiveTest : public ::testing::TestWithParam<ArchiveCase> {};

TEST_P(PackageArchiveTest, ChecksEveryEntryBeforeAnythingIsUnpacked) {
  EXPECT_EQ(checkError(GetParam().tar), GetParam().error);
}

// Entries the reader understands but will not allow are "refused".
const std::string kRefused = "The update package was refused: ";
// Archives the reader cannot read consistently are "could not be unpacked".
const std::string kDamaged = "The update package could not be unpacked: ";
// 60 + 1 + 80 = 141 characters, beyond a header's 100-byte name field, so only a GNU long name or
// a pax path can carry it whole. The accepted rows show these are read in place of the short
// header name.
const std::string kLongName = std::string(60, 'n') + "/" + std::string(80, 'm');

// A valid archive followed by 512 non-zero bytes after its end marker.
QByteArray withTrailingBlock() {
  QByteArray tar = testing::makeTar({{"a"}});
  return tar + QByteArray(512, 'x');
}

// Changing the first name byte leaves the stored checksum stale, because the checksum sums every
// header byte.
QByteArray withDamagedChecksum() {
  QByteArray tar = testing::makeTar({{"a"}});
  tar[0] = 'b';
  return tar;
}

// The end marker's second block replaced by another entry: GNU tar may read past a lone empty block.
QByteArray withLoneEmptyBlock() {
  // Removing the first archive's last block leaves one empty block before the second archive's
  // header. The reader must stop there, before it reaches the absolute path behind it.
  const QByteArray first = testing::makeTar({{"a"}});
  const QByteArray hidden = testing::makeTar({{"/etc/evil"}});
  return first.left(first.size() - 512) + hidden;
}

// In linkUpAndBackIn, bin/lumora starts in bin, so ".." reaches the root and libexec/lumora stays
// inside. In linkOutThroughALink, "here" resolves to the root, so here/.. leaves it. In linkLoop,
// a and b point at each other until the depth limit, which is reported as pointing outside.
// hardLinkToNothingBefore fails because y is listed after x. In listedTwice, "a" and "./a"
// normalise to one name. In cutShort, 2000 data bytes need four blocks but only one follows the
// header.
INSTANTIATE_TEST_SUITE_P(
    Archives, PackageArchiveTest,
    ::testing::Values(
        // Accepted: what an install folder holds.
        ArchiveCase{"plainTree", testing::makeTar({{"./", '5'}, {"./lumora"}, {"./share/", '5'}, {"./share/a.txt"}}),
                    ""},
        ArchiveCase{"linkBeside", testing::makeTar({{"lib/libx.so.1"}, {"lib/libx.so", '2', "", "libx.so.1"}}), ""},
        ArchiveCase{"linkUpAndBackIn",
                    testing::makeTar({{"libexec/lumora"}, {"bin/lumora", '2', "", "../libexec/lumora"}}), ""},
        ArchiveCase{"linkThroughLink",
                    testing::makeTar({{"share/a/x"}, {"current", '2', "", "share/a"}, {"x", '2', "", "current/x"}}),
                    ""},
        ArchiveCase{"hardLink", testing::makeTar({{"./a", '0', "1"}, {"./b", '1', "", "./a"}, {"c", '1', "", "b"}}),
                    ""},
        ArchiveCase{"gnuLongName", testing::makeTar({{"././@LongLink", 'L', kLongName}, {"short"}}), ""},
        ArchiveCase{"paxPath",
                    testing::makeTar({{"PaxHeaders/x", 'x', paxRecord("path", kLongName) + paxRecord("mtime", "1.5")},
                                      {"short"}}),
                    ""},
        // Refused: anything that could reach outside the folder.
        ArchiveCase{"absolute", testing::makeTar({{"/etc/cron.d/x"}}),
                    kRefused + "the entry \"/etc/cron.d/x\" has an absolute path."},
        ArchiveCase{"upwards", testing::makeTar({{"share/../../x"}}),
                    kRefused + "the entry \"share/../../x\" leads out of the folder (\"..\")."},
        ArchiveCase{"upwardsInALongName", testing::makeTar({{"././@LongLink", 'L', "../../evil"}, {"harmless"}}),
                    kRefused + "the entry \"../../evil\" leads out of the folder (\"..\")."},
        ArchiveCase{"absoluteInAPaxPath",
                    testing::makeTar({{"PaxHeaders/x", 'x', paxRecord("path", "/evil")}, {"harmless"}}),
                    kRefused + "the entry \"/evil\" has an absolute path."},
        ArchiveCase{"linkAbsolute", testing::makeTar({{"lib", '2', "", "/usr/lib"}}),
                    kRefused + "the symbolic link \"lib\" points outside the folder (to \"/usr/lib\")."},
        ArchiveCase{"linkUpwards", testing::makeTar({{"bin/x", '2', "", "../../x"}}),
                    kRefused + "the symbolic link \"bin/x\" points outside the folder (to \"../../x\")."},
        ArchiveCase{"linkOutThroughALink", testing::makeTar({{"here", '2', "", "."}, {"x", '2', "", "here/../y"}}),
                    kRefused + "the symbolic link \"x\" points outside the folder (to \"here/../y\")."},
        ArchiveCase{"linkLoop", testing::makeTar({{"a", '2', "", "b"}, {"b", '2', "", "a"}}),
                    kRefused + "the symbolic link \"a\" points outside the folder (to \"b\")."},
        ArchiveCase{"entryInsideALink", testing::makeTar({{"share", '2', "", "."}, {"share/x"}}),
                    kRefused + "the entry \"share/x\" lies inside the symbolic link \"share\"."},
        ArchiveCase{"hardLinkUpwards", testing::makeTar({{"x", '1', "", "../../etc/passwd"}}),
                    kRefused + "the hard link \"x\" points outside the folder (to \"../../etc/passwd\")."},
        ArchiveCase{"hardLinkToNothingBefore", testing::makeTar({{"x", '1', "", "y"}, {"y"}}),
                    kRefused + "the hard link \"x\" points to \"y\", which is no file listed before it."},
        ArchiveCase{"characterDevice", testing::makeTar({{"dev/null", '3'}}),
                    kRefused + "the entry \"dev/null\" is a device file."},
        ArchiveCase{"blockDevice", testing::makeTar({{"sda", '4'}}), kRefused + "the entry \"sda\" is a device file."},
        ArchiveCase{"fifo", testing::makeTar({{"pipe", '6'}}), kRefused + "the entry \"pipe\" is a fifo."},
        ArchiveCase{"sparse", testing::makeTar({{"big", 'S'}}),
                    kRefused + "the entry \"big\" is of a kind the installer does not unpack ('S')."},
        ArchiveCase{"listedTwice", testing::makeTar({{"a", '0', "1"}, {"./a", '0', "2"}}),
                    kRefused + "the entry \"./a\" is listed twice."},
        ArchiveCase{"unknownPaxKey",
                    testing::makeTar({{"PaxHeaders/x", 'x', paxRecord("GNU.sparse.map", "0,1")}, {"a"}}),
                    kRefused + "it uses the extended header \"GNU.sparse.map\", which the installer does not read."},
        ArchiveCase{"controlCharactersInAName", testing::makeTar({{"/x\n\x1b[2J"}}),
                    kRefused + "the entry \"/x??[2J\" has an absolute path."},
        // Damaged: read as GNU tar might read it differently, so never unpacked.
        ArchiveCase{"dataAfterTheEnd", withTrailingBlock(), kRefused + "it holds data after its end."},
        ArchiveCase{"loneEmptyBlock", withLoneEmptyBlock(), kDamaged + "it holds a lone empty block."},
        ArchiveCase{"damagedChecksum", withDamagedChecksum(),
                    kDamaged + "a header is damaged (its checksum does not match)."},
        ArchiveCase{"cutShort", testing::makeTar({{"a", '0', std::string(2000, 'a')}}).left(1024),
                    kDamaged + "it is cut short."},
        ArchiveCase{"empty", QByteArray(), kDamaged + "it is cut short."}),
    [](const auto& param) { return std::string(param.param.name); });

// What GNU tar writes for an install folder with links and long names, in each of its formats.
TEST(PackageArchiveFormatTest, AcceptsWhatGnuTarWrites) {
  // Each of the gnu, posix and ustar formats must be accepted. Together the folders of `deep`
  // exceed the name field, and the tree holds links through ".." and a hard link.
  QTemporaryDir work;
  const fs::path folder = fs::path(work.path().toStdString()) / "folder";
  // Too long for a header's name field: a GNU long name, a pax path or, in ustar, the prefix field
  // holds the folders. Were they misread, the link inside would point outside.
  const fs::path deep = fs::path(std::string(70, 'd')) / std::string(75, 'e');
  testing::writeFiles(folder, {{".lumora2-install", ""}, {"lib/libx.so.1", "x"}, {"bin/lumora", "z"}});
  fs::create_directories(folder / deep);
  // From deep, "../.." climbs two folders to the root and lands on lib/libx.so.1 inside it. If
  // deep's folders were misread, this link would resolve outside.
  fs::create_symlink("../../lib/libx.so.1", folder / deep / "link");
  fs::create_symlink("libx.so.1", folder / "lib/libx.so");
  fs::create_symlink("../lib/libx.so", folder / "bin/tool");
  // Whichever of the two names tar writes second becomes a type '1' entry pointing at the first.
  // This exercises the rule that a hard link's target is a file listed earlier.
  fs::create_hard_link(folder / "lib/libx.so.1", folder / "lib/again");
  for (const char* format : {"gnu", "posix", "ustar"}) {
    QProcess tar;
    // Archiving "." gives every name a "./" prefix, which insidePath drops; "-f -" sends the
    // archive to standard output, which is read back below.
    tar.start("/usr/bin/tar",
              {QString("--format=") + format, "-c", "-f", "-", "-C", QString::fromStdString(folder.string()), "."});
    // waitForFinished returns false when tar cannot start or exceeds its default timeout, which
    // fails the test instead of checking an empty archive.
    ASSERT_TRUE(tar.waitForFinished());
    ASSERT_EQ(tar.exitCode(), 0) << format;
    EXPECT_EQ(checkError(tar.readAllStandardOutput()), "") << format;
  }
}

// Writes into an in-memory buffer so that only the message matters; the default limit is the same
// as decompress's own.
std::string decompressError(const QByteArray& package, std::uint64_t maxBytes = kMaxUnpackedBytes) {
  QBuffer tar;
  tar.open(QIODevice::WriteOnly);
  try {
    decompress(bytesOf(package), tar, maxBytes);
  } catch (const UpdateError& error) {
    return error.what();
  }
  return "";
}

TEST(PackageArchiveDecompressTest, ReadsEveryGzipMemberAndNothingElse) {
  const QByteArray first = testing::makeTar({{"a"}});
  QBuffer tar;
  tar.open(QIODevice::WriteOnly);
  // Two members, as gzip writes for concatenated files: both are the archive.
  decompress(bytesOf(testing::gzip(first) + testing::gzip("more")), tar);
  EXPECT_EQ(tar.data(), first + "more");

  const QByteArray package = testing::gzip(first);
  // Bytes after the last member are read as the start of another member, so zlib rejects their
  // header instead of ignoring them.
  EXPECT_EQ(decompressError(package + "trailing"),
            kDamaged + "its compressed data is damaged (incorrect header check).");
  // Dropping 10 bytes removes the 8-byte gzip trailer and the end of the compressed data, so the
  // input runs out before the stream ends.
  EXPECT_EQ(decompressError(package.left(package.size() - 10)), kDamaged + "it is cut short.");
  // A one-entry tar needs more than 1000 bytes (a 512-byte header plus end-marker blocks), so the
  // limit trips while writing.
  EXPECT_EQ(decompressError(package, 1000), kDamaged + "it unpacks to more than 1000 bytes.");
  // Plain text fails at the first gzip header check, with the same message as trailing bytes.
  EXPECT_EQ(decompressError("no gzip"), kDamaged + "its compressed data is damaged (incorrect header check).");
}

}  // namespace
}  // namespace lumora::app::package_archive
