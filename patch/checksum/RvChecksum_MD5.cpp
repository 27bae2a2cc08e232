/*
 * Computes MD5 digests of a byte buffer, a text or a file, either as raw bytes or as hex text, by
 * passing each call to the shared CryptoppDigest template. Crypto++ declares MD5 only in its weak
 * namespace, so the define must come before md5.h. One instance is made on the first call to
 * Instance(). The raw digest of a file is made by hashing the file to hex and decoding that text
 * back into kDigestSize bytes.
 */
#include "patch/checksum/RvChecksum.h"

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include "patch/checksum/CryptoppDigest.h"

namespace {
using Md5 = checksum_support::CryptoppDigest<CryptoPP::Weak1::MD5>;
}

RvChecksum_MD5* RvChecksum_MD5::Instance() {
  // Made on first use and never destroyed; the static's initialisation is thread-safe.
  static RvChecksum_MD5* const instance = new RvChecksum_MD5();
  return instance;
}

int RvChecksum_MD5::GetType() {
  return 3;
}

bool RvChecksum_MD5::MakeBuffer(const unsigned char* data, uint32_t size, unsigned char* digest) {
  return Md5::Buffer(data, size, digest);
}

bool RvChecksum_MD5::MakeBufferHex(const unsigned char* data, uint32_t size, std::string& hex) {
  return Md5::BufferHex(data, size, true, hex);
}

bool RvChecksum_MD5::MakeString(const std::string& text, unsigned char* digest) {
  return Md5::String(text, digest);
}

bool RvChecksum_MD5::MakeStringHex(const std::string& text, std::string& hex) {
  return Md5::StringHex(text, true, hex);
}

bool RvChecksum_MD5::MakeFile(const std::string& path, unsigned char* digest) {
  // An empty path or a null output is refused before any file is opened.
  if (path.empty() || digest == nullptr) return false;
  std::string hex;
  // Only the hex path reads the file, so an unreadable file and a hex text that does not decode
  // both end in false.
  return MakeFileHex(path, hex) && checksum_support::DecodeDigest(hex, kDigestSize, digest);
}

bool RvChecksum_MD5::MakeFileHex(const std::string& path, std::string& hex) {
  return Md5::FileHex(path, hex);
}
