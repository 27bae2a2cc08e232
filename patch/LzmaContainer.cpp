/*
 * Validates and unpacks LZMA block containers in two passes. ReadLzmaContainerLayout walks the
 * block headers without decoding and enforces the size limits. DecodeLzmaContainer then re-reads
 * each header, checks it against that layout and streams the block through a liblzma raw LZMA1
 * decoder to the sink. DoUnLzma chains the two to replace a file with its unpacked form. Memory
 * stays bounded by two 1 MiB buffers and a window no larger than one block.
 */
#include "patch/LzmaContainer.h"

#include <lzma.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/base/FileHelpers.h"
#include "common/base/LaunchLog.h"
#include "platform/files.h"

namespace {

constexpr const char* kSource = "RvPatchUser";
constexpr size_t kHeaderSize = 12;
// This is the 12 header bytes plus the five property bytes; compressed data starts at byte 17 of
// each block.
constexpr size_t kBlockDataOffset = 17;
constexpr size_t kPieceSize = 1 << 20;

uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

bool Refuse(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return false;
}

// Sets up a raw LZMA1 decoder for one block of known unpacked size; the data may or may not end
// with the end-of-stream marker. The window is never larger than the block: the data can refer
// back no further than what it has produced, so a header claiming a huge dictionary costs nothing.
bool StartBlockDecoder(const uint8_t* props, uint32_t outSize, lzma_stream* stream) {
  // The first property byte packs (pb * 5 + lp) * 9 + lc, so values of 225 or more are invalid.
  // For example, 93 gives lc 3, lp 0 and pb 2.
  unsigned d = props[0];
  if (d >= 9 * 5 * 5) return false;
  lzma_options_lzma options;
  std::memset(&options, 0, sizeof options);
  options.lc = d % 9;
  d /= 9;
  options.lp = d % 5;
  options.pb = d / 5;
  const uint32_t dict = ReadLe32(props + 1);
  const uint32_t needed = outSize < LZMA_DICT_SIZE_MIN ? LZMA_DICT_SIZE_MIN : outSize;
  // For example, a block unpacking to 1000 bytes whose header names a 64 MiB dictionary gets
  // LZMA_DICT_SIZE_MIN. One unpacking to 200 KiB gets 200 KiB.
  options.dict_size = dict < LZMA_DICT_SIZE_MIN ? LZMA_DICT_SIZE_MIN : (dict > needed ? needed : dict);
  options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  // With the exact unpacked size given, the decoder stops there whether or not an end marker
  // follows.
  options.ext_size_low = outSize;
  options.ext_size_high = 0;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  return lzma_raw_decoder(stream, filters) == LZMA_OK;
}

// Streams one block from in (positioned after the properties) through the decoder to sink.
bool DecodeBlock(FILE* in, const LzmaContainerLayout::Block& block, const uint8_t* props, std::vector<uint8_t>* input,
                 std::vector<uint8_t>* output, const std::function<bool(const uint8_t*, size_t)>& sink) {
  lzma_stream stream = LZMA_STREAM_INIT;
  if (!StartBlockDecoder(props, block.unpacked, &stream)) return false;
  size_t unread = block.blockSize - kBlockDataOffset;
  lzma_ret ret = LZMA_OK;
  bool ok = true;
  while (ok && ret == LZMA_OK) {
    // Input is refilled only after the decoder has used the previous piece. Each read takes at
    // most the block's remaining bytes, so it never reads into the next block.
    if (stream.avail_in == 0 && unread > 0) {
      const size_t n = unread < input->size() ? unread : input->size();
      ok = std::fread(input->data(), 1, n, in) == n;
      if (!ok) break;
      unread -= n;
      stream.next_in = input->data();
      stream.avail_in = n;
    }
    stream.next_out = output->data();
    stream.avail_out = output->size();
    const size_t before = stream.avail_in + stream.avail_out;
    ret = lzma_code(&stream, unread == 0 ? LZMA_FINISH : LZMA_RUN);
    const size_t produced = output->size() - stream.avail_out;
    // The total is checked before each hand-off, so the sink never receives bytes beyond the
    // block's claimed size.
    if (produced > 0) ok = stream.total_out <= block.unpacked && sink(output->data(), produced);
    // No progress with all the data given is a block that ends too early.
    if (ret == LZMA_OK && unread == 0 && stream.avail_in + stream.avail_out == before) ok = false;
  }
  // A block counts only when the decoder reached its end with exactly the claimed byte count.
  // lzma_end runs on every path once the decoder was set up.
  const bool complete = ok && ret == LZMA_STREAM_END && stream.total_out == block.unpacked;
  lzma_end(&stream);
  return complete;
}

}  // namespace

bool CheckIsLzma(const std::string& path) {
  WriteLaunchLog("Start CheckIsLzma");
  platform::FileHandle file = platform::OpenFile(path, "rb");
  if (!file) {
    WriteLaunchLog("FILE=%s,LINE=%d ,Analysis Error, CheckIsLzma error  Path =%s", kSource, __LINE__, path.c_str());
    return false;
  }
  uint8_t header[kHeaderSize];
  const size_t n = std::fread(header, 1, sizeof header, file.get());
  if (n < sizeof header) {
    WriteLaunchLog("FILE=%s,LINE=%d ,Analysis Error, file read error  Path =%s", kSource, __LINE__, path.c_str());
    return false;
  }
  return std::memcmp(header, "LZMA", 4) == 0;
}

bool ReadLzmaContainerLayout(const std::string& path, uint64_t maxUnpacked, LzmaContainerLayout* layout,
                             std::string* why) {
  *layout = LzmaContainerLayout();
  const int64_t total = platform::FileSize(path);
  if (total < 0) return Refuse(why, "cannot be sized");
  platform::FileHandle in = platform::OpenFile(path, "rb");
  if (!in) return Refuse(why, "cannot be opened");
  // An empty file ends the loop at once and passes with no blocks. Otherwise the last block must
  // end exactly at the end of the file.
  for (int64_t offset = 0; offset != total;) {
    uint8_t header[kHeaderSize];
    if (fseeko(in.get(), offset, SEEK_SET) != 0 || std::fread(header, 1, sizeof header, in.get()) != sizeof header) {
      return Refuse(why, "block header cut short at " + std::to_string(offset));
    }
    if (std::memcmp(header, "LZMA", 4) != 0) return Refuse(why, "no block magic at " + std::to_string(offset));
    LzmaContainerLayout::Block block;
    block.offset = offset;
    block.unpacked = ReadLe32(header + 4);
    block.blockSize = ReadLe32(header + 8);
    // A block shorter than its own header, or one running past the end of the file, is malformed.
    if (block.blockSize < kBlockDataOffset || static_cast<int64_t>(block.blockSize) > total - offset) {
      return Refuse(why, "block size " + std::to_string(block.blockSize) + " at " + std::to_string(offset));
    }
    if (block.unpacked > kLzmaMaxBlockUnpacked) {
      return Refuse(why, "block at " + std::to_string(offset) + " claims " + std::to_string(block.unpacked) + " bytes");
    }
    // The 64-bit sum of 32-bit sizes cannot overflow. It is checked after each block, so an
    // oversized container is refused before later headers are read.
    layout->unpackedTotal += block.unpacked;
    if (layout->unpackedTotal > maxUnpacked) {
      return Refuse(why, "the blocks claim more than " + std::to_string(maxUnpacked) + " bytes");
    }
    layout->blocks.push_back(block);
    offset += block.blockSize;
  }
  return true;
}

bool DecodeLzmaContainer(const std::string& path, const LzmaContainerLayout& layout,
                         const std::function<bool(const uint8_t*, size_t)>& sink) {
  platform::FileHandle in = platform::OpenFile(path, "rb");
  if (!in) return false;
  // setvbuf must come before any other operation on the stream. Without a stdio buffer, each read
  // goes straight into the 1 MiB input buffer.
  std::setvbuf(in.get(), nullptr, _IONBF, 0);
  std::vector<uint8_t> input(kPieceSize);
  std::vector<uint8_t> output(kPieceSize);
  for (const LzmaContainerLayout::Block& block : layout.blocks) {
    uint8_t head[kBlockDataOffset];
    // Re-reading and comparing the headers refuses a file that changed after its layout was read,
    // instead of decoding it with stale sizes.
    if (fseeko(in.get(), block.offset, SEEK_SET) != 0 || std::fread(head, 1, sizeof head, in.get()) != sizeof head ||
        std::memcmp(head, "LZMA", 4) != 0 || ReadLe32(head + 4) != block.unpacked ||
        ReadLe32(head + 8) != block.blockSize) {
      return false;
    }
    if (!DecodeBlock(in.get(), block, head + kHeaderSize, &input, &output, sink)) return false;
  }
  return true;
}

bool DoUnLzma(const std::string& relativePath) {
  WriteLaunchLog("Start DoUnLzma");
  if (relativePath.empty()) {
    WriteLaunchLog("FILE=%s,LINE=%d ,Analysis Error,DoUnLzma error  Path =%s", kSource, __LINE__, relativePath.c_str());
    return false;
  }
  const std::string source = "TempUpdata\\Unzip\\" + relativePath;
  const std::string temporary = std::string("TempUpdata\\Unzip\\") + "Temp" + "\\" + relativePath;

  LzmaContainerLayout layout;
  std::string why;
  if (!ReadLzmaContainerLayout(source, kLzmaMaxFileUnpacked, &layout, &why)) {
    // A source that does not exist fails without a log line; only a present but malformed
    // container is logged.
    if (platform::PathExists(source)) {
      WriteLaunchLog("FILE=%s,LINE=%d ,Analysis Error, malformed LZMA container (%s)  Path =%s", kSource, __LINE__,
                     why.c_str(), source.c_str());
    }
    return false;
  }
  if (!MakeDirsForPath(temporary, true)) return false;
  platform::FileHandle out = platform::OpenFile(temporary, "wb");
  if (!out) return false;
  FILE* file = out.get();
  bool ok = DecodeLzmaContainer(source, layout,
                                [file](const uint8_t* data, size_t n) { return std::fwrite(data, 1, n, file) == n; });
  // Close runs whatever the decode result, so the output handle is always released, and a failed
  // close fails the step too.
  ok = out.Close() && ok;
  if (!ok) return false;
  // The unpacked file takes the container's place; moving it spares a second copy of its bytes.
  if (!platform::DeleteFile(source)) return false;
  return platform::MoveFile(temporary, source, true) || CopyFileOver(temporary, source);
}
