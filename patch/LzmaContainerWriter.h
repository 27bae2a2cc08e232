// The publishing side of LZMA block containers (see LzmaContainer.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct LzmaContainerOptions {
  uint32_t blockSize = 8u << 20;  // unpacked bytes per block: bounds the launcher's memory
  uint32_t preset = 6;            // liblzma preset level 0-9
  bool endMarker = false;         // end every block's data with the end-of-stream marker
  // Stop (and fail) when the first block does not shrink: the file is not worth compressing.
  bool abandonIncompressible = false;
  // Blocks are independent: this many are compressed at once, on as many threads, and written in
  // order. Memory grows with it (a block, its output and an encoder per thread).
  unsigned threads = 1;
  // Told the plain bytes compressed so far after each round of blocks (from the calling thread).
  std::function<void(int64_t)> onProgress;
};

// Writes the container of source to destination (both system paths). An empty source gives an
// empty container. False when a file cannot be read or written or the encoder fails.
bool WriteLzmaContainer(const std::string& source, const std::string& destination,
                        const LzmaContainerOptions& options = LzmaContainerOptions());
