/*
 * Wraps libsodium for Ed25519 detached signatures and for padded standard base64. Each entry point
 * first makes sure libsodium is initialised, so callers need no set-up call and may call any
 * function first. Sizes are checked against the header's constants: verify answers false on a
 * wrongly sized signature or key, sign throws on a wrongly sized secret key, and decodeBase64
 * gives none for any other decoded length.
 */
#include "app/shell/update/package_signature.h"

#include <sodium.h>

#include <stdexcept>

namespace lumora::app::package_signature {
namespace {

// libsodium picks its implementations once per process; later calls return at once.
void ensureSodium() {
  // sodium_init returns 0 on first success, 1 when already initialised and -1 on failure; only the
  // failure throws.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

std::optional<Bytes> decodeBase64(std::string_view text, std::size_t expectedSize) {
  ensureSodium();
  // One spare byte tells "exactly expectedSize" from "longer".
  Bytes bytes(expectedSize + 1);
  std::size_t length = 0;
  const char* end = nullptr;
  // Spaces, tabs and line breaks are skipped. Input that needs more room than expectedSize + 1
  // makes the call itself fail.
  const int result = sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), " \t\r\n", &length, &end,
                                       sodium_base64_VARIANT_ORIGINAL);
  // end must reach the end of the text, so valid base64 followed by anything else is refused. For
  // a 32-byte key the buffer holds 33 bytes: 44 characters decoding to 32 pass, and 33 decoded
  // bytes fit but fail the length test.
  if (result != 0 || end != text.data() + text.size() || length != expectedSize) return std::nullopt;
  bytes.resize(length);
  return bytes;
}

std::string encodeBase64(std::span<const std::uint8_t> bytes) {
  ensureSodium();
  // The encoded length counts the terminating zero: 32 bytes give 44 characters plus 1.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

bool verify(std::span<const std::uint8_t> package, std::span<const std::uint8_t> signature,
            std::span<const std::uint8_t> publicKey) {
  ensureSodium();
  if (signature.size() != kSignatureBytes || publicKey.size() != kPublicKeyBytes) return false;
  // Only a result of 0 means the signature covers exactly these bytes; an empty package is still
  // checked.
  return crypto_sign_verify_detached(signature.data(), package.data(), package.size(), publicKey.data()) == 0;
}

KeyPair generateKeyPair() {
  ensureSodium();
  KeyPair pair{Bytes(kPublicKeyBytes), Bytes(kSecretKeyBytes)};
  // libsodium's 64-byte secret key also holds the public key, so sign needs nothing more.
  crypto_sign_keypair(pair.publicKey.data(), pair.secretKey.data());
  return pair;
}

Bytes sign(std::span<const std::uint8_t> package, std::span<const std::uint8_t> secretKey) {
  ensureSodium();
  if (secretKey.size() != kSecretKeyBytes) throw std::invalid_argument("an Ed25519 secret key has 64 bytes");
  Bytes signature(kSignatureBytes);
  // The length output is not asked for because a detached signature always has kSignatureBytes.
  crypto_sign_detached(signature.data(), nullptr, package.data(), package.size(), secretKey.data());
  return signature;
}

}  // namespace lumora::app::package_signature
