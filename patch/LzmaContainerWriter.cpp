/*
 * Writes the block container that ReadLzmaContainerLayout and DecodeLzmaContainer accept. The
 * source is cut into blocks of options.blockSize bytes. Each round reads up to options.threads
 * blocks, compresses them at the same time, writes them in file order and then reports the bytes
 * done. Each block carries its own 17-byte head, so it can be encoded on its own.
 */
#include "patch/LzmaContainerWriter.h"

#include <lzma.h>

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "common/base/FileHelpers.h"
#include "platform/files.h"

namespace {

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Encodes one block into out (header included); false when the encoder fails.
bool EncodeBlock(const uint8_t* data, uint32_t size, const LzmaContainerOptions& options, std::vector<uint8_t>* out) {
  lzma_options_lzma lzma;
  if (lzma_lzma_preset(&lzma, options.preset)) return false;
  // The dictionary is cut to the block size, but never below LZMA_DICT_SIZE_MIN. This is the same
  // cap the decoder puts on its window, so data never refers back further than the decoder keeps.
  if (lzma.dict_size > size) lzma.dict_size = size < LZMA_DICT_SIZE_MIN ? LZMA_DICT_SIZE_MIN : size;
  // With endMarker, the plain LZMA1 filter ends the data with an end marker. Otherwise LZMA1EXT,
  // given the block size below, stops without one. The decoder accepts both.
  lzma_filter filters[2] = {{options.endMarker ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA1EXT, &lzma},
                            {LZMA_VLI_UNKNOWN, nullptr}};
  lzma.ext_flags = 0;
  lzma.ext_size_low = size;
  lzma.ext_size_high = 0;
  uint8_t props[5];
  lzma_filter plain = {LZMA_FILTER_LZMA1, &lzma};
  if (lzma_properties_encode(&plain, props) != LZMA_OK) return false;

  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&stream, filters) != LZMA_OK) return false;
  // This leaves room for half again the input plus 4096 bytes; a 1 MiB block gets 1,576,960 bytes.
  // Running out of room ends the loop without LZMA_STREAM_END, and the block fails.
  const size_t bound = size + size / 2 + 4096;
  out->assign(17 + bound, 0);
  stream.next_in = data;
  stream.avail_in = size;
  stream.next_out = out->data() + 17;
  stream.avail_out = bound;
  lzma_ret ret;
  do {
    ret = lzma_code(&stream, LZMA_FINISH);
  } while (ret == LZMA_OK && stream.avail_out > 0);
  const size_t produced = stream.total_out;
  lzma_end(&stream);
  if (ret != LZMA_STREAM_END) return false;
  out->resize(17 + produced);
  std::memcpy(out->data(), "LZMA", 4);
  PutLe32(out->data() + 4, size);
  PutLe32(out->data() + 8, static_cast<uint32_t>(out->size()));
  std::memcpy(out->data() + 12, props, 5);
  return true;
}

}  // namespace

bool WriteLzmaContainer(const std::string& source, const std::string& destination,
                        const LzmaContainerOptions& options) {
  // The 2^30 cap equals kLzmaMaxBlockUnpacked, so no block exceeds what the reader accepts.
  if (options.blockSize == 0 || options.blockSize > (1u << 30)) return false;
  int64_t remaining = platform::FileSize(source);
  if (remaining < 0) return false;
  platform::FileHandle in = platform::OpenFile(source, "rb");
  if (!in) return false;
  MakeDirsForPath(destination, true);
  platform::FileHandle out = platform::OpenFile(destination, "wb");
  if (!out) return false;
  const size_t threads = options.threads < 1 ? 1 : options.threads;
  std::vector<std::vector<uint8_t>> plain(threads);
  std::vector<std::vector<uint8_t>> packed(threads);
  // This uses char, not bool, because each thread sets its own element while std::vector<bool>
  // packs elements into shared bits.
  std::vector<char> encoded(threads);
  bool ok = true;
  bool first = true;
  int64_t done = 0;
  // An empty source runs no round and leaves an empty file, which the reader accepts as a
  // container with no blocks.
  while (ok && remaining > 0) {
    // One round: up to `threads` blocks read, compressed side by side, written in order.
    size_t count = 0;
    for (; count < threads && remaining > 0 && ok; ++count) {
      const uint32_t size =
          remaining < static_cast<int64_t>(options.blockSize) ? static_cast<uint32_t>(remaining) : options.blockSize;
      plain[count].resize(size);
      ok = std::fread(plain[count].data(), 1, size, in.get()) == size;
      remaining -= size;
    }
    if (!ok) break;
    auto encode = [&](size_t i) {
      encoded[i] = EncodeBlock(plain[i].data(), static_cast<uint32_t>(plain[i].size()), options, &packed[i]);
    };
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < count; ++i) helpers.emplace_back(encode, i);
    encode(0);
    for (std::thread& t : helpers) t.join();
    for (size_t i = 0; ok && i < count; ++i) {
      // abandonIncompressible looks only at the first block. If that block's packed form, head
      // included, is not smaller than its plain bytes, writing stops and the call fails.
      ok = encoded[i] && !(first && options.abandonIncompressible && packed[i].size() >= plain[i].size()) &&
           std::fwrite(packed[i].data(), 1, packed[i].size(), out.get()) == packed[i].size();
      first = false;
      done += static_cast<int64_t>(plain[i].size());
    }
    if (ok && options.onProgress) options.onProgress(done);
  }
  ok = out.Close() && ok;
  return ok;
}
