/*
 * Reads and writes the enciphered information-file format. CheckCryptHead deciphers and validates
 * the 100-byte header, the two text helpers read a deciphered header, DecipherInfoBody recovers
 * the body, and EncipherInfoText builds a whole file from a plain body. Each XORs byte i of the
 * file with key[i % kInfoKeySize], so the header and the body share one running key position.
 */
#include <cstdio>
#include <cstring>

#include "patch/InfoCrypt.h"
#include "patch/checksum/RvChecksum.h"

namespace {
constexpr size_t kCheckOffset = 24;
constexpr size_t kCheckSize = 8;
constexpr size_t kSizeOffset = 16;
}  // namespace

// The caller must pass at least kInfoHeaderSize readable bytes in data and room for as many in
// header. Header is written only on a match, so it is left untouched otherwise. The compare covers
// all 16 bytes, so the magic's zero byte must match as well.
bool CheckCryptHead(const unsigned char* data, const unsigned char* key, unsigned char* header) {
  unsigned char plain[kInfoHeaderSize];
  for (size_t i = 0; i < kInfoHeaderSize; ++i) plain[i] = data[i] ^ key[i % kInfoKeySize];
  if (std::strncmp(reinterpret_cast<const char*>(plain), kInfoMagic, sizeof kInfoMagic) != 0) return false;
  std::memcpy(header, plain, kInfoHeaderSize);
  return true;
}

std::string InfoCheckText(const unsigned char* header) {
  return std::string(reinterpret_cast<const char*>(header) + kCheckOffset, kCheckSize);
}

std::string InfoHeaderLogText(const unsigned char* header) {
  const char* text = reinterpret_cast<const char*>(header) + kCheckOffset;
  return std::string(text, strnlen(text, kInfoHeaderSize - kCheckOffset));
}

std::string DecipherInfoBody(const unsigned char* key, const unsigned char* data, size_t size) {
  // Input of 100 bytes or fewer gives an empty string, the same result as a 100-byte file with an
  // empty body.
  if (size <= kInfoHeaderSize) return std::string();
  std::string body(size - kInfoHeaderSize, '\0');
  // The key index keeps counting from the start of the file: the first body byte uses key[100].
  for (size_t i = kInfoHeaderSize; i < size; ++i)
    body[i - kInfoHeaderSize] = static_cast<char>(data[i] ^ key[i % kInfoKeySize]);
  return body;
}

bool EncipherInfoText(const unsigned char* key, const std::string& body, std::string* file) {
  // Refusing bodies of kInfoFileLimit - 100 bytes or more keeps the whole file below
  // kInfoFileLimit. For example, a 5-byte body gives a 105-byte file with the size text 00000005.
  if (body.size() >= kInfoFileLimit - kInfoHeaderSize) return false;
  std::string plain(kInfoHeaderSize, '\0');
  std::memcpy(&plain[0], kInfoMagic, sizeof kInfoMagic);
  char size[kCheckSize + 1];
  std::snprintf(size, sizeof size, "%08X", static_cast<unsigned>(body.size()));
  std::memcpy(&plain[kSizeOffset], size, kCheckSize);
  std::string check;
  if (body.empty()) {
    check = "00000000";  // the CRC-32 of nothing; the digest operations refuse empty input
  } else {
    RvChecksum_CRC::Instance()->MakeBufferHex(reinterpret_cast<const unsigned char*>(body.data()),
                                              static_cast<uint32_t>(body.size()), check);
  }
  std::memcpy(&plain[kCheckOffset], check.data(), kCheckSize);
  plain += body;
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(plain[i] ^ key[i % kInfoKeySize]);
  *file = std::move(plain);
  return true;
}
