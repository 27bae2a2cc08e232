// The MD5 and SHA-1 classes differ only in their Crypto++ hash: this template holds the rest.
#pragma once

#include <cryptopp/cryptlib.h>

#include <cstdint>
#include <string>

#include "patch/checksum/ChecksumSupport.h"

namespace checksum_support {

// Hash is a Crypto++ hash whose DIGESTSIZE fixes kSize; every member is static and keeps no state
// between calls.
template <class Hash>
struct CryptoppDigest {
  static constexpr size_t kSize = Hash::DIGESTSIZE;

  static bool Buffer(const unsigned char* data, uint32_t size, unsigned char* digest) {
    // An empty buffer is refused rather than digested, so no digest of zero bytes comes from here.
    if (data == nullptr || size == 0 || digest == nullptr) return false;
    Hash hash;
    hash.CalculateDigest(digest, data, size);
    return true;
  }

  static bool BufferHex(const unsigned char* data, uint32_t size, bool upperCase, std::string& hex) {
    unsigned char digest[kSize];
    if (!Buffer(data, size, digest)) return false;
    AppendHex(digest, kSize, upperCase, hex);
    return true;
  }

  static bool String(const std::string& text, unsigned char* digest) {
    // The UINT32_MAX check keeps the cast to Buffer's 32-bit size from cutting a longer text
    // short.
    if (text.empty() || digest == nullptr || text.size() > UINT32_MAX) return false;
    return Buffer(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()), digest);
  }

  static bool StringHex(const std::string& text, bool upperCase, std::string& hex) {
    unsigned char digest[kSize];
    if (!String(text, digest)) return false;
    AppendHex(digest, kSize, upperCase, hex);
    return true;
  }

  static bool FileHex(const std::string& path, std::string& hex) {
    Hash hash;
    if (!StreamFile(
            path, [&hash](const unsigned char* chunk, size_t n) { hash.Update(chunk, n); }, /*readAhead=*/true)) {
      return false;
    }
    unsigned char digest[kSize];
    // Reached only after the whole file streamed, so a failed read appends nothing to hex.
    hash.Final(digest);
    AppendHex(digest, kSize, true, hex);
    return true;
  }
};

}  // namespace checksum_support
