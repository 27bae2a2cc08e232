/*
 * Computes lower-case hex SHA-256, either of a file read in 1 MiB chunks or of an in-memory text,
 * and an unkeyed BLAKE2b-512 returned as 64 raw bytes.
 */
#include "common/signing/FileDigest.h"

#include <sodium.h>

#include <vector>

#include "platform/files.h"

namespace signing {
namespace {

std::string Hex(const unsigned char* bytes, size_t length) {
  // Two hex digits per byte plus the zero that sodium_bin2hex writes, which pop_back then removes.
  std::string hex(length * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, length);
  hex.pop_back();
  return hex;
}

}  // namespace

bool Sha256OfFile(const std::string& path, std::string* hex, int64_t* size) {
  platform::FileHandle file = platform::OpenFile(path, "rb");
  if (!file) return false;
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<unsigned char> buffer(1 << 20);
  int64_t total = 0;
  for (;;) {
    const size_t read = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (read > 0) crypto_hash_sha256_update(&state, buffer.data(), read);
    total += static_cast<int64_t>(read);
    // A short read ends the loop, whether at end of file or on an error; an empty file gives a
    // single read of 0, the SHA-256 of no bytes, and a size of 0.
    if (read < buffer.size()) break;
  }
  // Separates an error from end of file, so a half-read file yields no digest.
  if (std::ferror(file.get())) return false;
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  *hex = Hex(digest, sizeof digest);
  // The size is optional; the hex output is not.
  if (size) *size = total;
  return true;
}

std::string Sha256OfText(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return Hex(digest, sizeof digest);
}

std::string Blake2b512(const std::string& bytes) {
  unsigned char digest[crypto_generichash_BYTES_MAX];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                     0);
  // Raw binary, unlike the hex returned by the SHA-256 functions.
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

}  // namespace signing
