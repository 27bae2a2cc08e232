#include "patch/checksum/ChecksumSupport.h"

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/files.h"

namespace checksum_support {
namespace {

constexpr size_t kReadChunk = 1 << 20;
// Below this a second thread costs more than it saves.
constexpr int64_t kReadAheadFrom = int64_t{16} << 20;

unsigned char* ThreadReadBuffer() {
  thread_local std::unique_ptr<unsigned char[]> buffer(new unsigned char[kReadChunk]);
  return buffer.get();
}

// A big file is read on a second thread while this one digests the piece before: the copy out of
// the page cache (or the wait for the disk) then costs no time of the digest's.
bool StreamAhead(FILE* f, const std::function<void(const unsigned char*, size_t)>& consume) {
  // Small pieces, so that the ring stays in the cache the two cores share.
  constexpr size_t kSlots = 4;
  constexpr size_t kPiece = 256 << 10;
  std::vector<std::unique_ptr<unsigned char[]>> slots;
  for (size_t i = 0; i < kSlots; ++i) slots.emplace_back(new unsigned char[kPiece]);
  std::vector<size_t> filled(kSlots, 0);
  std::mutex mutex;
  std::condition_variable changed;
  size_t produced = 0, consumed = 0;  // pieces read, pieces digested
  bool finished = false, failed = false;
  std::thread reader([&] {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return produced - consumed < kSlots; });
      }
      unsigned char* slot = slots[produced % kSlots].get();
      const size_t n = std::fread(slot, 1, kPiece, f);
      const bool last = n < kPiece;
      std::lock_guard<std::mutex> lock(mutex);
      filled[produced % kSlots] = n;
      ++produced;
      if (last) {
        finished = true;
        failed = std::ferror(f) != 0;  // a folder opens on Linux but fails the first read
      }
      changed.notify_all();
      if (last) return;
    }
  });
  for (;;) {
    size_t n;
    bool last;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return consumed < produced; });
      n = filled[consumed % kSlots];
      last = finished && consumed + 1 == produced;
    }
    if (n > 0) consume(slots[consumed % kSlots].get(), n);
    std::lock_guard<std::mutex> lock(mutex);
    ++consumed;
    changed.notify_all();
    if (last) break;
  }
  reader.join();
  return !failed;
}

}  // namespace

bool StreamFile(const std::string& path, const std::function<void(const unsigned char*, size_t)>& consume,
                bool readAhead) {
  if (path.empty() || !platform::PathExists(path)) return false;
  platform::FileHandle f = platform::OpenFile(path, "rb");
  if (!f) return false;
  // Reads go straight into our buffer; the stream's own buffer would only add a copy.
  std::setvbuf(f.get(), nullptr, _IONBF, 0);
  if (readAhead && platform::FileSize(path) >= kReadAheadFrom && std::thread::hardware_concurrency() > 1) {
    return StreamAhead(f.get(), consume);
  }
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
