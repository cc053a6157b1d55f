// Package signatures: any signature, key and package bytes never crash the check and never pass
// it. The input is the signature's text, a line break, the key's text, a line break, the package.
// Base64 that decodes encodes back to text that decodes to the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "app/shell/update/package_signature.h"
#include "fuzz/fuzz_check.h"

namespace {

namespace signature = lumora::app::package_signature;
using lumora::fuzz::check;

// The text up to the next line break, which is consumed; the rest when there is none.
std::string_view nextLine(std::string_view& input) {
  const auto end = input.find('\n');
  const std::string_view line = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return line;
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view signatureText = nextLine(input);
  const std::string_view keyText = nextLine(input);
  const auto package = bytesOf(input);

  const auto signatureBytes = signature::decodeBase64(signatureText, signature::kSignatureBytes);
  const auto key = signature::decodeBase64(keyText, signature::kPublicKeyBytes);
  for (const auto& decoded : {signatureBytes, key}) {
    if (decoded) {
      check(signature::decodeBase64(signature::encodeBase64(*decoded), decoded->size()) == decoded,
            "base64 that decodes encodes back to the same bytes");
    }
  }
  if (signatureBytes && key) check(!signature::verify(package, *signatureBytes, *key), "a made-up signature fails");
  check(!signature::verify(package, bytesOf(signatureText), bytesOf(keyText)), "raw bytes never pass as a signature");
  return 0;
}
