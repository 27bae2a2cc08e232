#include "patch/checksum/ChecksumSupport.h"

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/files.h"

namespace checksum_support {
namespace {

constexpr size_t kReadChunk = 1 << 20;

unsigned char* ThreadReadBuffer() {
  thread_local std::unique_ptr<unsigned char[]> buffer(new unsigned char[kReadChunk]);
  return buffer.get();
}

}  // namespace

bool StreamFile(const std::string& path, const std::function<void(const unsigned char*, size_t)>& consume) {
  if (path.empty() || !platform::PathExists(path)) return false;
  platform::FileHandle f = platform::OpenFile(path, "rb");
  if (!f) return false;
  // Reads go straight into our buffer; the stream's own buffer would only add a copy.
  std::setvbuf(f.get(), nullptr, _IONBF, 0);
  unsigned char* buffer = ThreadReadBuffer();
  bool ok = true;
  for (;;) {
    size_t n = std::fread(buffer, 1, kReadChunk, f.get());
    if (n > 0) consume(buffer, n);
    if (n < kReadChunk) {
      ok = !std::ferror(f.get());  // a folder opens on Linux but fails the first read
      break;
    }
  }
  return ok;
}

void AppendHex(const unsigned char* bytes, size_t size, bool upperCase, std::string& hex) {
  CryptoPP::StringSource(bytes, size, true, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), upperCase));
}

std::string DecodeHex(const std::string& hex) {
  std::string bytes;
  CryptoPP::StringSource(hex, true, new CryptoPP::HexDecoder(new CryptoPP::StringSink(bytes)));
  return bytes;
}

bool DecodeDigest(const std::string& hex, size_t digestSize, unsigned char* digest) {
  std::string bytes = DecodeHex(hex);
  if (bytes.empty() || bytes.size() > digestSize) return false;
  std::memcpy(digest, bytes.data(), bytes.size());
  return true;
}

}  // namespace checksum_support
