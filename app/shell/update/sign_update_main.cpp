// Signs update packages for the feed (docs/updates.md).
//
//   lumora-sign-update --generate-keys <secret-key-file>
//       Makes a new key pair: writes the secret key (base64) to a new file readable only by its
//       owner and prints the public key (base64) for LUMORA_UPDATE_PUBLIC_KEY.
//   lumora-sign-update <secret-key-file> <package>
//       Prints the package's signature (base64) for the enclosure's lumora:edSignature.
//   lumora-sign-update --feed <secret-key-file> <feed>
//       Signs the feed's exact bytes and writes the signature (base64) to <feed>.sig, which is
//       published beside the feed.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/update/package_signature.h"

namespace {

namespace signature = lumora::app::package_signature;

int usage() {
  std::fprintf(stderr,
               "usage: lumora-sign-update --generate-keys <secret-key-file>\n"
               "       lumora-sign-update <secret-key-file> <package>\n"
               "       lumora-sign-update --feed <secret-key-file> <feed>\n");
  return 2;
}

std::optional<signature::Bytes> readFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return signature::Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

int generateKeys(const char* secretKeyPath) {
  // A new file only, readable by its owner alone: an existing key is never overwritten.
  const int descriptor = ::open(secretKeyPath, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (descriptor < 0) {
    std::fprintf(stderr, "lumora-sign-update: cannot create %s: %s\n", secretKeyPath, std::strerror(errno));
    return 1;
  }
  const signature::KeyPair pair = signature::generateKeyPair();
  const std::string secret = signature::encodeBase64(pair.secretKey) + "\n";
  const bool written = ::write(descriptor, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size());
  if (::close(descriptor) != 0 || !written) {
    std::fprintf(stderr, "lumora-sign-update: cannot write %s\n", secretKeyPath);
    ::unlink(secretKeyPath);
    return 1;
  }
  std::printf("%s\n", signature::encodeBase64(pair.publicKey).c_str());
  return 0;
}

// The base64 signature of the file at `path`, or none after saying why not.
std::optional<std::string> signFile(const char* secretKeyPath, const char* path) {
  const auto keyFile = readFile(secretKeyPath);
  const auto secretKey =
      keyFile
          ? signature::decodeBase64(std::string_view(reinterpret_cast<const char*>(keyFile->data()), keyFile->size()),
                                    signature::kSecretKeyBytes)
          : std::nullopt;
  if (!secretKey) {
    std::fprintf(stderr, "lumora-sign-update: %s holds no secret key (64 bytes in base64)\n", secretKeyPath);
    return std::nullopt;
  }
  const auto contents = readFile(path);
  if (!contents) {
    std::fprintf(stderr, "lumora-sign-update: cannot read %s\n", path);
    return std::nullopt;
  }
  return signature::encodeBase64(signature::sign(*contents, *secretKey));
}

int signPackage(const char* secretKeyPath, const char* packagePath) {
  const auto signed_ = signFile(secretKeyPath, packagePath);
  if (!signed_) return 1;
  std::printf("%s\n", signed_->c_str());
  return 0;
}

// Writes <feed>.sig through a new file renamed into place, so that a signature being published
// is never half written.
int signFeed(const char* secretKeyPath, const char* feedPath) {
  const auto signed_ = signFile(secretKeyPath, feedPath);
  if (!signed_) return 1;
  const std::string target = std::string(feedPath) + ".sig";
  std::string temporary = target + ".XXXXXX";
  const int descriptor = ::mkstemp(temporary.data());
  const std::string line = *signed_ + "\n";
  const bool written = descriptor >= 0 &&
                       ::write(descriptor, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                       ::fchmod(descriptor, 0644) == 0;
  const bool closed = descriptor >= 0 && ::close(descriptor) == 0;
  if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
    std::fprintf(stderr, "lumora-sign-update: cannot write %s: %s\n", target.c_str(), std::strerror(errno));
    if (descriptor >= 0) ::unlink(temporary.c_str());
    return 1;
  }
  std::printf("%s\n", target.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--feed") return signFeed(argv[2], argv[3]);
  if (argc != 3) return usage();
  if (std::string_view(argv[1]) == "--generate-keys") return generateKeys(argv[2]);
  return signPackage(argv[1], argv[2]);
}
