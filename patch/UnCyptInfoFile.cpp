#include <cstdio>

#include "common/base/FileHelpers.h"
#include "common/base/LaunchLog.h"
#include "patch/InfoCrypt.h"
#include "patch/checksum/RvChecksum.h"
#include "platform/files.h"

namespace {

// Reads at most limit bytes; the buffer grows with the file, not to the limit.
bool ReadUpTo(const std::string& path, size_t limit, std::string* data) {
  platform::FileHandle f = platform::OpenFile(path, "rb");
  if (!f) return false;
  int64_t size = platform::FileSize(path);
  if (size > 0) data->reserve(static_cast<size_t>(size) < limit ? static_cast<size_t>(size) : limit);
  char chunk[65536];
  bool ok = true;
  while (data->size() < limit) {
    size_t want = limit - data->size() < sizeof chunk ? limit - data->size() : sizeof chunk;
    size_t n = std::fread(chunk, 1, want, f.get());
    data->append(chunk, n);
    if (n < want) {
      ok = !std::ferror(f.get());  // a folder opens but cannot be read
      break;
    }
  }
  return ok;
}

}  // namespace

bool UnCyptInfoFile(const unsigned char* key, const std::string& path) {
  std::string data;
  if (!ReadUpTo(path, kInfoFileLimit, &data)) return false;
  if (data.size() == kInfoFileLimit) return false;

  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data.data());
  unsigned char header[kInfoHeaderSize];
  if (data.size() < kInfoHeaderSize || !CheckCryptHead(bytes, key, header)) return true;  // plain already

  std::string body = DecipherInfoBody(key, bytes, data.size());
  data.clear();
  data.shrink_to_fit();
  // From here on the file holds the plain body, whatever the check finds.
  if (!WriteWholeFile(path, body.data(), body.size())) return false;

  std::string crc;
  if (!RvChecksum_CRC::Instance()->MakeFileHex(path, crc)) return false;
  if (crc != InfoCheckText(header)) {
    WriteLaunchLog("memcmp Error strCrc = %s cryptHead =%s", crc.c_str(), InfoHeaderLogText(header).c_str());
    return false;
  }
  return true;
}
