/*
 * Runs the built signing tool as a child process in a temporary folder and checks it from end to
 * end. The tool generates a key, the --feed mode writes a .sig file, and that file must verify
 * over the feed's exact bytes with the printed public key. Package mode must give the same
 * signature, and a failed run must leave no stray file behind. The macro LUMORA_SIGN_UPDATE names
 * the tool's executable.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <span>
#include <string>

#include "app/shell/update/package_signature.h"

namespace lumora::app {
namespace {

struct ToolRun {
  // Stays -1 when the tool did not finish or crashed.
  int exitCode = -1;
  std::string out;
};

// Runs the built lumora-sign-update in `folder`.
ToolRun signUpdate(const QTemporaryDir& folder, const QStringList& arguments) {
  QProcess tool;
  tool.setWorkingDirectory(folder.path());
  tool.start(QStringLiteral(LUMORA_SIGN_UPDATE), arguments);
  // waitForFinished gives up after Qt's default of 30 seconds; the run then reports -1 and no
  // output.
  if (!tool.waitForFinished()) return {};
  // A crash yields -1 rather than an exit code that means nothing.
  return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1, tool.readAllStandardOutput().toStdString()};
}

QByteArray contents(const QTemporaryDir& folder, const QString& name) {
  QFile file(folder.filePath(name));
  // A missing or unreadable file reads as empty.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SignUpdateToolTest, SignsTheFeedsExactBytesIntoTheFileBesideIt) {
  QTemporaryDir folder;
  const ToolRun keys = signUpdate(folder, {"--generate-keys", "release.key"});
  ASSERT_EQ(keys.exitCode, 0);
  // The printed key ends with a newline, which decodeBase64 skips.
  const auto publicKey = package_signature::decodeBase64(keys.out, package_signature::kPublicKeyBytes);
  ASSERT_TRUE(publicKey);
  const QByteArray feed = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel/></rss>\n";
  QFile feedFile(folder.filePath("appcast.xml"));
  ASSERT_TRUE(feedFile.open(QIODevice::WriteOnly));
  feedFile.write(feed);
  feedFile.close();

  const ToolRun signedFeed = signUpdate(folder, {"--feed", "release.key", "appcast.xml"});

  ASSERT_EQ(signedFeed.exitCode, 0);
  // The tool prints the target path as it built it, which here is relative because the feed
  // argument was.
  EXPECT_EQ(signedFeed.out, "appcast.xml.sig\n");
  const QByteArray signature = contents(folder, "appcast.xml.sig");
  const auto decoded = package_signature::decodeBase64(signature.toStdString(), package_signature::kSignatureBytes);
  ASSERT_TRUE(decoded);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(feed.constData()),
                                            static_cast<std::size_t>(feed.size()));
  EXPECT_TRUE(package_signature::verify(bytes, *decoded, *publicKey));
  // Signing the feed as a package prints the same signature: one key, one kind of signature.
  EXPECT_EQ(signUpdate(folder, {"release.key", "appcast.xml"}).out, signature.toStdString());
  // Nothing is written without a key.
  EXPECT_EQ(signUpdate(folder, {"--feed", "appcast.xml", "appcast.xml"}).exitCode, 1);
  // Neither a temporary .sig.XXXXXX file nor any other file may remain.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"appcast.xml", "appcast.xml.sig", "release.key"}));
}

}  // namespace
}  // namespace lumora::app
