#include "patch/LzmaContainer.h"

#include <lzma.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "common/base/FileHelpers.h"
#include "common/base/LaunchLog.h"
#include "platform/files.h"

namespace {

constexpr const char* kSource = "RvPatchUser";
constexpr size_t kHeaderSize = 12;
constexpr size_t kBlockDataOffset = 17;

// Shared by every block of every file: only the procedure's worker thread decodes.
std::vector<uint8_t>& OutputBuffer() {
  static std::vector<uint8_t> buffer;
  return buffer;
}

uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The buffer size a block of outSize unpacked bytes needs: one more byte, rounded up to 4.
size_t BufferSizeFor(uint32_t outSize) {
  return (static_cast<size_t>(outSize) + 1 + 3) / 4 * 4;
}

// The next size of a buffer that is too small for a block: doubled (at least 1 MiB), never
// beyond what the block needs.
size_t GrownSize(size_t current, uint32_t outSize) {
  constexpr size_t kFirstGrowth = 1 << 20;
  const size_t doubled = current * 2 < kFirstGrowth ? kFirstGrowth : current * 2;
  return doubled < BufferSizeFor(outSize) ? doubled : BufferSizeFor(outSize);
}

// Decodes one raw LZMA1 stream of known unpacked size into the output buffer; the data may or
// may not end with the end-of-stream marker. Returns the number of bytes decoded, or -1.
// The buffer grows with the output the data really produces, not at once to the size the header
// claims: a damaged header claiming gigabytes for a few bytes of data fails before it costs them.
int64_t DecodeBlock(const uint8_t* props, const uint8_t* data, size_t dataSize, std::vector<uint8_t>& buffer,
                    uint32_t outSize) {
  unsigned d = props[0];
  if (d >= 9 * 5 * 5) return -1;
  lzma_options_lzma options;
  std::memset(&options, 0, sizeof options);
  options.lc = d % 9;
  d /= 9;
  options.lp = d % 5;
  options.pb = d / 5;
  // The data can refer back no further than what has been decoded: no need for a bigger window.
  uint32_t dict = ReadLe32(props + 1);
  uint32_t needed = outSize < LZMA_DICT_SIZE_MIN ? LZMA_DICT_SIZE_MIN : outSize;
  options.dict_size = dict < LZMA_DICT_SIZE_MIN ? LZMA_DICT_SIZE_MIN : (dict > needed ? needed : dict);
  options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  options.ext_size_low = outSize;
  options.ext_size_high = 0;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&stream, filters) != LZMA_OK) return -1;
  stream.next_in = data;
  stream.avail_in = dataSize;
  lzma_ret ret = LZMA_OK;
  try {
    do {
      const size_t done = static_cast<size_t>(stream.total_out);
      if (done == buffer.size() && buffer.size() <= outSize) buffer.resize(GrownSize(buffer.size(), outSize), 0);
      const size_t limit = buffer.size() < outSize ? buffer.size() : outSize;
      stream.next_out = buffer.data() + done;
      stream.avail_out = limit - done;
      size_t before = stream.avail_in + stream.avail_out;
      ret = lzma_code(&stream, LZMA_FINISH);
      // The decoder stops early when the buffer is full; no progress at all is an error.
      if (ret == LZMA_OK && stream.avail_in + stream.avail_out == before) break;
    } while (ret == LZMA_OK);
    if (ret == LZMA_STREAM_END && buffer.size() <= outSize) buffer.resize(BufferSizeFor(outSize), 0);
  } catch (const std::bad_alloc&) {
    ret = LZMA_MEM_ERROR;
  }
  int64_t produced = static_cast<int64_t>(stream.total_out);
  lzma_end(&stream);
  if (ret != LZMA_STREAM_END || produced != outSize) return -1;
  return produced;
}

}  // namespace

size_t LzmaOutputBufferSize() {
  return OutputBuffer().size();
}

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

bool DoUnLzma(const std::string& relativePath) {
  WriteLaunchLog("Start DoUnLzma");
  if (relativePath.empty()) {
    WriteLaunchLog("FILE=%s,LINE=%d ,Analysis Error,DoUnLzma error  Path =%s", kSource, __LINE__, relativePath.c_str());
    return false;
  }
  const std::string source = "TempUpdata\\Unzip\\" + relativePath;
  const std::string temporary = std::string("TempUpdata\\Unzip\\") + "Temp" + "\\" + relativePath;

  int64_t total = platform::FileSize(source);
  if (total < 0) return false;
  platform::FileHandle in = platform::OpenFile(source, "rb");
  if (!in) return false;
  if (!MakeDirsForPath(temporary, true)) return false;
  platform::FileHandle out = platform::OpenFile(temporary, "wb");
  if (!out) return false;

  bool ok = true;
  std::vector<uint8_t> block;
  int64_t offset = 0;
  while (ok && offset != total) {
    uint8_t header[kHeaderSize];
    ok = fseeko(in.get(), offset, SEEK_SET) == 0 && std::fread(header, 1, sizeof header, in.get()) == sizeof header &&
         std::memcmp(header, "LZMA", 4) == 0;
    if (!ok) break;
    const uint32_t unpacked = ReadLe32(header + 4);
    const uint32_t blockSize = ReadLe32(header + 8);
    // A block shorter than its own header, or one running past the end of the file, is malformed.
    if (blockSize < kBlockDataOffset || static_cast<int64_t>(blockSize) > total - offset) {
      ok = false;
      break;
    }
    try {
      block.resize(blockSize);
    } catch (const std::bad_alloc&) {
      ok = false;
      break;
    }
    std::memcpy(block.data(), header, sizeof header);
    const size_t rest = blockSize - sizeof header;
    ok = std::fread(block.data() + sizeof header, 1, rest, in.get()) == rest;
    if (!ok) break;
    std::vector<uint8_t>& buffer = OutputBuffer();
    int64_t decoded = DecodeBlock(block.data() + kHeaderSize, block.data() + kBlockDataOffset,
                                  blockSize - kBlockDataOffset, buffer, unpacked);
    ok = decoded >= 0 &&
         std::fwrite(buffer.data(), 1, static_cast<size_t>(decoded), out.get()) == static_cast<size_t>(decoded);
    offset += blockSize;
  }
  in.Close();
  ok = out.Close() && ok;
  if (!ok) return false;
  // The unpacked file takes the container's place; moving it spares a second copy of its bytes.
  if (!platform::DeleteFile(source)) return false;
  return platform::MoveFile(temporary, source, true) || CopyFileOver(temporary, source);
}
