/*
 * Checks that verification holds only for the exact bytes, the key and the full-length signature
 * that sign used. It also checks that base64 decoding round-trips and refuses wrong lengths, cut
 * padding and the URL-safe alphabet. Each test makes fresh key pairs, so no key is kept in the
 * tests.
 */
#include "app/shell/update/package_signature.h"

#include <gtest/gtest.h>

#include <string>

namespace lumora::app::package_signature {
namespace {

TEST(PackageSignatureTest, AcceptsOnlyTheExactPackageSignedWithTheKey) {
  const KeyPair maker = generateKeyPair();
  const KeyPair stranger = generateKeyPair();
  const Bytes package = {'l', 'u', 'm', 'o', 'r', 'a', 0, 1, 2, 3};
  const Bytes signature = sign(package, maker.secretKey);

  EXPECT_TRUE(verify(package, signature, maker.publicKey));
  Bytes tampered = package;
  // Flipping one bit of the last byte must be enough to fail.
  tampered.back() ^= 1;
  EXPECT_FALSE(verify(tampered, signature, maker.publicKey));
  // A prefix of the signed bytes is not the signed package.
  EXPECT_FALSE(verify(Bytes(package.begin(), package.end() - 1), signature, maker.publicKey));
  EXPECT_FALSE(verify(package, sign(package, stranger.secretKey), maker.publicKey));
  EXPECT_FALSE(verify(package, signature, stranger.publicKey));
  // A 63-byte signature is refused by the size check before libsodium sees it.
  EXPECT_FALSE(verify(package, Bytes(signature.begin(), signature.end() - 1), maker.publicKey));
  // An all-zero key (what a careless placeholder would be) verifies nothing.
  EXPECT_FALSE(verify(package, signature, Bytes(kPublicKeyBytes, 0)));
}

TEST(PackageSignatureTest, Base64RoundTripsAndRefusesOtherLengthsAndAlphabets) {
  const KeyPair pair = generateKeyPair();
  const std::string text = encodeBase64(pair.publicKey);
  EXPECT_EQ(decodeBase64(text, kPublicKeyBytes), pair.publicKey);
  // Line breaks a feed's editor may add are ignored.
  EXPECT_EQ(decodeBase64(text.substr(0, 20) + "\n  " + text.substr(20), kPublicKeyBytes), pair.publicKey);

  // 32 decoded bytes are not the 64 a signature needs.
  EXPECT_FALSE(decodeBase64(text, kSignatureBytes));         // too short for a signature
  EXPECT_FALSE(decodeBase64(text + text, kPublicKeyBytes));  // too long
  EXPECT_FALSE(decodeBase64("", kPublicKeyBytes));
  // The padded variant requires the trailing '=', so 43 of the 44 characters fail.
  EXPECT_FALSE(decodeBase64(text.substr(0, text.size() - 1), kPublicKeyBytes));  // padding cut
  std::string urlSafe = text;
  // '-' exists only in the URL-safe alphabet.
  urlSafe[0] = '-';
  EXPECT_FALSE(decodeBase64(urlSafe, kPublicKeyBytes));
}

}  // namespace
}  // namespace lumora::app::package_signature
