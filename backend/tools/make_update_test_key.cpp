// Makes the stand-in back end's release key pair, run once per build tree: a header with both
// halves for the back end, which signs its test manifests with them, and the public half as
// Base64 text for the demo, which hands it to the application. Neither file leaves the build tree.
#include <sodium.h>

#include <cstdio>
#include <string>

namespace {

std::string bytesList(const unsigned char* bytes, size_t size) {
  std::string out;
  char item[16];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(item, sizeof item, "%s0x%02x", i == 0 ? "" : (i % 12 == 0 ? ",\n    " : ", "), bytes[i]);
    out += item;
  }
  return out;
}

bool writeFile(const char* path, const std::string& text) {
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <header> <public-key-text>\n", argv[0]);
    return 2;
  }
  if (sodium_init() < 0) return 1;
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(publicKey, secretKey);

  char publicBase64[sodium_base64_ENCODED_LEN(crypto_sign_PUBLICKEYBYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(publicBase64, sizeof publicBase64, publicKey, sizeof publicKey, sodium_base64_VARIANT_ORIGINAL);

  const std::string header =
      "// Made at build time by make_update_test_key: the stand-in back end's test release key pair.\n"
      "#pragma once\n\n"
      "namespace brivel::backend::update_test_key {\n\n"
      "inline constexpr char kPublicKeyBase64[] = \"" + std::string(publicBase64) + "\";\n"
      "inline constexpr unsigned char kSecretKey[64] = {\n    " + bytesList(secretKey, sizeof secretKey) + "};\n\n"
      "}  // namespace brivel::backend::update_test_key\n";
  sodium_memzero(secretKey, sizeof secretKey);

  if (!writeFile(argv[1], header) || !writeFile(argv[2], std::string(publicBase64) + "\n")) {
    std::fprintf(stderr, "make_update_test_key: cannot write the key files\n");
    return 1;
  }
  return 0;
}
