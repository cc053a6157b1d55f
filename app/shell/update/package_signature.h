#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::app {

// Ed25519 signatures of update packages (libsodium), with keys and signatures written in standard
// base64 as the update feed and the build configuration carry them.
namespace package_signature {

inline constexpr std::size_t kPublicKeyBytes = 32;
inline constexpr std::size_t kSecretKeyBytes = 64;
inline constexpr std::size_t kSignatureBytes = 64;

using Bytes = std::vector<std::uint8_t>;

// Standard base64 with padding; spaces and line breaks are ignored. None for anything else, or
// when the decoded bytes are not `expectedSize` long.
std::optional<Bytes> decodeBase64(std::string_view text, std::size_t expectedSize);
std::string encodeBase64(std::span<const std::uint8_t> bytes);

// True when `signature` is the signature of exactly `package` by the holder of `publicKey`.
bool verify(std::span<const std::uint8_t> package, std::span<const std::uint8_t> signature,
            std::span<const std::uint8_t> publicKey);

// For the release tool and for tests.
struct KeyPair {
  Bytes publicKey;
  Bytes secretKey;
};
KeyPair generateKeyPair();
Bytes sign(std::span<const std::uint8_t> package, std::span<const std::uint8_t> secretKey);

}  // namespace package_signature
}  // namespace lumora::app
