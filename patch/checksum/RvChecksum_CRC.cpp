#include <zlib.h>

#include "patch/checksum/ChecksumSupport.h"
#include "patch/checksum/RvChecksum.h"

// The CRC-32 arithmetic is zlib's (the same reflected IEEE polynomial, preset and final
// inversion as any CRC-32): it is several times faster than a table-per-byte CRC, and every repair
// run computes it over the whole client.
namespace {

void ToDigestBytes(uLong crc, unsigned char* digest) {
  // Least significant byte first.
  for (size_t i = 0; i < RvChecksum_CRC::kDigestSize; ++i) digest[i] = static_cast<unsigned char>(crc >> (8 * i));
}

}  // namespace

RvChecksum_CRC* RvChecksum_CRC::Instance() {
  // Made on first use and never destroyed; the static's initialisation is thread-safe.
  static RvChecksum_CRC* const instance = new RvChecksum_CRC();
  return instance;
}

int RvChecksum_CRC::GetType() {
  return 1;
}

bool RvChecksum_CRC::MakeBuffer(const unsigned char* data, uint32_t size, unsigned char* digest) {
  if (data == nullptr || size == 0 || digest == nullptr) return false;
  ToDigestBytes(crc32_z(crc32_z(0, nullptr, 0), data, size), digest);
  return true;
}

bool RvChecksum_CRC::MakeBufferHex(const unsigned char* data, uint32_t size, std::string& hex) {
  unsigned char digest[kDigestSize];
  if (!MakeBuffer(data, size, digest)) return false;
  checksum_support::AppendHex(digest, kDigestSize, true, hex);
  return true;
}

bool RvChecksum_CRC::MakeString(const std::string& text, unsigned char* digest) {
  if (text.empty() || digest == nullptr || text.size() > UINT32_MAX) return false;
  return MakeBuffer(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()), digest);
}

bool RvChecksum_CRC::MakeStringHex(const std::string& text, std::string& hex) {
  unsigned char digest[kDigestSize];
  if (!MakeString(text, digest)) return false;
  checksum_support::AppendHex(digest, kDigestSize, true, hex);
  return true;
}

bool RvChecksum_CRC::MakeFile(const std::string& path, unsigned char* digest) {
  if (path.empty() || digest == nullptr) return false;
  std::string hex;
  return MakeFileHex(path, hex) && checksum_support::DecodeDigest(hex, kDigestSize, digest);
}

bool RvChecksum_CRC::MakeFileHex(const std::string& path, std::string& hex) {
  uLong crc = crc32_z(0, nullptr, 0);
  if (!checksum_support::StreamFile(path,
                                    [&crc](const unsigned char* chunk, size_t n) { crc = crc32_z(crc, chunk, n); }))
    return false;
  unsigned char digest[kDigestSize];
  ToDigestBytes(crc, digest);
  checksum_support::AppendHex(digest, kDigestSize, true, hex);
  return true;
}
