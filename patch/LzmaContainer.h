// LZMA block containers: blocks of "LZMA", unpacked size, block size (both 32-bit little-endian),
// the five LZMA1 property bytes and the raw compressed data; the plain file is the concatenation
// of the blocks' unpacked data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The most a container may claim, checked against its block headers before anything is
// allocated or decoded: no block unpacks to more than the publisher writes in one block, no file
// to more than a patch step can carry (zip entries and descriptions hold 32-bit sizes).
constexpr uint32_t kLzmaMaxBlockUnpacked = 1u << 30;
constexpr uint64_t kLzmaMaxFileUnpacked = (uint64_t{1} << 31) - (uint64_t{1} << 20);

// What the headers of a container say, walked without decoding.
struct LzmaContainerLayout {
  struct Block {
    int64_t offset = 0;
    uint32_t blockSize = 0;
    uint32_t unpacked = 0;
  };
  std::vector<Block> blocks;
  uint64_t unpackedTotal = 0;
};

// True when the file's first four bytes are "LZMA" (it must hold at least a block header).
bool CheckIsLzma(const std::string& path);

// Reads every block header of the container at path: each begins with "LZMA", is at least a
// header long, stays inside the file, and the blocks fill the file exactly; no block claims more
// than kLzmaMaxBlockUnpacked and all together no more than maxUnpacked. False (with the reason
// in *why when given) otherwise.
bool ReadLzmaContainerLayout(const std::string& path, uint64_t maxUnpacked, LzmaContainerLayout* layout,
                             std::string* why = nullptr);

// Decodes the container block by block in bounded memory (the compressed data is read and the
// output handed on in pieces of 1 MiB; the decoder keeps a window no larger than the block), and
// hands the plain bytes to sink in order. False on damaged data, a block that does not unpack
// to exactly its claimed size, a read error or a sink that returns false.
bool DecodeLzmaContainer(const std::string& path, const LzmaContainerLayout& layout,
                         const std::function<bool(const uint8_t*, size_t)>& sink);

// Unpacks "TempUpdata\\Unzip\\" + relativePath in place, through the same path below
// "TempUpdata\\Unzip\\Temp\\". False for any malformed block, leaving the source as it was.
bool DoUnLzma(const std::string& relativePath);
