#include <cryptopp/sha.h>

#include "patch/checksum/CryptoppDigest.h"
#include "patch/checksum/RvChecksum.h"

namespace {
using Sha1 = checksum_support::CryptoppDigest<CryptoPP::SHA1>;
}

RvChecksum_SHA1* RvChecksum_SHA1::Instance() {
  // Made on first use and never destroyed; the static's initialisation is thread-safe.
  static RvChecksum_SHA1* const instance = new RvChecksum_SHA1();
  return instance;
}

int RvChecksum_SHA1::GetType() {
  return 3;
}

bool RvChecksum_SHA1::MakeBuffer(const unsigned char* data, uint32_t size, unsigned char* digest) {
  return Sha1::Buffer(data, size, digest);
}

bool RvChecksum_SHA1::MakeBufferHex(const unsigned char* data, uint32_t size, std::string& hex) {
  return Sha1::BufferHex(data, size, true, hex);
}

bool RvChecksum_SHA1::MakeString(const std::string& text, unsigned char* digest) {
  return Sha1::String(text, digest);
}

// The one lower-case text of the checksums: the device identifier is built from it.
bool RvChecksum_SHA1::MakeStringHex(const std::string& text, std::string& hex) {
  return Sha1::StringHex(text, false, hex);
}

bool RvChecksum_SHA1::MakeFile(const std::string& path, unsigned char* digest) {
  if (path.empty() || digest == nullptr) return false;
  std::string hex;
  return MakeFileHex(path, hex) && checksum_support::DecodeDigest(hex, kDigestSize, digest);
}

bool RvChecksum_SHA1::MakeFileHex(const std::string& path, std::string& hex) {
  return Sha1::FileHex(path, hex);
}
